#!/usr/bin/env bash
# A batch beside the same files rendered one by one and beside sox run in
# parallel by xargs: 20 copies of the generated 10-minute 44.1 kHz 16-bit
# stereo file (bench/compare.sh makes the same one) through overdrive.
#
# Usage: bench/batch.sh [JOBS]     (default: the number of cores)
# Prints the wall time of each row and whether `-j N` took at most 1.3/N of
# the one-by-one time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/common.sh"
jobs=${1:-$(nproc)}
copies=${COPIES:-20}
minutes=${MINUTES:-10}

ensure_packages "${BUILD_PACKAGES[@]}" sox
build_kilnmoor kilnmoor-cli bench_make_signal
cli="$KILNMOOR_BUILD/kilnmoor-cli"

data="$root/bench/data"
signal=$(bench_signal "$minutes")
# The copies are links to one file: each is read as a file of its own, and
# the disk holds the source once.
batch="$data/batch"
out="$data/batch-out"
rm -rf "$batch" "$out"
mkdir -p "$batch" "$out"
files=()
for i in $(seq -w 1 "$copies"); do
    ln "$signal" "$batch/copy-$i.wav"
    files+=("$batch/copy-$i.wav")
done
trap 'rm -rf "$batch" "$out"' EXIT

# Wall seconds of a command, with an empty output folder.
seconds() {
    rm -rf "$out" && mkdir -p "$out"
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    end=$(date +%s%N)
    awk -v t=$((end - start)) 'BEGIN { printf "%.2f", t / 1e9 }'
}

one_by_one() {
    local file
    for file in "${files[@]}"; do
        "$cli" render "$file" "$out/$(basename "$file")" --effect overdrive --quiet
    done
}
batch_run() { "$cli" render --out-dir "$out" -j "$jobs" --effect overdrive --quiet "${files[@]}"; }
sox_xargs() {
    printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} sh -c 'sox "$1" "$2/$(basename "$1")" overdrive' _ {} "$out"
}

serial=$(seconds one_by_one)
parallel=$(seconds batch_run)
peer=$(seconds sox_xargs)
printf '%-40s %8s\n' "$copies x ${minutes} min, overdrive" "wall s"
printf '%-40s %8s\n' "kilnmoor-cli one by one" "$serial"
printf '%-40s %8s\n' "kilnmoor-cli --out-dir -j $jobs" "$parallel"
printf '%-40s %8s\n' "sox overdrive, xargs -P $jobs" "$peer"
awk -v p="$parallel" -v s="$serial" -v n="$jobs" -v x="$peer" 'BEGIN {
    printf "batch / one by one %.3f (%s 1.3/%d = %.3f); batch / sox %.2f\n",
        p / s, (p / s <= 1.3 / n) ? "within" : "NOT within", n, 1.3 / n, p / x }'
