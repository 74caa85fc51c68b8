#!/usr/bin/env bash
# The plug-ins in the editors musicians use: Ardour and Audacity, Debian's
# own, run without a screen (Ardour headless, Audacity on Xvfb). Builds
# kilnmoor-cli and both plug-in libraries and checks that
#   - Ardour loads all sixty plug-ins with the names, audio ports, controls
#     (names, ranges, defaults) and latency the catalogue gives them;
#   - Ardour's bounces through LV2 and LADSPA plug-ins, stereo and mono, are
#     kilnmoor-cli's samples once the latency it compensates is allowed for;
#   - Ardour loads every preset of every LV2 plug-in by its name, with the
#     levels kilnmoor-cli lists, and its bounces at a preset are
#     kilnmoor-cli render --preset's samples;
#   - Audacity's Effect menu holds all sixty, and an LV2 and a LADSPA effect
#     applied through mod-script-pipe, with dither off, give kilnmoor-cli's
#     samples.
# The bounces are of effects that hold nothing through silence: a host plays
# silence into a plug-in before the first sample of a take (Ardour's export
# pre-roll), which the others would carry into the sound.
# The hosts sometimes crash or hang on their own (Ardour's exporter,
# Audacity's plug-in scan): a crash or a hang is tried again, up to three
# times, and said so; a wrong result never is. Ends with "editors: N passed,
# M failed".
set -euo pipefail
source "$(dirname "$0")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${PLUGIN_PACKAGES[@]}" "${DAW_PACKAGES[@]}"
# A build folder configured before the LV2 headers were there has no plug-ins.
if [ -f "$KILNMOOR_BUILD/build.ninja" ] && ! grep -q kilnmoor_lv2 "$KILNMOOR_BUILD/build.ninja"; then
    cmake "$KILNMOOR_BUILD" >/dev/null
fi
build_kilnmoor kilnmoor-cli kilnmoor_lv2 kilnmoor_ladspa

cli="$KILNMOOR_BUILD/kilnmoor-cli"
daws="$KILNMOOR_ROOT/tests/daws"
work=$(mktemp -d)
# The hosts keep their settings, caches and plug-in lists in a home of this
# run's own, and see these plug-ins and no others of ours.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
    XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/empty"
chmod 700 "$XDG_RUNTIME_DIR"
export LV2_PATH="$KILNMOOR_BUILD/lv2" LADSPA_PATH="$KILNMOOR_BUILD/ladspa"
export LC_ALL=C.UTF-8

pids=()
pipes_before=$(ls /tmp/audacity_script_pipe.*."$(id -u)" 2>/dev/null || true)
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    # mod-script-pipe leaves its FIFOs in /tmp.
    [ -n "$pipes_before" ] || rm -f /tmp/audacity_script_pipe.*."$(id -u)"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() {
    failed=$((failed + 1))
    echo "FAILED: $*" >&2
}
check() { # description, command...
    local what=$1
    shift
    if "$@" >"$work/check.log" 2>&1; then pass; else fail "$what"; sed 's/^/    /' "$work/check.log" >&2; fi
}

# Runs a host command, again after a crash of the host (a signal, or glibc's
# report of a broken heap) or a hang (past its time limit), at most three
# times in all. Any other failure is the command's own and stands.
run_host() { # description, command...
    local what=$1 attempt status
    shift
    for attempt in 1 2 3; do
        status=0
        "$@" >"$work/host.log" 2>&1 || status=$?
        [ "$status" -eq 0 ] && return 0
        if [ "$status" -ge 124 ] || grep -qE 'double free|free\(\): |corrupted|Segmentation fault' "$work/host.log"; then
            echo "$what: the host crashed or hung (status $status); trying again ($attempt of 3 tries)" >&2
            continue
        fi
        sed 's/^/    /' "$work/host.log" >&2
        return "$status"
    done
    sed 's/^/    /' "$work/host.log" >&2
    return 1
}

