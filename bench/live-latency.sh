#!/usr/bin/env bash
# The desktop program's live mode on a machine of two busy cores: slider to
# sound server latency and underruns (build/bench/bench_live_latency), a
# minute at a time, on a sound server of this script's own: with the two
# cores idle, loaded by stress-ng, and beside a build of Kilnmoor itself.
# Everything runs pinned to cores 0 and 1 (taskset). What the sound server
# holds of the stream, ahead of what it plays (its buffer and its sink's
# latency, as pactl reports them every half second) comes on top of the
# latency to the sound server before the move is heard.
#
# Usage: bench/live-latency.sh [SECONDS] [ROUNDS]   (default 60 and 1)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/common.sh"
seconds=${1:-60}
rounds=${2:-1}

ensure_packages "${BUILD_PACKAGES[@]}" "${APP_PACKAGES[@]}" "${SOUND_SERVER_PACKAGES[@]}" stress-ng util-linux
build_kilnmoor bench_live_latency

work=$(mktemp -d)
load=
cleanup() {
    [ -n "$load" ] && kill -- -"$load" 2>/dev/null || true
    "$root/scripts/sound-server.sh" stop "${sound:-}"
    rm -rf "$work"
}
trap cleanup EXIT
sound=$("$root/scripts/sound-server.sh" start)
export XDG_RUNTIME_DIR=$sound QT_QPA_PLATFORM=offscreen

run() {
    held "$work/held" &
    local sampler=$!
    local result
    result=$(taskset -c 0,1 "$KILNMOOR_BUILD/bench/bench_live_latency" "$seconds")
    kill "$sampler" 2>/dev/null || true
    wait "$sampler" 2>/dev/null || true
    echo "$1: $result; held in the sound server $(sort -n "$work/held" | awk '
        { held[NR] = $1 }
        END { if (NR == 0) print "unknown"
              else printf "%.0f ms median, %.0f longest", held[int((NR + 1) / 2)], held[NR] }')"
}
# Every half second, the milliseconds the sound server holds of the one
# stream that plays, into file $1: from the fourth second on, as the moves,
# once the null sink has settled on the latency the stream asks for.
held() {
    : >"$1"
    sleep 4
    while sleep 0.5; do
        pactl list sink-inputs 2>/dev/null | awk '
            /Buffer Latency:/ { buffer = $3 } /Sink Latency:/ { sink = $3 }
            END { if (buffer != "" && sink != "") printf "%.1f\n", (buffer + sink) / 1000 }' >>"$1"
    done
}
# Starts a load of its own process group, so that all of it ends together.
start_load() {
    setsid taskset -c 0,1 "$@" >/dev/null 2>&1 &
    load=$!
}
stop_load() {
    kill -- -"$load" 2>/dev/null || true
    wait "$load" 2>/dev/null || true
    load=
}

for round in $(seq "$rounds"); do
    echo "round $round"
    run "idle"
    start_load stress-ng --cpu 2 --timeout $((seconds + 30))
    run "stress-ng --cpu 2"
    stop_load
    rm -rf "$work/build"
    cmake -S "$root" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    start_load cmake --build "$work/build" -j2
    run "beside a build (-j2)"
    stop_load
done
