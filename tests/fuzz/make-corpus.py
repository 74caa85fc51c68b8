#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets, one folder each under corpus/:
small inputs chosen to reach each target's paths, in the layout its
LLVMFuzzerTestOneInput reads (see the head of tests/fuzz/Fuzz<Target>.cpp).

Usage: make-corpus.py [FOLDER]   (default: corpus/ beside this script)
The files are committed; run this again only to change the seeds. Inputs the
fuzzers found (regression cases, merged coverage) sit beside them and are
left alone.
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


def render_corpus():
    """Source files for the file render."""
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



EFFECTS = ["overdrive", "distortion", "lofi", "fm", "wavefold", "fuzz", "lowpass", "wow", "compressor", "monster",
           "exciter", "noisecut", "deesser", "chorus", "bandpass"]


def stereo(left, right):
    return [v for pair in zip(left, right) for v in pair]


def square(count, period=8):
    return [32767 if (i // (period // 2)) % 2 else -32768 for i in range(count)]


def stream_corpus():
    """Header: effect, three levels, placeholder (0 as written, 1: 0, 2: 0xFFFFFFFF,
    3: sox's mark), four read sizes (a byte under 128 reads that many plus one,
    others (b - 127) KiB); then the file."""
    def seed(effect, levels, placeholder, reads, file):
        return bytes([EFFECTS.index(effect), *levels, placeholder, *reads]) + file

    tone16 = wav(stereo(tone(600), noise(600)), channels=2)
    tone8 = riff(chunk(b"fmt ", fmt_block(1, 8000, 8)), chunk(b"data", samples8(tone(501))))
    odd16 = riff(chunk(b"fmt ", fmt_block(1, 22050, 16)), chunk(b"data", samples16(tone(200)) + b"\x55"))
    return {
        "ffmpeg-zero-size.bin": seed("overdrive", (80, 50, 100), 1, (0, 6, 127, 200), tone16),
        "ffmpeg-full-size.bin": seed("chorus", (60, 30, 100), 2, (3, 3, 3, 3), tone16),
        "sox-mark.bin": seed("lofi", (20, 70, 100), 3, (127, 128, 1, 255), tone16),
        "sox-mark-as-written.bin": seed("wow", (100, 0, 50), 0, (40, 40, 40, 40),
                                        riff(chunk(b"fmt ", fmt_block(2, 44100, 16)),
                                             chunk(b"data", samples16(square(800)), size=0x7FFFF000),
                                             size=0x7FFFF024)),
        "known-size.bin": seed("compressor", (70, 50, 0), 0, (10, 200, 20, 130), tone16),
        "eight-bit-odd.bin": seed("fuzz", (90, 10, 100), 1, (0, 0, 0, 0), tone8),
        "sixteen-bit-odd-tail.bin": seed("deesser", (0, 100, 100), 2, (1, 2, 3, 4), odd16),
        "chunks-before-data.bin": seed("bandpass", (50, 50, 50), 2, (0, 15, 2, 9),
                                       riff(chunk(b"LIST", b"INFOISFT" + bytes(33)), chunk(b"fmt ", fmt_block(2)),
                                            chunk(b"fact", b"\1\2\3"), chunk(b"data", samples16(tone(300))))),
        "chunk-after-data.bin": seed("exciter", (100, 100, 100), 1, (31, 63, 127, 129),
                                     wav(tone(300), extra_after=[chunk(b"LIST", b"tail" * 9)])),
        "huge-chunk-before-data.bin": seed("noisecut", (30, 100, 100), 1, (128, 128, 128, 128),
                                           riff(chunk(b"fmt ", fmt_block()), chunk(b"junk", b"abcd", size=0xFFFFFFF0),
                                                chunk(b"data", samples16(tone(40))))),
        "data-cut-short.bin": seed("monster", (50, 50, 50), 0, (7, 7, 7, 7), wav(tone(400))[:500]),
        "empty-stream.bin": seed("fm", (40, 60, 100), 1, (0, 0, 0, 0), wav([], channels=2)),
        "fmt-18-bytes.bin": seed("wavefold", (100, 0, 100), 3, (5, 9, 13, 17),
                                 riff(chunk(b"fmt ", fmt_block(2) + b"\0\0"), chunk(b"data", samples16(tone(120))))),
        "zero-channels.bin": seed("lowpass", (0, 100, 100), 1, (64, 64, 64, 64),
                                  riff(chunk(b"fmt ", fmt_block(0)), chunk(b"data", samples16(tone(40))))),
        "not-wave.bin": seed("distortion", (0, 100, 100), 0, (1, 1, 1, 1), b"fLaC\0\0\0\x22" + bytes(40)),
        "float-stream.bin": seed("overdrive", (0, 100, 100), 1, (2, 4, 8, 16),
                                 riff(chunk(b"fmt ", fmt_block(1, 44100, 32, 3)), chunk(b"data", bytes(160)))),
    }


def command_line_corpus():
    """Words separated by NUL bytes."""
    def words(*args):
        return b"\0".join(a if isinstance(a, bytes) else a.encode() for a in args)

    return {
        "one-effect.args": words("render", "in.wav", "out.wav", "--effect", "overdrive", "--p1", "50", "--p2", "0"),
        "chain-with-mix.args": words("render", "-", "-", "--effect", "lofi", "--mix", "30", "--effect", "chorus",
                                     "--p2", "0", "--mix=100", "-q"),
        "options-before-effect.args": words("render", "--p3", "7", "--mix", "0", "a.wav", "--effect", "WOW", "b.wav",
                                            "-v"),
        "batch.args": words("render", "--out-dir", "out", "-j", "2", "--effect", "fuzz", "a.wav", "x/b.wav"),
        "batch-equals.args": words("render", "--out-dir=out", "--jobs=64", "--effect=compressor", "a.wav", "b.wav"),
        "batch-same-name.args": words("render", "--out-dir", "o", "-j4", "--effect", "3", "x/a.wav", "y/a.wav"),
        "batch-stdin.args": words("render", "--out-dir", "o", "--effect", "fm", "-"),
        "repeated-level.args": words("render", "a", "b", "--effect", "fuzz", "--p1", "10", "--p1", "20"),
        "after-dashes.args": words("render", "--effect", "monster", "--", "-in.wav", "--p1"),
        "japanese-name.args": words("render", "a.wav", "b.wav", "--effect", "ローファイ", "--effect", "怪獣ボイス"),
        "level-out-of-range.args": words("render", "a", "b", "--effect", "exciter", "--mix=101"),
        "jobs-zero.args": words("render", "--out-dir", "o", "-j0", "--effect", "deesser", "a"),
        "missing-value.args": words("render", "a", "b", "--effect"),
        "unknown-option.args": words("render", "a", "b", "--effect", "bandpass", "--gain", "3"),
        "not-text.args": words("render", b"\xff\xfe.wav", b"\xc3", "--effect", b"\xe3\x83", b"--p1=\x80"),
        "empty-words.args": words("render", "", "", "--effect", "noisecut", "--out-dir", ""),
        "list.args": words("list"),
        "list-extra.args": words("list", "--quiet"),
        "help.args": words("help"),
        "help-flag.args": words("render", "a", "--help"),
        "version.args": words("--version"),
        "no-command.args": words("--quiet"),
        "dash-alone.args": words("-", "render"),
    }


def mix_byte(mix):
    """The byte the chain target reads as this mix: 192 and up is 100, others
    b * 4 // 3 as a level."""
    return next(b for b in range(192) if (b * 4 // 3) % 101 == mix and b * 4 // 3 < 202)


CHAIN_RATES = [44100, 8000, 22050, 48000, 96000, 192000, 1, 7, 0, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF]


def chain_corpus():
    """Header: format (bit 0: 8-bit, bit 1: stereo), rate (index), stages - 1,
    each stage (effect, three levels, mix), moves, each move (block length as
    16 bits, stage, slider, level); then the samples."""
    def seed(bits, channels, rate, stages, moves, samples):
        head = bytes([(1 if bits == 8 else 0) | (2 if channels == 2 else 0), CHAIN_RATES.index(rate), len(stages) - 1])
        for effect, levels, mix in stages:
            head += bytes([EFFECTS.index(effect), *levels, 255 if mix == 100 else mix_byte(mix)])
        head += bytes([len(moves)])
        for length, stage, slider, level in moves:
            head += struct.pack("<H", length) + bytes([stage, slider, level])
        return head + (samples16(samples) if bits == 16 else samples8(samples))

    music = stereo(tone(1500), noise(1500))
    return {
        "two-stages.bin": seed(16, 2, 44100, [("lofi", (0, 30, 100), 50), ("chorus", (50, 100, 100), 100)], [],
                               music),
        "dry-and-moves.bin": seed(8, 1, 8000, [("overdrive", (80, 40, 100), 0), ("wow", (100, 50, 0), 30),
                                               ("fuzz", (90, 60, 100), 100)],
                                  [(100, 0, 0, 10), (1, 1, 2, 100), (700, 2, 1, 0)], tone(2000, 30000, 0.3)),
        "four-stages-square.bin": seed(16, 2, 48000, [("wavefold", (100, 100, 100), 99), ("compressor", (70, 50, 0), 1),
                                                      ("deesser", (20, 80, 100), 70), ("bandpass", (60, 70, 100), 100)],
                                       [(512, 3, 0, 100), (512, 0, 1, 0), (4096, 1, 2, 50)], square(3000)),
        "delays-mono.bin": seed(16, 1, 22050, [("monster", (50, 50, 50), 40), ("exciter", (100, 0, 100), 60),
                                               ("noisecut", (30, 100, 100), 20)], [(333, 0, 0, 0)], noise(2500, 3)),
        "rate-extremes.bin": seed(16, 2, 0xFFFFFFFF, [("wow", (0, 0, 0), 100), ("fm", (100, 100, 100), 50)],
                                  [(64, 0, 0, 100), (64, 1, 1, 0)], music[:800]),
        "rate-one.bin": seed(8, 2, 1, [("wow", (100, 100, 100), 50), ("lowpass", (0, 100, 100), 50)], [],
                             music[:600]),
        "every-sample-moves.bin": seed(16, 2, 44100, [("distortion", (0, 100, 100), 100), ("chorus", (100, 0, 100), 50)],
                                       [(1, 0, 0, 100), (1, 0, 1, 0), (2, 1, 0, 0), (3, 1, 1, 100), (1, 0, 0, 0)],
                                       music[:400]),
        "empty.bin": seed(16, 1, 44100, [("lofi", (50, 50, 50), 50)], [], []),
    }


LV2_RATES = 22  # entries of the plug-in target's tables
LADSPA_RATES = 8


def plugin_corpus():
    """Header: API (bit 0: LV2), plug-in (row * 2, + 1 for mono), LV2 rate and
    LADSPA rate (indexes), a byte (0xFF: raw rates follow), one control pick
    each; then steps: a byte whose value mod 8 is the kind (0-3: run frames as
    16 bits, raw flag, gain, pattern length and bytes; 4-5: a control and its
    pick; 6: restart; 7: buffer layout)."""
    def run(frames, pattern, raw=0, gain=0):
        return bytes([0]) + struct.pack("<H", frames) + bytes([raw, gain, len(pattern)]) + bytes(pattern)

    controls_of = {"lowpass": 0, "noisecut": 1, "wow": 3, "compressor": 3, "monster": 3}
    seeds = {}
    for row, effect in enumerate(EFFECTS):
        for mono in (0, 1):
            lv2 = (row + mono) % 2
            plugin = row * 2 + mono
            controls = bytes([2, 10, 15][:controls_of.get(effect, 2)])
            steps = (run(1024, list(range(64, 250, 7)))
                     + run(1, [0]) + run(8192, list(range(0, 30)), gain=2)
                     + bytes([4, 0, 3]) + run(300, [1, 2, 3, 4, 5, 6, 7, 8], raw=1)
                     + bytes([6]) + bytes([7, 1]) + run(2048, [200, 100, 64, 255], gain=3)
                     + bytes([7, 2]) + run(0, []) + run(777, [20, 21, 22, 23]))
            seeds[f"{effect}{'-mono' if mono else ''}.bin"] = bytes([lv2, plugin, 0, 0, 0]) + controls + steps
    seeds["lv2-rate-nan.bin"] = bytes([1, 4, 12, 0, 0]) + run(64, [5])
    seeds["ladspa-rate-zero.bin"] = bytes([0, 6, 0, 4, 0]) + run(64, [5])
    seeds["lv2-rate-one.bin"] = bytes([1, 14, 4, 3, 0, 1, 1, 1]) + run(4000, [70, 90, 110])
    seeds["ladspa-rate-top.bin"] = bytes([0, 15, 0, 5, 0, 1, 1, 1]) + run(4000, [70, 90, 110])
    seeds["raw-rates.bin"] = bytes([1, 26, 0, 0, 0xFF]) + struct.pack("<dQ", 96000.25, 96000) + bytes([0, 0]) \
        + run(100, [1])
    return seeds


def page_corpus():
    """Header: effect position (240 and up: one past the ends follows), three
    levels (250 and up: one past the ends follows), arrival (240 and up: a
    file gone or unreadable), name length and name; then the source."""
    def seed(position, levels, source, arrival=0, name=b"sound.wav"):
        head = bytes(position if isinstance(position, tuple) else (position,))
        for level in levels:
            head += bytes(level if isinstance(level, tuple) else (level,))
        return head + bytes([arrival, len(name)]) + name + source

    files = render_corpus()
    return {
        "overdrive-stereo.bin": seed(0, (100, 0, 100), files["stereo16-tone-noise.wav"]),
        "chorus-eight-bit.bin": seed(13, (50, 50, 100), files["long-loud-then-quiet8.wav"]),
        "lofi-extra-chunks.bin": seed(2, (0, 0, 0), files["extra-chunks.wav"], name="音.wav".encode()),
        "wow-odd-data.bin": seed(7, (100, 100, 100), files["odd-data8.wav"]),
        "not-wave.bin": seed(4, (0, 100, 100), files["not-riff.txt"]),
        "data-cut-short.bin": seed(9, (30, 60, 90), files["data-cut-short.wav"]),
        "file-gone.bin": seed(1, (0, 100, 100), b"", arrival=241),
        "file-unreadable.bin": seed(1, (0, 100, 100), b"", arrival=240),
        "position-past-end.bin": seed((240, 1), (0, 100, 100), files["mono16-tone.wav"]),
        "position-negative.bin": seed((241, 0), (0, 100, 100), files["mono16-tone.wav"]),
        "level-past-top.bin": seed(11, ((250, 3), 100, 100), files["full-scale16.wav"]),
        "level-below-bottom.bin": seed(14, (0, (251, 0), 100), files["full-scale8.wav"]),
        "zero-channels.bin": seed(12, (0, 100, 100), files["zero-channels.wav"], name=b""),
    }


LIVE_RATES = [44100, 8000, 22050, 48000, 1, 0, 0x7FFFFFFF, 0xFFFFFFFF]
PULL, MOVE, CHOOSE, BYPASS, SEEK, RENDER = range(6)


def live_corpus():
    """Header: shape (bit 0: 8-bit, bits 1-2: channels - 1), rate (index),
    effect, three levels, the number of doings, each doing (kind, a 16-bit
    argument, a level byte); then the samples."""
    def seed(bits, channels, rate, effect, levels, doings, samples):
        head = bytes([(1 if bits == 8 else 0) | (channels - 1) << 1, LIVE_RATES.index(rate), EFFECTS.index(effect),
                      *levels, len(doings)])
        for kind, argument, level in doings:
            head += bytes([kind]) + struct.pack("<H", argument) + bytes([level])
        return head + (samples16(samples) if bits == 16 else samples8(samples))

    music = stereo(tone(1500), noise(1500))
    return {
        "still.bin": seed(16, 2, 44100, "chorus", (50, 100, 100), [(PULL, 700, 0), (PULL, 2048, 0), (PULL, 900, 0)],
                          music),
        "moves-and-render.bin": seed(16, 2, 44100, "monster", (0, 100, 100),
                                     [(PULL, 300, 0), (MOVE, 0, 80), (PULL, 128, 0), (RENDER, 0, 0), (PULL, 500, 0),
                                      (MOVE, 1, 20), (RENDER, 0, 1), (PULL, 1024, 0), (PULL, 1024, 0)], music),
        "bypass-delays.bin": seed(16, 1, 22050, "deesser", (30, 70, 100),
                                  [(PULL, 100, 0), (BYPASS, 0, 1), (PULL, 6000, 0), (BYPASS, 0, 0), (PULL, 500, 0),
                                   (CHOOSE, EFFECTS.index("lowpass"), 0), (BYPASS, 0, 1), (PULL, 400, 0)],
                                  noise(9000, 5)),
        "three-channels.bin": seed(16, 3, 48000, "overdrive", (100, 50, 100),
                                   [(BYPASS, 0, 1), (PULL, 333, 0), (BYPASS, 0, 0), (SEEK, 100, 0), (PULL, 333, 0),
                                    (RENDER, 0, 0), (SEEK, 10, 0), (PULL, 600, 0)], tone(3000, 15000, 0.11)),
        "8-bit-switches.bin": seed(8, 1, 8000, "wow", (100, 50, 0),
                                   [(PULL, 1, 0), (CHOOSE, EFFECTS.index("fuzz"), 0), (PULL, 64, 0),
                                    (CHOOSE, EFFECTS.index("wow"), 0), (CHOOSE, EFFECTS.index("fuzz"), 0),
                                    (PULL, 64, 0), (SEEK, 60000, 0), (PULL, 10, 0), (SEEK, 0, 0), (PULL, 2000, 0)],
                                   tone(2500, 30000, 0.3)),
        "part-frame.bin": seed(16, 4, 1, "lofi", (50, 50, 50), [(PULL, 5, 0), (RENDER, 0, 0), (PULL, 100, 0)],
                               tone(4003)),
        "empty.bin": seed(16, 2, 44100, "fm", (0, 100, 100), [(PULL, 128, 0), (RENDER, 0, 0), (PULL, 1, 0)], []),
    }


CORPORA = {"render": render_corpus, "stream": stream_corpus, "cli": command_line_corpus, "chain": chain_corpus,
           "plugin": plugin_corpus, "page": page_corpus, "live": live_corpus}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    for target, corpus in CORPORA.items():
        folder = os.path.join(root, target)
        os.makedirs(folder, exist_ok=True)
        files = corpus()
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)
        print(f"{len(files)} files in {folder}")


if __name__ == "__main__":
    main()
