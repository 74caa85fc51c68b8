#!/usr/bin/env bash
# The robustness checks that follow the normal tests: every test again, the
# desktop program's included, under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan), then every fuzz target for a
# bounded time (build-fuzz, scripts/fuzz.sh). Any finding fails the script.
# KILNMOOR_FUZZ_SECONDS sets each target's fuzzing time (default 30, 0 skips
# the fuzzing).
set -euo pipefail
source "$(dirname "$0")/common.sh"

ASAN_BUILD="$KILNMOOR_ROOT/build-asan"
FUZZ_SECONDS=${KILNMOOR_FUZZ_SECONDS:-30}

# Every finding stops the program, so a test cannot pass over one. gcc's
# "undefined" leaves out out-of-range float-to-integer conversions: named here.
SANITIZE="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer"
# Leaks are findings, except those of the libraries the desktop program runs
# on, which keep some of their allocations until the process ends.
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export LSAN_OPTIONS="suppressions=$KILNMOOR_ROOT/tests/app/leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

ensure_packages "${BUILD_PACKAGES[@]}" python3

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer" >&2
build_variant "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DCMAKE_CXX_FLAGS="$SANITIZE" -DCMAKE_EXE_LINKER_FLAGS="$SANITIZE"
run_ctest "$ASAN_BUILD"
echo "   (sanitizer build and tests: ${SECONDS} s)" >&2

[ "$FUZZ_SECONDS" -gt 0 ] || exit 0
SECONDS=0
echo "== Every fuzz target for ${FUZZ_SECONDS} s" >&2
"$KILNMOOR_ROOT/scripts/fuzz.sh" --check "$FUZZ_SECONDS"
echo "   (fuzzer build and runs: ${SECONDS} s)" >&2
