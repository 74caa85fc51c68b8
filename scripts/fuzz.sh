#!/usr/bin/env bash
# The fuzz targets of tests/fuzz/, built with clang's libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/.
#
#   scripts/fuzz.sh --list             the targets, one a line
#   scripts/fuzz.sh TARGET SECONDS     runs TARGET that long from its corpus, then
#                                      merges the inputs that reached new code into
#                                      tests/fuzz/corpus/TARGET
#   scripts/fuzz.sh --check SECONDS    runs every target that long from its corpus,
#                                      which it leaves as it is (the CI run)
#   scripts/fuzz.sh --replay TARGET FILE...   runs TARGET over these inputs once
#
# A finding (a crash, a broken check, a leak, a hang, memory without bound)
# ends the script with status 1 after printing the input in base64 and the
# command that replays it; the input stays in build-fuzz/findings/TARGET/.
# Once mended, the input goes into tests/fuzz/corpus/TARGET/ as a regression
# case, where every test build replays it. What the fuzzer learns stays in
# build-fuzz/corpus/TARGET/ for the next run.
set -euo pipefail
source "$(dirname "$0")/common.sh"

FUZZ_BUILD="$KILNMOOR_ROOT/build-fuzz"
FUZZ_SOURCES="$KILNMOOR_ROOT/tests/fuzz"

usage() {
    sed -n '5,11s/^# \{0,1\}//p' "$0" >&2
    exit 2
}

# The targets as tests/fuzz/CMakeLists.txt declares them.
fuzz_targets() {
    sed -n 's/^ *kilnmoor_fuzz_target(\([a-z]*\).*/\1/p' "$FUZZ_SOURCES/CMakeLists.txt"
}

build_targets() {
    ensure_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
    local targets=() name
    for name in "$@"; do targets+=("kilnmoor_fuzz_$name"); done
    # One build folder for every target; the engine is compiled once.
    BUILD_TARGETS="${targets[*]}" build_variant "$FUZZ_BUILD" -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
        -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DKILNMOOR_APP=OFF -DKILNMOOR_TESTS=OFF -DKILNMOOR_FUZZ=ON
}

# Every finding stops the run; leaks are findings too, all of them.
export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=

# Runs target $1 for $2 seconds from its seeds and what earlier runs learnt.
# Prints a line of figures; on a finding prints it and returns 1.
run_target() {
    local name=$1 seconds=$2
    local binary="$FUZZ_BUILD/tests/fuzz/kilnmoor_fuzz_$name"
    local learnt="$FUZZ_BUILD/corpus/$name" findings="$FUZZ_BUILD/findings/$name" log="$FUZZ_BUILD/fuzz-$name.log"
    local options=(-max_total_time="$seconds" -timeout=30 -print_final_stats=1 -artifact_prefix="$findings/")
    [ -f "$FUZZ_SOURCES/$name.dict" ] && options+=(-dict="$FUZZ_SOURCES/$name.dict")
    # Further libFuzzer flags of the target, one a line.
    [ -f "$FUZZ_SOURCES/$name.options" ] && mapfile -t -O "${#options[@]}" options < <(grep -v '^#' "$FUZZ_SOURCES/$name.options")
    mkdir -p "$learnt"
    rm -rf "$findings"
    mkdir -p "$findings"
    local status=0
    "$binary" "${options[@]}" "$learnt" "$FUZZ_SOURCES/corpus/$name" 2>"$log" || status=$?
    local done
    done=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true)
    echo "   $name: ${done:-no DONE line} ($(sed -n 's/^stat::number_of_executed_units: *//p' "$log") inputs," \
        "$(sed -n 's/^stat::peak_rss_mb: *//p' "$log") MB)" >&2
    local finding found=0
    for finding in "$findings"/*; do
        [ -f "$finding" ] || continue
        case "$(basename "$finding")" in slow-unit-*) continue ;; esac
        found=1
    done
    if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
        tail -n 80 "$log" >&2
        for finding in "$findings"/*; do
            [ -f "$finding" ] || continue
            echo "== Finding of the $name fuzzer: $finding ($(stat -c %s "$finding") bytes), in base64:" >&2
            base64 -w 100 "$finding" >&2
            echo "== To replay it, save the lines above as input.b64 and run:" >&2
            echo "   base64 -d input.b64 >input && scripts/fuzz.sh --replay $name input" >&2
        done
        return 1
    fi
}

[ $# -ge 1 ] || usage
case "$1" in
--list)
    fuzz_targets
    ;;
--check)
    [ $# -eq 2 ] || usage
    mapfile -t targets < <(fuzz_targets)
    build_targets "${targets[@]}"
    failed=0
    for name in "${targets[@]}"; do
        # A target whose library headers are missing was not configured.
        [ -x "$FUZZ_BUILD/tests/fuzz/kilnmoor_fuzz_$name" ] || { echo "   $name: not built" >&2; failed=1; continue; }
        run_target "$name" "$2" || failed=1
    done
    exit "$failed"
    ;;
--replay)
    [ $# -ge 3 ] || usage
    fuzz_targets | grep -qx "$2" || usage
    build_targets "$2"
    "$FUZZ_BUILD/tests/fuzz/kilnmoor_fuzz_$2" "${@:3}"
    ;;
-*)
    usage
    ;;
*)
    [ $# -eq 2 ] || usage
    name=$1
    fuzz_targets | grep -qx "$name" || { echo "No fuzz target '$name'; there are: $(fuzz_targets | tr '\n' ' ')" >&2; exit 2; }
    build_targets "$name"
    run_target "$name" "$2"
    # Only what reaches code the seeds do not reach joins them: edges, not
    # the counts of their passes, so that the corpus stays small enough for
    # every test build and CI run to replay.
    before=$(find "$FUZZ_SOURCES/corpus/$name" -type f | wc -l)
    "$FUZZ_BUILD/tests/fuzz/kilnmoor_fuzz_$name" -merge=1 -use_counters=0 \
        "$FUZZ_SOURCES/corpus/$name" "$FUZZ_BUILD/corpus/$name" \
        2>"$FUZZ_BUILD/merge-$name.log" || { tail -n 40 "$FUZZ_BUILD/merge-$name.log" >&2; exit 1; }
    after=$(find "$FUZZ_SOURCES/corpus/$name" -type f | wc -l)
    echo "   $name: $((after - before)) new inputs in tests/fuzz/corpus/$name" >&2
    ;;
esac
