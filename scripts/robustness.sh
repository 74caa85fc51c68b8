#!/usr/bin/env bash
# The robustness checks that follow the normal tests: the unit tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan), then the
# render fuzzer for a bounded time (build-fuzz). Any finding fails the script.
# KILNMOOR_FUZZ_SECONDS sets the fuzzing time (default 60, 0 skips it).
set -euo pipefail
source "$(dirname "$0")/common.sh"

FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
ASAN_BUILD="$KILNMOOR_ROOT/build-asan"
FUZZ_BUILD="$KILNMOOR_ROOT/build-fuzz"
FUZZ_SECONDS=${KILNMOOR_FUZZ_SECONDS:-60}

# Every finding stops the program, so a test cannot pass over one. gcc's
# "undefined" leaves out out-of-range float-to-integer conversions: named here.
SANITIZE="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer"
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Configures folder $1 with the remaining arguments (again only when they
# change), then builds it; quiet when there is nothing to do, the whole log
# when something fails.
build_variant() {
    local folder=$1
    shift
    # The desktop program stays out: Qt's own allocations that live until
    # exit read as leaks, and the engine it renders with is covered here.
    local options=(-G Ninja -DKILNMOOR_LTO=OFF -DKILNMOOR_BENCH=OFF -DKILNMOOR_APP=OFF "$@")
    if [ ! -f "$folder/build.ninja" ] || [ "$(cat "$folder/options" 2>/dev/null)" != "${options[*]}" ]; then
        echo "Configuring the build in $folder" >&2
        cmake --no-warn-unused-cli -S "$KILNMOOR_ROOT" -B "$folder" "${options[@]}" >/dev/null
        echo "${options[*]}" >"$folder/options"
    fi
    local target=()
    [ -n "${BUILD_TARGET:-}" ] && target=(--target "$BUILD_TARGET")
    if ! cmake --build "$folder" -j2 "${target[@]}" >"$folder/build.log" 2>&1; then
        cat "$folder/build.log" >&2
        return 1
    fi
}

ensure_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}" python3

echo "== Unit tests under AddressSanitizer and UndefinedBehaviorSanitizer" >&2
build_variant "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DCMAKE_CXX_FLAGS="$SANITIZE" -DCMAKE_EXE_LINKER_FLAGS="$SANITIZE"
run_ctest "$ASAN_BUILD"

echo "   (sanitizer build and tests: ${SECONDS} s)" >&2

[ "$FUZZ_SECONDS" -gt 0 ] || exit 0
SECONDS=0
echo "== Render fuzzer for ${FUZZ_SECONDS} s" >&2
BUILD_TARGET=kilnmoor_fuzz_render build_variant "$FUZZ_BUILD" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DKILNMOOR_TESTS=OFF -DKILNMOOR_FUZZ=ON
# What the fuzzer learns stays in build-fuzz/corpus for the next run; the
# seeds in tests/fuzz/corpus are only read. A finding is written to build-fuzz/.
mkdir -p "$FUZZ_BUILD/corpus"
"$FUZZ_BUILD/tests/fuzz/kilnmoor_fuzz_render" -max_total_time="$FUZZ_SECONDS" -timeout=10 -max_len=16384 \
    -print_final_stats=1 -artifact_prefix="$FUZZ_BUILD/" \
    "$FUZZ_BUILD/corpus" "$KILNMOOR_ROOT/tests/fuzz/corpus" 2>"$FUZZ_BUILD/fuzz.log" || {
    tail -n 60 "$FUZZ_BUILD/fuzz.log" >&2
    echo "The render fuzzer found a fault; the input is in $FUZZ_BUILD/ (crash-*, leak-*, timeout-*)." >&2
    exit 1
}
grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|^Done ' "$FUZZ_BUILD/fuzz.log" >&2 || true
echo "   (fuzzer build and run: ${SECONDS} s)" >&2