# Ardour's tools, each with a time limit: its exporter has been seen to stop
# for good in the middle of a bounce that takes seconds, with nothing on its
# CPU. A hang ends like a crash (status 124, or 137 once killed).
ardour=(timeout -k 10 180)

# A second and a half of the bundled speech at 44.1 kHz, stereo and mono.
sox "$KILNMOOR_ROOT/examples/demo.wav" -r 44100 "$work/stereo.wav" trim 0.5 1.5
sox "$work/stereo.wav" "$work/mono.wav" remix 1-2

# Each effect as kilnmoor-cli lists it in English: position, id, name and
# the labels of the sliders it reads; each plug-in's latency, from the
# catalogue's delays.
mapfile -t effects < <(LC_ALL=C "$cli" list | sed -E 's/ {2,}/\t/g')
declare -A delay_stereo=([overdrive]=255 [compressor]=255 [lowpass]=316 [deesser]=2499)
declare -A delay_mono=([overdrive]=255 [compressor]=255 [lowpass]=316 [deesser]=4999)

echo "== Ardour: every plug-in as Ardour loads it" >&2
for line in "${effects[@]}"; do
    IFS=$'\t' read -r position id name labels <<<"$line"
    controls=""
    if [ "$labels" != "-" ]; then
        n=0
        while IFS= read -r label; do
            default=100
            [ "$n" -eq 0 ] && default=0
            controls+="${controls:+,}$label=0..100:$default:integer"
            n=$((n + 1))
        done < <(echo "$labels" | sed 's| / |\n|g')
    fi
    ladspa_id=$((4934656 + 2 * position))
    echo "LADSPA|$ladspa_id|Kilnmoor $name|2|2|$controls|${delay_stereo[$id]:-0}"
    echo "LADSPA|$((ladspa_id + 1))|Kilnmoor $name (mono)|1|1|$controls|${delay_mono[$id]:-0}"
    echo "LV2|urn:kilnmoor:$id|Kilnmoor $name|2|2|$controls|${delay_stereo[$id]:-0}"
    echo "LV2|urn:kilnmoor:$id:mono|Kilnmoor $name (mono)|1|1|$controls|${delay_mono[$id]:-0}"
done | sort >"$work/plugins-expected"
run_host "ardour7-lua" "${ardour[@]}" env SESSION_DIR="$work/describe" SESSION_NAME=describe \
    ardour7-lua "$daws/ardour-plugins.lua" || true
sed -n 's/^plugin|//p' "$work/host.log" | sort >"$work/plugins-ardour"
check "Ardour sees sixty Kilnmoor plug-ins" test "$(wc -l <"$work/plugins-ardour")" -eq 60
while IFS= read -r expected; do
    key=$(echo "$expected" | cut -d'|' -f1-2)
    got=$(grep -F "$key|" "$work/plugins-ardour" || true)
    check "Ardour loads $key as described" test "$got" = "$expected"
    [ "$got" = "$expected" ] || printf '    got:      %s\n    expected: %s\n' "$got" "$expected" >&2
done <"$work/plugins-expected"

