#!/usr/bin/env bash
# Builds the browser page and drives it in headless Chromium and Firefox ESR
# (tests/web/): its renders against kilnmoor-cli's, the dialog as a user meets
# it, the files of other formats it reads or has the browser decode, its use
# by screen reader and keys, and live mode, held against kilnmoor-cli and the
# engine's block-wise reference (kilnmoor_live_reference).
#
# KILNMOOR_BROWSERS=chromium (or firefox) runs the tests in one browser only.
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
ensure_web_test_modules
build_kilnmoor kilnmoor-cli kilnmoor_live_reference
"$KILNMOOR_ROOT/scripts/build-web.sh" >/dev/null

# Firefox plays through a sound server: the one ./test.sh started, or else
# one of this script's own.
if [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ]; then
    trap '"$KILNMOOR_ROOT/scripts/sound-server.sh" stop "${own_sound_dir:-}"' EXIT
    own_sound_dir=$("$KILNMOOR_ROOT/scripts/sound-server.sh" start)
    export XDG_RUNTIME_DIR=$own_sound_dir
fi

export KILNMOOR_CLI="$KILNMOOR_BUILD/kilnmoor-cli" KILNMOOR_PAGE="$KILNMOOR_ROOT/build-web/kilnmoor.html"
export KILNMOOR_LIVE_REFERENCE="$KILNMOOR_BUILD/tests/kilnmoor_live_reference"
cd "$KILNMOOR_ROOT/tests/web"
# One file at a time, each with both browsers in turn: two browsers at once
# would halve what each gets of a small machine.
status=0
for file in render.test.mjs page.test.mjs presets.test.mjs formats.test.mjs access.test.mjs live.test.mjs; do
    node --test "$file" || status=1
done
exit $status
