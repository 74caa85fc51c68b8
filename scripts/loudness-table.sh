#!/usr/bin/env bash
# The loudness of every effect at the sliders the programs start with, on a
# WAV file (default examples/demo.wav): RMS and peak level in dBFS and the
# change of the RMS level against the file itself, as a Markdown table for
# the README. Needs sox and a built kilnmoor-cli.
#
# Usage: scripts/loudness-table.sh [FILE]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/common.sh"
ensure_packages "${BUILD_PACKAGES[@]}" sox
build_kilnmoor kilnmoor-cli
cli="$KILNMOOR_BUILD/kilnmoor-cli"
source_file=${1:-$root/examples/demo.wav}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "RMS peak" in dBFS over both channels.
levels() {
    sox "$1" -n stats 2>&1 | awk '
        /^RMS lev dB/ { rms = $4 } /^Pk lev dB/ { peak = $4 }
        END { print rms, peak }'
}
read -r source_rms source_peak < <(levels "$source_file")
echo "| Effect | RMS dBFS | Peak dBFS | Change |"
echo "|---|---:|---:|---:|"
printf '| (the file itself) | %s | %s | |\n' "$source_rms" "$source_peak"
while read -r _ id _; do
    LC_ALL=C "$cli" render "$source_file" "$work/$id.wav" --effect "$id" --quiet
    read -r rms peak < <(levels "$work/$id.wav")
    change=$(awk -v a="$rms" -v b="$source_rms" 'BEGIN {
        d = a - b; if (d > -0.05 && d < 0.05) d = 0
        if (a == "-inf") print "silent"; else printf "%+.1f dB", d }')
    printf '| `%s` | %s | %s | %s |\n' "$id" "$rms" "$peak" "$change"
done < <(LC_ALL=C "$cli" list)
