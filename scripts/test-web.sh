#!/usr/bin/env bash
# Builds the browser page and drives it in headless Chromium: its renders
# against kilnmoor-cli's, and the dialog as a user meets it (tests/web/).
set -euo pipefail
source "$(dirname "$0")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
build_kilnmoor kilnmoor-cli
"$KILNMOOR_ROOT/scripts/build-web.sh" >/dev/null

# Debian's Python, which has Selenium, whatever python3 comes first on PATH.
KILNMOOR_CLI="$KILNMOOR_BUILD/kilnmoor-cli" KILNMOOR_PAGE="$KILNMOOR_ROOT/build-web/kilnmoor.html" \
    /usr/bin/python3 -m unittest discover --start-directory "$KILNMOOR_ROOT/tests/web" \
    --top-level-directory "$KILNMOOR_ROOT/tests/web" --pattern 'test_*.py' --verbose
