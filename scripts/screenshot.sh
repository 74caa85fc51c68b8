#!/usr/bin/env bash
# Draws the Kilnmoor window on a virtual X server, with a file chosen, and
# saves it as docs/kilnmoor.png for the README.
set -euo pipefail
source "$(dirname "$0")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${APP_PACKAGES[@]}" xvfb xauth
build_kilnmoor kilnmoor-screenshot

# The sample under a Japanese name, so that the path field shows how
# Japanese file names are drawn.
work="${TMPDIR:-/tmp}/kilnmoor-screenshot"
rm -rf "$work"
mkdir -p "$work/サンプル"
trap 'rm -rf "$work"' EXIT
cp "$KILNMOOR_ROOT/examples/demo.wav" "$work/サンプル/デモ.wav"

mkdir -p "$KILNMOOR_ROOT/docs"
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
    "$KILNMOOR_BUILD/app/kilnmoor-screenshot" "$KILNMOOR_ROOT/docs/kilnmoor.png" "$work/サンプル/デモ.wav"
echo "Wrote docs/kilnmoor.png"
