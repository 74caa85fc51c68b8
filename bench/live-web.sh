#!/usr/bin/env bash
# Live mode in the browser page, in headless Chromium and Firefox ESR.
#
# Usage: bench/live-web.sh [SECONDS] [MOVES] [LOAD]     (defaults 60, 30 and 2)
#
# 1. The worklet's cost per quantum of 128 frames against the 2,902 µs the
#    quantum lasts at 44.1 kHz: 60 s of stereo music played through the
#    page's worklet in an OfflineAudioContext, the best of two runs, less the
#    cost of the same context playing nothing; for every effect with the
#    sliders still, and for the heaviest with the left slider moving at every
#    quantum.
# 2. From a slider's move to the changed sound at the sound server: a quiet
#    tone played in live mode through wave folding, the left slider sent to
#    the top by its End key MOVES times, and for each move the time from the
#    input event to the first loud sample in what the sound server played
#    (its null output's monitor, recorded with parec). MOVES 0 skips it.
# 3. Underruns: the tone played for SECONDS (at least MOVES + 10) in live
#    mode with the browser on two cores beside LOAD busy processes there,
#    counted as the gaps of silence within the tone at the sound server.
#    SECONDS 0 skips it.
# The sound server is the one ./test.sh started, or else one of this
# script's own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
ensure_web_test_modules
build_kilnmoor kilnmoor-cli
"$root/scripts/build-web.sh" >/dev/null

if [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ]; then
    trap '"$root/scripts/sound-server.sh" stop "${own_sound_dir:-}"' EXIT
    own_sound_dir=$("$root/scripts/sound-server.sh" start)
    export XDG_RUNTIME_DIR=$own_sound_dir
fi
node "$root/bench/live-web.mjs" "$root" "$KILNMOOR_BUILD/kilnmoor-cli" "${1:-60}" "${2:-30}" "${3:-2}"
