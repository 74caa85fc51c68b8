#!/usr/bin/env python3
"""Writes the seed corpus of the render fuzzer: small valid WAV files of every
kind the render takes, and broken ones that stop at each check on the way.

Usage: make-corpus.py [FOLDER]   (default: corpus/ beside this script)
The files are committed; run this again only to change the seeds.
"""
import math
import os
import struct
import sys


def chunk(cid, body, size=None):
    head = cid + struct.pack("<I", len(body) if size is None else size)
    return head + body + (b"\0" if len(body) % 2 else b"")


def fmt_block(channels=1, rate=44100, bits=16, tag=1):
    align = channels * (bits // 8)
    return struct.pack("<HHIIHH", tag, channels, rate, rate * align & 0xFFFFFFFF, align & 0xFFFF, bits)


def riff(*chunks, form=b"WAVE", size=None):
    body = form + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body) if size is None else size) + body


def samples16(values):
    return b"".join(struct.pack("<h", max(-32768, min(32767, v))) for v in values)


def samples8(values):
    return bytes(max(0, min(255, (v >> 8) + 128)) for v in values)


def tone(count, amplitude=20000, step=0.07):
    return [int(amplitude * math.sin(i * step)) for i in range(count)]


def noise(count, seed=1):
    values = []
    for _ in range(count):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        values.append((seed >> 8) % 65536 - 32768)
    return values


def wav(values, channels=1, bits=16, rate=44100, extra_before=(), extra_after=()):
    data = samples16(values) if bits == 16 else samples8(values)
    return riff(*extra_before, chunk(b"fmt ", fmt_block(channels, rate, bits)), chunk(b"data", data), *extra_after)


def corpus():
    full_scale = [32767, -32768] * 300  # the largest steps an effect can meet
    files = {
        # Files the render takes.
        "mono16-tone.wav": wav(tone(600)),
        "stereo16-tone-noise.wav": wav([v for pair in zip(tone(400), noise(400)) for v in pair], channels=2),
        "mono8-tone.wav": wav(tone(800), bits=8, rate=8000),
        "stereo8-noise.wav": wav(noise(800), channels=2, bits=8, rate=22050),
        "three-channels.wav": wav(tone(300), channels=3, rate=48000),
        "full-scale16.wav": wav(full_scale, channels=2),
        "full-scale8.wav": wav(full_scale, bits=8),
        "silence-then-loud.wav": wav([0] * 500 + noise(500, 7), channels=2),
        # Long enough for the effects that work in blocks of thousands of samples.
        "long-loud-then-quiet8.wav": wav(tone(4000, 30000, 0.9) + tone(2000, 300, 0.05), channels=2, bits=8),
        "empty-data.wav": wav([], channels=2),
        "odd-data8.wav": riff(chunk(b"fmt ", fmt_block(1, 8000, 8)), chunk(b"data", bytes(range(101)))),
        "odd-data16.wav": riff(chunk(b"fmt ", fmt_block(1, 8000, 16)), chunk(b"data", samples16(tone(50)) + b"\x7f")),
        "extra-chunks.wav": wav(tone(200), extra_before=[chunk(b"LIST", b"INFOxyz")],
                                extra_after=[chunk(b"LIST", b"tail")]),
        "odd-chunk-before-data.wav": riff(chunk(b"fmt ", fmt_block()), chunk(b"fact", b"\1\2\3"),
                                          chunk(b"data", samples16(tone(100)))),
        "fmt-18-bytes.wav": riff(chunk(b"fmt ", fmt_block() + b"\0\0"), chunk(b"data", samples16(tone(100)))),
        "rate-zero.wav": wav(tone(300), rate=0),
        "rate-one.wav": wav(tone(300), channels=2, rate=1),
        "rate-huge.wav": wav(tone(300), rate=0xFFFFFFFF),
        "riff-size-wrong.wav": riff(chunk(b"fmt ", fmt_block()), chunk(b"data", samples16(tone(100))), size=4),
        # Files the render refuses, one for each check on the way.
        "empty": b"",
        "seven-bytes": b"RIFF\4\0\0",
        "riff-without-form": b"RIFF\4\0\0\0",
        "not-riff.txt": b"Kilnmoor renders WAV files only.\n",
        "riff-avi": riff(chunk(b"avih", bytes(56)), form=b"AVI "),
        "no-fmt.wav": riff(chunk(b"data", samples16(tone(40)))),
        "fmt-14-bytes.wav": riff(chunk(b"fmt ", fmt_block()[:14]), chunk(b"data", samples16(tone(40)))),
        "fmt-cut-short.wav": riff(chunk(b"fmt ", fmt_block()))[:30],
        "float-samples.wav": riff(chunk(b"fmt ", fmt_block(1, 44100, 32, 3)), chunk(b"data", bytes(160))),
        "24-bit.wav": riff(chunk(b"fmt ", fmt_block(1, 44100, 24)), chunk(b"data", bytes(150))),
        "no-data.wav": riff(chunk(b"fmt ", fmt_block()), chunk(b"LIST", b"none")),
        "data-before-fmt.wav": riff(chunk(b"data", samples16(tone(40))), chunk(b"fmt ", fmt_block())),
        "zero-channels.wav": riff(chunk(b"fmt ", fmt_block(0)), chunk(b"data", samples16(tone(40)))),
        "data-cut-short.wav": wav(tone(400))[:500],
        "data-cut-inside-sample.wav": wav(tone(400), channels=2)[:301],
        "data-size-huge.wav": riff(chunk(b"fmt ", fmt_block(2)), chunk(b"data", samples16(tone(200)), size=0xFFFFFFFF)),
        "chunk-size-huge.wav": riff(chunk(b"fmt ", fmt_block()), chunk(b"LIST", b"abcd", size=0xFFFFFFF0),
                                    chunk(b"data", samples16(tone(40)))),
    }
    return files


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, data in corpus().items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    print(f"{len(corpus())} files in {folder}")


if __name__ == "__main__":
    main()
