#!/usr/bin/env bash
# Draws the browser page in headless Chromium, with a file chosen, and saves
# it as docs/kilnmoor-web.png for the README.
set -euo pipefail
source "$(dirname "$0")/common.sh"

ensure_packages "${WEB_PACKAGES[@]}"
"$KILNMOOR_ROOT/scripts/build-web.sh" >/dev/null

# The sample under a Japanese name, as the desktop picture has it.
work=$(mktemp -d "${TMPDIR:-/tmp}/kilnmoor-screenshot-web.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$KILNMOOR_ROOT/examples/demo.wav" "$work/デモ.wav"

mkdir -p "$KILNMOOR_ROOT/docs"
/usr/bin/python3 - "$KILNMOOR_ROOT" "$work/デモ.wav" <<'PY'
import sys

root, sample = sys.argv[1:]
sys.path.insert(0, f"{root}/tests/web")
from browser import Browser

browser = Browser()
try:
    browser.driver.execute_cdp_cmd(
        "Emulation.setDeviceMetricsOverride", {"width": 540, "height": 430, "deviceScaleFactor": 1, "mobile": False}
    )
    browser.open()
    driver = browser.driver
    driver.find_element("id", "file").send_keys(sample)
    # The picture shows the dialog, not where the focus happens to be.
    driver.execute_script("document.activeElement.blur();")
    driver.save_screenshot(f"{root}/docs/kilnmoor-web.png")
finally:
    browser.quit()
PY
echo "Wrote docs/kilnmoor-web.png"
