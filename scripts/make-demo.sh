#!/usr/bin/env bash
# Makes the bundled demo sample: a spoken greeting, then a plucked C major
# chord, 22.05 kHz 16-bit stereo. Needs espeak-ng and sox.
# Usage: make-demo.sh [OUT.wav]   (default: examples/demo.wav)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/examples/demo.wav}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

espeak-ng -v ja -s 150 -w "$work/voice.wav" "キルンムーアへ、ようこそ。"
sox "$work/voice.wav" -r 22050 -c 2 -b 16 "$work/voice2.wav" gain -n -3 pad 0 0.3
sox -n -r 22050 -c 2 -b 16 "$work/chord.wav" synth 2.5 pluck C4 pluck E4 pluck G4 pluck C5 \
    remix 1,3 2,4 gain -n -4 fade 0 2.5 0.6
sox "$work/voice2.wav" "$work/chord.wav" -t wavpcm -e signed-integer -b 16 "$out"
echo "$out: $(soxi -D "$out") s"
