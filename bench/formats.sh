#!/usr/bin/env bash
# What a wider source costs: the generated 10-minute 44.1 kHz stereo file
# (bench/compare.sh makes the same one) as 16-bit PCM, and as sox writes it
# with 24-bit and with 32-bit float samples, through the engine alone
# (pass-through) and every effect.
#
# Usage: bench/formats.sh [ROUNDS]     (default 5; needs a built tree: ./run.sh)
# Prints, per render, the minimum wall time of each format over the rounds
# and the ratio of the wider ones to the 16-bit one. The last line is
# "24-bit worst ratio W, total ratio T (at most 1.3)": W the worst ratio of
# any render, T the sum of the 24-bit minimums over the 16-bit ones.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/common.sh"
rounds=${1:-5}
minutes=${MINUTES:-10}

ensure_packages "${BUILD_PACKAGES[@]}" sox
build_kilnmoor kilnmoor-cli bench_passthrough bench_make_signal

data="$root/bench/data"
mkdir -p "$data"
signal="$data/signal-${minutes}min.wav"
[ -f "$signal" ] || "$KILNMOOR_BUILD/bench/bench_make_signal" "$signal" "$minutes"
# The wider files, made once from it and kept beside it.
wide() { # name, sox options
    local file="$data/signal-${minutes}min-$1.wav"
    [ -f "$file" ] || sox "$signal" "${@:2}" "$file"
    echo "$file"
}
signal24=$(wide 24bit -b 24)
signalf32=$(wide float -e float -b 32)
out="$data/out.wav"
cli="$KILNMOOR_BUILD/kilnmoor-cli"

# The minimum wall time in seconds of ROUNDS runs of a command.
min_time() {
    local best=0 start end
    for _ in $(seq "$rounds"); do
        rm -f "$out"
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
        end=$(date +%s%N)
        if [ "$best" -eq 0 ] || [ $(( end - start )) -lt "$best" ]; then
            best=$(( end - start ))
        fi
    done
    awk -v t="$best" 'BEGIN { printf "%.3f", t / 1e9 }'
}

printf '%-12s %10s %10s %10s %8s %8s\n' "render" "16-bit s" "24-bit s" "float s" "24/16" "float/16"
worst=0 total16=0 total24=0
row() { # name, command before the source, command after it...
    local name=$1 t16 t24 tf
    shift
    t16=$(min_time "$@" "$signal" "$out" "${extra[@]}")
    t24=$(min_time "$@" "$signal24" "$out" "${extra[@]}")
    tf=$(min_time "$@" "$signalf32" "$out" "${extra[@]}")
    local r24 rf
    r24=$(awk -v a="$t24" -v b="$t16" 'BEGIN { printf "%.2f", a / b }')
    rf=$(awk -v a="$tf" -v b="$t16" 'BEGIN { printf "%.2f", a / b }')
    printf '%-12s %10s %10s %10s %8s %8s\n' "$name" "$t16" "$t24" "$tf" "$r24" "$rf"
    worst=$(awk -v a="$worst" -v b="$r24" 'BEGIN { print (b > a) ? b : a }')
    total16=$(awk -v a="$total16" -v b="$t16" 'BEGIN { print a + b }')
    total24=$(awk -v a="$total24" -v b="$t24" 'BEGIN { print a + b }')
}

extra=()
row "pass-through" "$KILNMOOR_BUILD/bench/bench_passthrough"
while read -r _ id _; do
    extra=(--effect "$id" --quiet)
    row "$id" "$cli" render
done < <("$cli" list)
rm -f "$out"
echo "24-bit worst ratio $worst, total ratio $(awk -v a="$total24" -v b="$total16" 'BEGIN { printf "%.2f", a / b }') (at most 1.3)"