echo "== Ardour: bounces" >&2
# Bounces the take through one plug-in, at its controls' levels or at one of
# its presets loaded by name, and checks the bounce against kilnmoor-cli's
# render of the same effect and levels (or --preset).
bounce=0
bounce() { # type plugin channels effect levels preset
    local type=$1 plugin=$2 channels=$3 id=$4 levels=$5 preset=$6 layout=stereo l1 l2 l3 latency session what
    read -r l1 l2 l3 <<<"$levels"
    [ "$channels" = 1 ] && layout=mono
    what="$type $plugin $layout at ${preset:-${levels:-its only setting}}"
    bounce=$((bounce + 1))
    session="$work/bounce$bounce"
    # A session of the take's rate with a master bus of its channels, the
    # plug-in on a track, the take laid on it; opened once before the export,
    # which otherwise finds the new take not yet read and writes nothing.
    run_host "ardour7-new_session" "${ardour[@]}" ardour7-new_session -s 44100 -m "$channels" "$session" take &&
        run_host "ardour7-lua" "${ardour[@]}" env SESSION_DIR="$session" SESSION_NAME=take PLUGIN_TYPE="$type" PLUGIN_ID="$plugin" \
            CHANNELS="$channels" LEVELS="$levels" PRESET="$preset" ardour7-lua "$daws/ardour-bounce-setup.lua" &&
        python3 "$daws/ardour_take.py" "$session" take "$work/$layout.wav" &&
        run_host "ardour7-lua" "${ardour[@]}" env SESSION_DIR="$session" SESSION_NAME=take ardour7-lua "$daws/ardour-open.lua" &&
        run_host "ardour7-export" "${ardour[@]}" ardour7-export -b float -o "$work/ardour.wav" "$session" take &&
        sox -V1 -D "$work/ardour.wav" -e signed-integer -b 16 "$work/ardour16.wav" ||
        { fail "Ardour bounces $what"; return; }
    # Ardour reads the take ahead by the latency it compensates, so the
    # bounce is the plug-in's output from that many frames on, with as much
    # silence after the take as the plug-in held back.
    latency=${delay_stereo[$id]:-0}
    [ "$channels" = 1 ] && latency=${delay_mono[$id]:-0}
    sox "$work/$layout.wav" "$work/padded.wav" pad 0 "${latency}s"
    if [ -n "$preset" ]; then
        "$cli" render "$work/padded.wav" "$work/reference.wav" --preset "$preset" --quiet
    else
        "$cli" render "$work/padded.wav" "$work/reference.wav" --effect "$id" \
            ${l1:+--p1 "$l1"} ${l2:+--p2 "$l2"} ${l3:+--p3 "$l3"} --quiet
    fi
    check "Ardour bounces $what as kilnmoor-cli renders it (latency $latency)" \
        python3 "$daws/same_samples.py" "$work/ardour16.wav" "$work/reference.wav" --skip "$latency"
}
# TYPE ID CHANNELS EFFECT LEVELS (the effect's controls in port order)
bounces=(
    "LV2 urn:kilnmoor:wavefold 2 wavefold 80 30"
    "LADSPA 4934668 2 lowpass"
    "LV2 urn:kilnmoor:lowpass:mono 1 lowpass"
    "LADSPA 4934677 1 exciter 70 40"
    "LV2 urn:kilnmoor:fm 2 fm 60 20"
)
for entry in "${bounces[@]}"; do
    read -r type plugin channels id levels <<<"$entry"
    bounce "$type" "$plugin" "$channels" "$id" "$levels" ""
done

echo "== Ardour: presets" >&2
# Every preset of every LV2 plug-in, loaded by its name, against
# kilnmoor-cli's list: the plug-in, the name and the levels of its controls.
LC_ALL=C "$cli" presets | sed -nE 's/^  (.*[^ ]) {2,}(.*) \((.*)\)$/\1\t\2/p' >"$work/presets.tsv"
while IFS=$'\t' read -r line english; do
    read -r id levels <<<"$line"
    echo "urn:kilnmoor:$id|$english|$levels"
    echo "urn:kilnmoor:$id:mono|$english|$levels"
done <"$work/presets.tsv" | sort >"$work/presets-expected"
run_host "ardour7-lua" "${ardour[@]}" env SESSION_DIR="$work/presets" SESSION_NAME=presets \
    ardour7-lua "$daws/ardour-presets.lua" || true
sed -n 's/^preset|//p' "$work/host.log" | sort >"$work/presets-ardour"
check "Ardour loads each LV2 plug-in's presets by name, at their levels" \
    diff "$work/presets-expected" "$work/presets-ardour"
# A preset of each effect whose bounce is the command line's (those that
# hold nothing through the silence before a take), stereo and mono in turn.
n=0
for id in fm wavefold fuzz exciter bandpass; do
    english=$(awk -F'\t' -v id="$id" 'split($1, w, " ") && w[1] == id { print $2 }' "$work/presets.tsv" | sed -n "$((n % 3 + 1))p")
    if [ $((n % 2)) -eq 0 ]; then
        bounce LV2 "urn:kilnmoor:$id" 2 "$id" "" "$english"
    else
        bounce LV2 "urn:kilnmoor:$id:mono" 1 "$id" "" "$english"
    fi
    n=$((n + 1))
