#!/usr/bin/env bash
# Draws the browser page in headless Chromium, with a file chosen, and saves
# it as docs/kilnmoor-web.png for the README.
set -euo pipefail
source "$(dirname "$0")/common.sh"

ensure_packages "${WEB_PACKAGES[@]}"
ensure_web_test_modules
"$KILNMOOR_ROOT/scripts/build-web.sh" >/dev/null

# The sample under a Japanese name, as the desktop picture has it.
work=$(mktemp -d "${TMPDIR:-/tmp}/kilnmoor-screenshot-web.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$KILNMOOR_ROOT/examples/demo.wav" "$work/デモ.wav"

mkdir -p "$KILNMOOR_ROOT/docs"
node --input-type=module - "$KILNMOOR_ROOT" "$work/デモ.wav" <<'JS'
const [root, sample] = process.argv.slice(2);
const { launch } = await import(`${root}/tests/web/harness.mjs`);

const session = await launch('chromium', { width: 540, height: 430 });
try {
    await session.open();
    await (await session.page.$('#file')).uploadFile(sample);
    // The picture shows the dialog, not where the focus happens to be.
    await session.page.evaluate(() => document.activeElement.blur());
    await session.page.screenshot({ path: `${root}/docs/kilnmoor-web.png` });
} finally {
    await session.close();
}
JS
echo "Wrote docs/kilnmoor-web.png"
