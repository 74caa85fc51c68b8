#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${APP_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
"$KILNMOOR_ROOT/scripts/test-plugins.sh"
build_kilnmoor

# The playback tests play through a sound server of their own, stopped
# however this script ends.
trap '"$KILNMOOR_ROOT/scripts/sound-server.sh" stop "${KILNMOOR_SOUND_DIR:-}"' EXIT
KILNMOOR_SOUND_DIR=$("$KILNMOOR_ROOT/scripts/sound-server.sh" start)
# The playback tests check that they play to its null output.
export XDG_RUNTIME_DIR=$KILNMOOR_SOUND_DIR KILNMOOR_TEST_SINK=kilnmoor_null

cd "$KILNMOOR_BUILD"
ctest --output-on-failure -j2
"$KILNMOOR_ROOT/scripts/test-web.sh"
# The same tests under the sanitizers, then the render fuzzer for a minute.
"$KILNMOOR_ROOT/scripts/robustness.sh"
