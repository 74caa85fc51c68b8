#!/usr/bin/env bash
# Builds Kilnmoor and runs it. With arguments: kilnmoor-cli with them.
# Without, on a desktop: the Kilnmoor window. Without a display: the demo
# renders of the bundled sample into out/demo/.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${APP_PACKAGES[@]}"

if [ $# -gt 0 ]; then
    build_kilnmoor kilnmoor-cli
    exec "$KILNMOOR_BUILD/kilnmoor-cli" "$@"
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    build_kilnmoor kilnmoor
    exec "$KILNMOOR_BUILD/app/kilnmoor"
fi
build_kilnmoor kilnmoor-cli
exec "$KILNMOOR_ROOT/scripts/render-demo.sh" "$KILNMOOR_BUILD/kilnmoor-cli" \
    "$KILNMOOR_ROOT/examples/demo.wav" "$KILNMOOR_ROOT/out/demo"
