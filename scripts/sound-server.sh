#!/usr/bin/env bash
# A PulseAudio server of the tests' own, whose only output is a null sink, so
# that the playback tests play through a real sound server on machines with
# no sound card and no desktop session.
#
#   sound-server.sh start        starts one; prints its runtime folder, which
#                                clients find it by as XDG_RUNTIME_DIR; its
#                                default output is the sink kilnmoor_null
#   sound-server.sh stop DIR     stops the server of that folder and removes it
set -euo pipefail
source "$(dirname "$0")/common.sh"

SINK=kilnmoor_null

start() {
    ensure_packages "${SOUND_SERVER_PACKAGES[@]}" >&2
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/kilnmoor-sound.XXXXXX")
    export XDG_RUNTIME_DIR=$dir
    # Not --system: a per-user server, here in a folder of its own. As root
    # it warns that it is meant for users; it works all the same.
    if ! pulseaudio -D --exit-idle-time=-1 --disallow-exit --log-target="file:$dir/pulseaudio.log" \
        || ! pactl load-module module-null-sink "sink_name=$SINK" >/dev/null \
        || ! pactl set-default-sink "$SINK"; then
        echo "The sound server for the tests did not start:" >&2
        cat "$dir/pulseaudio.log" >&2 2>/dev/null || true
        stop "$dir"
        return 1
    fi
    echo "$dir"
}

stop() {
    local dir=${1:-}
    [ -n "$dir" ] && [ -d "$dir" ] || return 0
    case "$(basename "$dir")" in
        kilnmoor-sound.*) ;;
        *) echo "Not a folder of this script's: $dir" >&2; return 1 ;;
    esac
    local pid
    pid=$(cat "$dir/pulse/pid" 2>/dev/null || true)
    if [ -n "$pid" ]; then
        XDG_RUNTIME_DIR=$dir pulseaudio --kill 2>/dev/null || kill "$pid" 2>/dev/null || true
        local _
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -rf "$dir"
}

case "${1:-}" in
    start) start ;;
    stop) stop "${2:-}" ;;
    *) echo "usage: $0 start | stop DIR" >&2; exit 2 ;;
esac
