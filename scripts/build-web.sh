#!/usr/bin/env bash
# Builds the browser page, build-web/kilnmoor.html: the engine and the effects
# compiled to WebAssembly with Debian's Emscripten, in one file with the page.
set -euo pipefail
source "$(dirname "$0")/common.sh"

ensure_packages "${WEB_BUILD_PACKAGES[@]}"

build="$KILNMOOR_ROOT/build-web"
# Debian's Emscripten runs its optimizer on Node with the system's acorn.
export NODE_PATH=/usr/share/nodejs
if [ ! -f "$build/build.ninja" ]; then
    echo "Configuring the page's build in $build" >&2
    emcmake cmake -S "$KILNMOOR_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DKILNMOOR_TESTS=OFF -DKILNMOOR_BENCH=OFF -DKILNMOOR_APP=OFF >/dev/null
fi
if ! cmake --build "$build" --target kilnmoor-page -j2 >"$build/build.log" 2>&1; then
    cat "$build/build.log" >&2
    exit 1
fi
echo "$build/kilnmoor.html"
