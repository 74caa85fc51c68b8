#!/usr/bin/env bash
# Builds Kilnmoor and runs it. With arguments: kilnmoor-cli with them.
# Without: the demo renders of the bundled sample into out/demo/.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}"
build_kilnmoor kilnmoor-cli

if [ $# -gt 0 ]; then
    exec "$KILNMOOR_BUILD/kilnmoor-cli" "$@"
fi
exec "$KILNMOOR_ROOT/scripts/render-demo.sh" "$KILNMOOR_BUILD/kilnmoor-cli" \
    "$KILNMOOR_ROOT/examples/demo.wav" "$KILNMOOR_ROOT/out/demo"