done

echo "== Audacity" >&2
display=""
start_xvfb() {
    local fifo="$work/xvfb-display"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    read -r -t 30 display <"$fifo" || { echo "Xvfb did not start" >&2; return 1; }
    display=":$display"
}
start_xvfb

# Starts Audacity on the virtual screen with the home and plug-in paths given,
# dither off, scripting on, and the splash screen off; waits for its pipe.
audacity_pid=""
start_audacity() { # home lv2-path ladspa-path
    local home=$1
    mkdir -p "$home/.config/audacity" "$home/tmp"
    [ -f "$home/.config/audacity/audacity.cfg" ] || cat >"$home/.config/audacity/audacity.cfg" <<EOF
PrefsVersion=1.1.1r1
[GUI]
ShowSplashScreen=0
[Version]
Major=3
Minor=2
Micro=4
[Directories]
TempDir=$home/tmp
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=/usr/lib/audacity/modules/mod-script-pipe.so
[ModuleDateTime]
mod-script-pipe=$(date -d "@$(stat -c %Y /usr/lib/audacity/modules/mod-script-pipe.so)" +%Y-%m-%dT%H:%M:%S)
[Quality]
DitherAlgorithmChoice=None
HQDitherAlgorithmChoice=None
EOF
    rm -f /tmp/audacity_script_pipe.*."$(id -u)"
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
        DISPLAY=$display LV2_PATH=$2 LADSPA_PATH=$3 audacity >"$home/audacity.log" 2>&1 &
    audacity_pid=$!
    pids+=("$audacity_pid")
    local i
    for i in $(seq 120); do
        if [ -p "/tmp/audacity_script_pipe.to.$(id -u)" ]; then
            # The pipe comes before the window is ready for commands.
            sleep 3
            return 0
        fi
        kill -0 "$audacity_pid" 2>/dev/null || { echo "Audacity ended at start" >&2; return 125; }
        sleep 0.5
    done
    echo "Audacity opened no pipe in 60 s" >&2
    stop_audacity
    return 125
}
stop_audacity() {
    local i
    kill "$audacity_pid" 2>/dev/null || true
    for i in $(seq 20); do
        kill -0 "$audacity_pid" 2>/dev/null || break
        sleep 0.5
    done
    kill -9 "$audacity_pid" 2>/dev/null || true
    wait "$audacity_pid" 2>/dev/null || true
}

# Starts Audacity, sends it the commands through mod-script-pipe, writes its
# answers to a file and closes it. An Audacity that does not answer has hung,
# which is a host's failure as a crash is: status 125.
in_audacity() { # home lv2-path ladspa-path answers command...
    local answers=$4 status=0
    start_audacity "$1" "$2" "$3" || return $?
    shift 4
    python3 "$daws/audacity_pipe.py" 120 "$@" >"$answers" || status=125
    stop_audacity
    return "$status"
}

# A first start finds the plug-ins (a child process of Audacity scans them);
# a second one, asked for its commands, loads each and writes its settings.
# A scan whose child died leaves plug-ins out: that is a host crash.
# Only the build's plug-ins count, and any other Kilnmoor Audacity finds
# (an installed one, in the folders it always searches) is turned off.
register_plugins() { # home lv2-path ladspa-path expected-count
    local registry="$1/.config/audacity/pluginregistry.cfg" i found=0
    rm -rf "$1"
    start_audacity "$1" "$2" "$3" || return $?
    for i in $(seq 60); do
        found=$(grep -cE "^Path=(urn:kilnmoor:|$3/kilnmoor-ladspa\.so;)" "$registry" 2>/dev/null || true)
        [ "${found:-0}" -ge "$4" ] && break
        sleep 1
    done
    stop_audacity
    if [ "${found:-0}" -lt "$4" ]; then
        echo "Audacity registered ${found:-0} of $4 plug-ins in 60 s" >&2
        return 125
    fi
    python3 "$daws/audacity_only_ours.py" "$registry" "$3"
    in_audacity "$1" "$2" "$3" /dev/null "GetInfo: Type=Commands Format=Brief"
}

