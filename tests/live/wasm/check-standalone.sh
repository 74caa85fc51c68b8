#!/usr/bin/env bash
# Builds the live path into a standalone WebAssembly module with Debian's
# Emscripten, as the page's audio worklet takes it (the page's flags, no
# JavaScript runtime, no exceptions: a failure to obtain memory ends the
# module, and the page falls back to rendering first), and plays a file
# through it against kilnmoor-cli (play.mjs).
# Usage: check-standalone.sh SOURCE_DIR CLI SOURCE...; SOURCE... is the
# module's own list (KILNMOOR_LIVE_MODULE_SOURCES in CMakeLists.txt), which
# the page's build takes too. Exits 77 where Emscripten is not installed.
set -euo pipefail
root=$1
cli=$2
shift 2
sources=("$@")
command -v em++ >/dev/null && command -v node >/dev/null || { echo "Emscripten is not installed" >&2; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Debian's Emscripten runs its optimizer on Node with the system's acorn.
export NODE_PATH=/usr/share/nodejs
em++ -std=c++20 -O3 -ffp-contract=off -fno-fast-math -flto -mnontrapping-fptoint -I"$root" \
    "${sources[@]}" "$root/tests/live/wasm/LiveExports.cpp" -sSTANDALONE_WASM --no-entry -o "$work/live.wasm"
echo "live.wasm: $(stat -c %s "$work/live.wasm") bytes"
node "$root/tests/live/wasm/play.mjs" "$work/live.wasm" "$root/examples/demo.wav" "$cli"
