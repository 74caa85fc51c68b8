"""WAV files for the page's tests, and kilnmoor-cli's renders of them."""

import hashlib
import math
import os
import pathlib
import random
import struct
import subprocess
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
CLI = pathlib.Path(os.environ.get("KILNMOOR_CLI", ROOT / "build" / "kilnmoor-cli"))
# The command line speaks as the page does: its fixed Japanese texts alone.
JAPANESE = {**os.environ, "LC_ALL": "ja_JP.UTF-8"}


def chunk(tag, payload):
    """A RIFF chunk with its pad byte."""
    return tag + struct.pack("<I", len(payload)) + payload + (b"\0" if len(payload) % 2 else b"")


def wave_file(samples, channels, rate, bits, before_fmt=b"", before_data=b"", tag=1):
    """A RIFF/WAVE file of the given samples (values of the given width),
    with any extra chunks before its "fmt " and "data" chunks."""
    width = bits // 8
    if bits == 8:
        data = bytes(samples)
    else:
        data = b"".join(value.to_bytes(width, "little", signed=True) for value in samples)
    fmt = struct.pack("<HHIIHH", tag, channels, rate, rate * channels * width, channels * width, bits)
    body = b"WAVE" + before_fmt + chunk(b"fmt ", fmt) + before_data + chunk(b"data", data)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def music(frames, channels, rate, seed):
    """Something like music, in [-1, 1]: a few notes that swell and fade,
    with a little noise, different on every channel."""
    rng = random.Random(seed)
    notes = [(rng.uniform(80, 2000), rng.uniform(0.1, 0.4)) for _ in range(5)]
    out = []
    for frame in range(frames):
        t = frame / rate
        swell = 0.5 - 0.5 * math.cos(2 * math.pi * t * 1.3)
        for channel in range(channels):
            value = sum(level * math.sin(2 * math.pi * pitch * t + channel) for pitch, level in notes)
            out.append(max(-1.0, min(1.0, value * swell + rng.uniform(-0.05, 0.05))))
    return out


def pcm16(values):
    return [max(-32768, min(32767, int(value * 32767))) for value in values]


def pcm8(values):
    return [max(0, min(255, 128 + int(value * 127))) for value in values]


def stereo16(frames=26000, rate=44100):
    return wave_file(pcm16(music(frames, 2, rate, seed=1)), 2, rate, 16)


def mono8(frames=9001, rate=11025):
    """8-bit mono with an odd number of samples (a pad byte) and chunks that
    the reader skips before and after the format."""
    return wave_file(
        pcm8(music(frames, 1, rate, seed=2)),
        1,
        rate,
        8,
        before_fmt=chunk(b"LIST", b"INFOISFT\x06\0\0\0test\0\0"),
        before_data=chunk(b"junk", b"\0" * 37),
    )


def silence(seconds, rate=8000, channels=1):
    """8-bit silence, made without a list of its samples: long files are quick."""
    samples = int(seconds * rate) * channels
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels, channels, 8)
    body = b"WAVE" + chunk(b"fmt ", fmt) + chunk(b"data", b"\x80" * samples)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def sha256(data):
    return hashlib.sha256(data).hexdigest()


class Cli:
    """kilnmoor-cli over files in a folder of its own."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory(prefix="kilnmoor-web-cli-")
        self.count = 0

    def close(self):
        self.folder.cleanup()

    def run(self, source, *args):
        """Renders the bytes source; returns (exit status, output bytes or
        None, standard error)."""
        self.count += 1
        path = pathlib.Path(self.folder.name)
        src = path / f"in{self.count}.wav"
        dst = path / f"out{self.count}.wav"
        src.write_bytes(source)
        self.last_source = str(src)
        done = subprocess.run(
            [str(CLI), "render", str(src), str(dst), "--quiet", *args],
            capture_output=True,
            text=True,
            check=False,
            env=JAPANESE,
        )
        output = dst.read_bytes() if dst.exists() else None
        return done.returncode, output, done.stderr

    def render(self, source, effect, levels):
        status, output, stderr = self.run(
            source, "--effect", effect, *(f"--p{n}={level}" for n, level in enumerate(levels, 1) if level is not None)
        )
        if status != 0:
            raise AssertionError(f"kilnmoor-cli failed on {effect} {levels}: {stderr}")
        return output

    def error(self, source):
        """The failure the command line reports for source: its fixed text,
        then a line that names the file and the reason, and perhaps a hint
        after that. Returns (id, text, the reason)."""
        status, _, stderr = self.run(source, "--effect", "overdrive")
        if status != 1 or not stderr.startswith("error "):
            raise AssertionError(f"kilnmoor-cli did not fail as expected: status {status}, {stderr!r}")
        lines = stderr.rstrip("\n").split("\n")
        named = [n for n, line in enumerate(lines) if line.startswith(self.last_source + ": ")]
        if not named:
            raise AssertionError(f"kilnmoor-cli's message names no file: {stderr!r}")
        head, _, text = "\n".join(lines[: named[0]]).partition(": ")
        return int(head.split()[1]), text, lines[named[0]][len(self.last_source) + 2 :]

    def list(self):
        done = subprocess.run([str(CLI), "list"], capture_output=True, text=True, check=True, env=JAPANESE)
        return [line.split() for line in done.stdout.splitlines()]
