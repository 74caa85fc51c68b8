#!/usr/bin/env bash
# Whole-file render times beside the tools users know, on a generated
# 10-minute 44.1 kHz 16-bit stereo file of music-like material.
#
# Usage: bench/compare.sh [ROUNDS]     (default 5; needs a built tree: ./run.sh)
# Prints, per row, the minimum and median wall time over the rounds, million
# samples per second, and the ratio of kilnmoor-cli's minimum to its peer's.
# Then the peak resident memory of every effect's render of the same file and
# of a 60-minute one, which must stay below 16 MB and must not grow with the
# file by 1 MB or more. The last line is "worst ratio W, total ratio T": W the
# worst ratio of the fifteen effects, T the sum of their minimum times over
# the sum of their peers'.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/common.sh"
rounds=${1:-5}
minutes=${MINUTES:-10}

ensure_packages "${BUILD_PACKAGES[@]}" sox ffmpeg time
build_kilnmoor kilnmoor-cli bench_passthrough bench_make_signal

data="$root/bench/data"
mkdir -p "$data"
signal=$(bench_signal "$minutes")
samples=$(( ($(stat -c %s "$signal") - 44) / 2 ))
out="$data/out.wav"
cli="$KILNMOOR_BUILD/kilnmoor-cli"

# Runs a command ROUNDS times; prints "min median" in seconds.
time_it() {
    local times=() start end
    for _ in $(seq "$rounds"); do
        rm -f "$out"
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
        end=$(date +%s%N)
        times+=($(( end - start )))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END {
        m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
        printf "%.3f %.3f\n", t[1] / 1e9, m / 1e9 }'
}

sox_to() { sox "$signal" "$out" "$@"; }
ffmpeg_to() { ffmpeg -nostdin -loglevel error -y -i "$signal" -af "$1" -c:a pcm_s16le "$out"; }

declare -A peer_name peer_time
peer() { # key, label, command...
    local key=$1 label=$2
    shift 2
    if [ -z "${peer_time[$key]:-}" ]; then
        peer_time[$key]=$(time_it "$@" | cut -d' ' -f1)
        peer_name[$key]=$label
    fi
}

printf '%-12s %9s %9s %8s   %-34s %9s %7s\n' "render" "min s" "median s" "Msmp/s" "peer" "peer s" "ratio"
# name, peer key, whether it counts towards the totals, command...
row() {
    local name=$1 key=$2 counted=$3
    shift 3
    read -r min median < <(time_it "$@")
    local rate ratio="-" peer_s="-" label=""
    rate=$(awk -v s="$samples" -v t="$min" 'BEGIN { printf "%.1f", s / t / 1e6 }')
    if [ -n "$key" ]; then
        peer_s=${peer_time[$key]}
        label=${peer_name[$key]}
        ratio=$(awk -v a="$min" -v b="$peer_s" 'BEGIN { printf "%.2f", a / b }')
    fi
    if [ "$counted" = yes ]; then
        total_ours=$(awk -v a="$total_ours" -v b="$min" 'BEGIN { print a + b }')
        total_peers=$(awk -v a="$total_peers" -v b="$peer_s" 'BEGIN { print a + b }')
        worst=$(awk -v a="$worst" -v b="$ratio" 'BEGIN { print (b > a) ? b : a }')
    fi
    printf '%-12s %9s %9s %8s   %-34s %9s %7s\n' "$name" "$min" "$median" "$rate" "$label" "$peer_s" "$ratio"
}
total_ours=0 total_peers=0 worst=0

peer cp "cp" cp "$signal" "$out"
peer soxcopy "sox (plain copy)" sox_to
row "cp" "" no cp "$signal" "$out"
row "sox copy" "" no sox_to
row "pass-through" cp no "$KILNMOOR_BUILD/bench/bench_passthrough" "$signal" "$out"
# At its default levels wave folding leaves every sample as it is: beside the
# plain sox copy (its counted peer, below) it is also held against the I/O floor.
row "wavefold" cp no "$cli" render "$signal" "$out" --effect wavefold --quiet

peer overdrive "sox overdrive" sox_to overdrive
peer overdrive20 "sox overdrive 20" sox_to overdrive 20
peer acrusher "ffmpeg -af acrusher" ffmpeg_to acrusher
peer flanger "sox flanger" sox_to flanger
peer lowpass "sox lowpass 1000" sox_to lowpass 1000
peer bandpass "sox bandpass 1000 200" sox_to bandpass 1000 200
peer compand "sox compand ..." sox_to compand 0.3,1 6:-70,-60,-20 -5 -90 0.2
peer pitch "sox pitch 300" sox_to pitch 300
peer aexciter "ffmpeg -af aexciter" ffmpeg_to aexciter
peer deesser "ffmpeg -af deesser" ffmpeg_to deesser
peer chorus "sox chorus 0.7 0.9 55 0.4 0.25 2 -t" sox_to chorus 0.7 0.9 55 0.4 0.25 2 -t

declare -A effect_peer=(
    [overdrive]=overdrive [distortion]=overdrive20 [lofi]=acrusher [fm]=flanger [wavefold]=soxcopy
    [fuzz]=overdrive [lowpass]=lowpass [wow]=bandpass [compressor]=compand [monster]=pitch
    [exciter]=aexciter [noisecut]=compand [deesser]=deesser [chorus]=chorus [bandpass]=bandpass
)
while read -r _ id _; do
    row "$id" "${effect_peer[$id]}" yes "$cli" render "$signal" "$out" --effect "$id" --quiet
done < <("$cli" list)

# Peak resident memory in kilobytes of one render of a file.
peak_kb() {
    rm -f "$out"
    /usr/bin/time -f %M -o "$data/rss" "$cli" render "$1" "$out" --effect "$2" --quiet >/dev/null 2>&1 \
        || { echo "failed: render $1 --effect $2" >&2; exit 1; }
    tail -n 1 "$data/rss"
}
long_signal=$(bench_signal 60)
echo
printf '%-12s %14s %14s %10s\n' "memory" "${minutes} min KB" "60 min KB" "growth KB"
peak=0 growth=0
while read -r _ id _; do
    short_kb=$(peak_kb "$signal" "$id")
    long_kb=$(peak_kb "$long_signal" "$id")
    printf '%-12s %14s %14s %10s\n' "$id" "$short_kb" "$long_kb" "$(( long_kb - short_kb ))"
    peak=$(( short_kb > peak ? short_kb : peak ))
    peak=$(( long_kb > peak ? long_kb : peak ))
    growth=$(( long_kb - short_kb > growth ? long_kb - short_kb : growth ))
done < <("$cli" list)
rm -f "$out" "$data/rss"
awk -v p="$peak" -v g="$growth" -v m="$minutes" 'BEGIN {
    printf "peak memory %.1f MB (%s 16 MB), most growth from %s to 60 minutes %.2f MB (%s 1 MB)\n",
        p / 1024, (p < 16 * 1024) ? "below" : "NOT below", m, g / 1024, (g < 1024) ? "below" : "NOT below" }'
echo "worst ratio $worst, total ratio $(awk -v a="$total_ours" -v b="$total_peers" 'BEGIN { printf "%.2f", a / b }')"