# The commands that apply an effect to a whole take and export the result.
apply_commands() { # effect-command take output channels
    printf '%s\n' "Import2: Filename=$2" "SelectAll:" "$1:" "Export2: Filename=$3 NumChannels=$4" "RemoveTracks:"
}

# Both kinds at once: the Effect menu, and a LADSPA effect (Audacity's script
# command runs the LADSPA one of two plug-ins with one name; its settings
# differ from the LV2 one's, so the result tells which ran).
both="$work/audacity-both"
if run_host "Audacity's plug-in scan" register_plugins "$both" "$LV2_PATH" "$LADSPA_PATH" 60; then
    python3 "$daws/audacity_settings.py" "$both/.config/audacity/pluginsettings.cfg" \
        "Effect_LADSPA_Kilnmoor_Kilnmoor Chorus" Depth=65 Speed=30
    "$cli" render "$work/stereo.wav" "$work/reference.wav" --effect chorus --p1 65 --p2 30 --quiet
    mapfile -t commands < <(apply_commands KilnmoorChorus "$work/stereo.wav" "$work/audacity.wav" 2)
    rm -f "$work/audacity.wav"
    run_host "Audacity" in_audacity "$both" "$LV2_PATH" "$LADSPA_PATH" "$work/answers.txt" \
        "GetInfo: Type=Menus Format=Brief" "${commands[@]}" || true
    for line in "${effects[@]}"; do
        IFS=$'\t' read -r _ _ name _ <<<"$line"
        for suffix in "" " (mono)"; do
            check "Audacity's Effect menu has the LV2 Kilnmoor $name$suffix" \
                grep -qF "\"Effect_LV2_Kilnmoor_Kilnmoor $name${suffix}_urn:kilnmoor:" "$work/answers.txt"
            check "Audacity's Effect menu has the LADSPA Kilnmoor $name$suffix" \
                grep -qF "\"Effect_LADSPA_Kilnmoor_Kilnmoor $name${suffix}_$LADSPA_PATH/kilnmoor-ladspa.so;" \
                "$work/answers.txt"
        done
    done
    check "Audacity applies the LADSPA Kilnmoor Chorus as kilnmoor-cli renders it" \
        python3 "$daws/same_samples.py" "$work/audacity.wav" "$work/reference.wav"
else
    fail "Audacity registers the sixty plug-ins"
fi

# The LV2 plug-ins alone, for an LV2 effect through the script command.
lv2="$work/audacity-lv2"
if run_host "Audacity's plug-in scan" register_plugins "$lv2" "$LV2_PATH" "$work/empty" 30; then
    python3 "$daws/audacity_settings.py" "$lv2/.config/audacity/pluginsettings.cfg" \
        "Effect_LV2_Kilnmoor_Kilnmoor WOW (mono)" Sense=80 Bias=20 Peak=50
    "$cli" render "$work/mono.wav" "$work/reference.wav" --effect wow --p1 80 --p2 20 --p3 50 --quiet
    mapfile -t commands < <(apply_commands "KilnmoorWOW(mono)" "$work/mono.wav" "$work/audacity.wav" 1)
    rm -f "$work/audacity.wav"
    run_host "Audacity" in_audacity "$lv2" "$LV2_PATH" "$work/empty" "$work/answers.txt" "${commands[@]}" || true
    check "Audacity applies the LV2 Kilnmoor WOW (mono) as kilnmoor-cli renders it" \
        python3 "$daws/same_samples.py" "$work/audacity.wav" "$work/reference.wav"
else
    fail "Audacity registers the thirty LV2 plug-ins"
fi

echo "editors: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
