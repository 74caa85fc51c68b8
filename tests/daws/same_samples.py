#!/usr/bin/env python3
"""Compares the samples of two 16-bit WAV files: the host's, and the one
kilnmoor-cli wrote. With --skip N, the reference's first N frames are left
out, for a host that took out the delay the plug-in reported.
Exits 0 when every sample is the same, else prints the first difference.

Usage: same_samples.py HOST.wav REFERENCE.wav [--skip N]
"""

import sys
import wave
from array import array


def samples(path: str):
    with wave.open(path, "rb") as file:
        if file.getsampwidth() != 2:
            sys.exit(f"{path}: not a 16-bit file")
        data = array("h")
        data.frombytes(file.readframes(file.getnframes()))
        return file.getnchannels(), data


def main() -> None:
    host_path, reference_path = sys.argv[1], sys.argv[2]
    skip = int(sys.argv[4]) if len(sys.argv) == 5 and sys.argv[3] == "--skip" else 0
    channels, host = samples(host_path)
    reference_channels, reference = samples(reference_path)
    if channels != reference_channels:
        sys.exit(f"{channels} channels, {reference_channels} expected")
    reference = reference[skip * channels:]
    if len(host) != len(reference):
        sys.exit(f"{len(host) // channels} frames, {len(reference) // channels} expected")
    for i, (got, want) in enumerate(zip(host, reference)):
        if got != want:
            sys.exit(f"frame {i // channels} channel {i % channels}: {got}, {want} expected")


if __name__ == "__main__":
    main()
