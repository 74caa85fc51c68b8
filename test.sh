#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs every test.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${APP_PACKAGES[@]}"
build_kilnmoor
cd "$KILNMOOR_BUILD"
ctest --output-on-failure -j2
# The same tests under the sanitizers, then the render fuzzer for a minute.
"$KILNMOOR_ROOT/scripts/robustness.sh"
