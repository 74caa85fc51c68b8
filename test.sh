#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test: the
# unit and program tests, the plug-ins in real hosts and editors, the browser
# page in a real browser, the Debian packages built, installed and removed,
# then the same tests under the sanitizers and the fuzzer.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

# All before the first build, which builds the plug-ins only where the LV2
# headers are installed.
ensure_packages "${BUILD_PACKAGES[@]}" "${APP_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${PLUGIN_PACKAGES[@]}" \
    "${WEB_PACKAGES[@]}" "${DEB_BUILD_PACKAGES[@]}"
build_kilnmoor

# The playback tests play through a sound server of their own, stopped
# however this script ends.
trap '"$KILNMOOR_ROOT/scripts/sound-server.sh" stop "${KILNMOOR_SOUND_DIR:-}"' EXIT
KILNMOOR_SOUND_DIR=$("$KILNMOOR_ROOT/scripts/sound-server.sh" start)
# The playback tests check that they play to its null output.
export XDG_RUNTIME_DIR=$KILNMOOR_SOUND_DIR KILNMOOR_TEST_SINK=kilnmoor_null

run_ctest "$KILNMOOR_BUILD"
"$KILNMOOR_ROOT/tests/plugins/test-plugins.sh"
"$KILNMOOR_ROOT/tests/daws/test-daws.sh"
"$KILNMOOR_ROOT/tests/web/test-web.sh"
"$KILNMOOR_ROOT/tests/deb/test-deb.sh"
# The same tests under the sanitizers, then the render fuzzer for a minute.
"$KILNMOOR_ROOT/scripts/robustness.sh"
