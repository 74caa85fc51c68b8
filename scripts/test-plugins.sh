#!/usr/bin/env bash
# The plug-ins in the hosts users run them in. Installs the hosts and the LV2
# schemas, builds kilnmoor-cli and both plug-in libraries, and checks that
#   - the bundle's Turtle files hold to the LV2 schemas (sord_validate);
#   - lilv (lv2ls, lv2info) and the LADSPA SDK (analyseplugin) see all thirty
#     plug-ins of each kind, in the build folder and where cmake --install
#     puts them, each named "Kilnmoor" and the effect, with a latency output
#     where the effect delays the sound;
#   - ffmpeg's lv2 filter, lilv's lv2apply, the SDK's applyplugin and sox's
#     ladspa effect write the bytes kilnmoor-cli writes, for every effect at
#     three settings, stereo and mono;
#   - every LV2 plug-in lists the catalogue's presets of its effect (lv2info),
#     named in English and, on a Japanese desktop, in Japanese; applying
#     each through lilv sets the controls to its levels, and lv2apply at
#     them writes the bytes of kilnmoor-cli render --preset.
# Ends with "plug-ins: N passed, M failed" and fails when any check did.
set -euo pipefail
source "$(dirname "$0")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${PLUGIN_PACKAGES[@]}"
# A build folder configured before the LV2 headers were there has no plug-ins.
if [ -f "$KILNMOOR_BUILD/build.ninja" ] && ! grep -q kilnmoor_lv2 "$KILNMOOR_BUILD/build.ninja"; then
    cmake "$KILNMOOR_BUILD" >/dev/null
fi
build_kilnmoor kilnmoor-cli kilnmoor_lv2 kilnmoor_ladspa kilnmoor_lv2_preset_probe

cli="$KILNMOOR_BUILD/kilnmoor-cli"
bundle="$KILNMOOR_BUILD/lv2/kilnmoor.lv2"
# The hosts see these plug-ins and no others.
export LV2_PATH="$KILNMOOR_BUILD/lv2" LADSPA_PATH="$KILNMOOR_BUILD/ladspa"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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

mapfile -t ids < <("$cli" list | awk '{ print $2 }')
[ ${#ids[@]} -eq 15 ] || { echo "kilnmoor-cli list gave ${#ids[@]} effects" >&2; exit 1; }

echo "== The bundle against the LV2 schemas" >&2
check "sord_validate" sord_validate /usr/lib/lv2/*.lv2/*.ttl "$bundle"/*.ttl

echo "== Every plug-in through lilv and the LADSPA SDK" >&2
expected=$(for id in "${ids[@]}"; do echo "urn:kilnmoor:$id"; echo "urn:kilnmoor:$id:mono"; done | sort)
check "lv2ls lists the thirty plug-ins" test "$(lv2ls | sort)" = "$expected"
# The control symbols of each plug-in, in port order, as lilv reads them.
declare -A controls
for id in "${ids[@]}"; do
    for uri in "urn:kilnmoor:$id" "urn:kilnmoor:$id:mono"; do
        lv2info "$uri" >"$work/info.txt" || true
        audio=$(awk '/Symbol:/ && $2 !~ /^(p[123]|latency)$/ { printf "%s ", $2 }' "$work/info.txt")
        want="in_l in_r out_l out_r "
        [ "$uri" = "urn:kilnmoor:$id" ] || want="in out "
        check "lv2info $uri: audio ports '$audio'" test "$audio" = "$want"
        check "lv2info $uri: named Kilnmoor ..." grep -qE '^[[:space:]]+Name:[[:space:]]+Kilnmoor ' "$work/info.txt"
        controls[$uri]=$(awk '/Symbol:/ && $2 ~ /^p[123]$/ { printf "%s ", $2 }' "$work/info.txt")
    done
    for label in "kilnmoor_$id" "kilnmoor_${id}_mono"; do
        analyseplugin kilnmoor-ladspa.so "$label" >"$work/info.txt" 2>&1 || true
        check "analyseplugin $label" grep -qF "Plugin Label: \"$label\"" "$work/info.txt"
        check "analyseplugin $label: named Kilnmoor ..." grep -qE '^Plugin Name: "Kilnmoor ' "$work/info.txt"
        # The same latency output as the LV2 plug-in, or none.
        lv2_latency=no ladspa_latency=no
        [ "$label" = "kilnmoor_$id" ] && uri="urn:kilnmoor:$id" || uri="urn:kilnmoor:$id:mono"
        lv2info "$uri" | grep -qE 'Has latency:[[:space:]]+yes' && lv2_latency=yes
        grep -qF '"latency" output, control' "$work/info.txt" && ladspa_latency=yes
        check "$label has a latency port as $uri does ($ladspa_latency, $lv2_latency)" \
            test "$ladspa_latency" = "$lv2_latency"
    done
done

prefix="$work/prefix"
cmake --install "$KILNMOOR_BUILD" --prefix "$prefix" >/dev/null
check "lv2ls finds the installed bundle in lib/lv2" test "$(LV2_PATH="$prefix/lib/lv2" lv2ls | sort)" = "$expected"
check "listplugins finds the installed library in lib/ladspa" \
    test "$(LADSPA_PATH="$prefix/lib/ladspa" listplugins | grep -c '/kilnmoor_')" = 30

echo "== The bytes of every effect through ffmpeg, lv2apply, applyplugin and sox" >&2
# Two seconds of the bundled speech sample, stereo and mono, and the same as
# 32-bit floats for lv2apply: its library writes 16-bit files at a scale of
# 32767, so it reads and writes floats, which sox then stores as 16 bits.
sox "$KILNMOOR_ROOT/examples/demo.wav" "$work/stereo.wav" trim 0.5 2
sox "$work/stereo.wav" "$work/mono.wav" remix 1-2
for layout in stereo mono; do
    sox "$work/$layout.wav" -e floating-point -b 32 "$work/$layout-float.wav"
done
settings=("0 100 100" "80 20 50" "35 65 0")
for id in "${ids[@]}"; do
    for setting in "${settings[@]}"; do
        read -r l1 l2 l3 <<<"$setting"
        declare -A level=([p1]=$l1 [p2]=$l2 [p3]=$l3)
        for layout in stereo mono; do
            uri="urn:kilnmoor:$id" label="kilnmoor_$id"
            [ "$layout" = mono ] && uri="$uri:mono" label="${label}_mono"
            in="$work/$layout.wav" ref="$work/ref.wav" out="$work/out.wav"
            # Each control the plug-in has, in port order, at its level.
            values=() ffmpeg_controls="" lv2apply_controls=()
            for symbol in ${controls[$uri]}; do
                values+=("${level[$symbol]}")
                ffmpeg_controls+="${ffmpeg_controls:+|}$symbol=${level[$symbol]}"
                lv2apply_controls+=(-c "$symbol" "${level[$symbol]}")
            done
            what="$id $layout at $setting"
            "$cli" render "$in" "$ref" --effect "$id" --p1 "$l1" --p2 "$l2" --p3 "$l3" --quiet

            rm -f "$out"
            ffmpeg -nostdin -loglevel error -y -i "$in" \
                -af "lv2=p='${uri//:/\\:}'${ffmpeg_controls:+:c=$ffmpeg_controls}" \
                -c:a pcm_s16le -fflags +bitexact -flags:a +bitexact "$out" 2>"$work/host.log" || true
            check "ffmpeg lv2: $what" cmp "$ref" "$out"

            rm -f "$out" "$work/out-float.wav"
            lv2apply -i "$work/$layout-float.wav" -o "$work/out-float.wav" "${lv2apply_controls[@]}" "$uri" \
                >"$work/host.log" 2>&1 && sox -V1 -D "$work/out-float.wav" -e signed-integer -b 16 "$out" || true
            check "lv2apply: $what" cmp "$ref" "$out"

            rm -f "$out"
            applyplugin "$in" "$out" kilnmoor-ladspa.so "$label" "${values[@]}" >"$work/host.log" 2>&1 || true
            check "applyplugin: $what" cmp "$ref" "$out"

            rm -f "$out"
            sox -D "$in" "$out" ladspa kilnmoor-ladspa.so "$label" "${values[@]}" 2>"$work/host.log" || true
            check "sox ladspa: $what" cmp "$ref" "$out"
        done
    done
done

echo "== The presets through lilv" >&2
probe="$KILNMOOR_BUILD/kilnmoor_lv2_preset_probe"
# Each factory preset as kilnmoor-cli lists it: line, English and Japanese
# name, tab-separated.
LC_ALL=C "$cli" presets | sed -nE 's/^  (.*[^ ]) {2,}(.*) \((.*)\)$/\1\t\2\t\3/p' >"$work/presets.tsv"
check "kilnmoor-cli lists the factory presets" test -s "$work/presets.tsv"
for id in "${ids[@]}"; do
    grep -P "^$id( |\t)" "$work/presets.tsv" >"$work/effect-presets.tsv" || true
    for uri in "urn:kilnmoor:$id" "urn:kilnmoor:$id:mono"; do
        layout=stereo
        [ "$uri" = "urn:kilnmoor:$id" ] || layout=mono
        # lv2info's list, in the order it gives, against the catalogue's.
        LC_ALL=C lv2info "$uri" | awk '/^\tPresets:/ { on = 1; next } on && /^\t +/ { sub(/^\t +/, ""); print; next } { on = 0 }' \
            | sort >"$work/listed"
        cut -f2 "$work/effect-presets.tsv" | sort >"$work/expected"
        check "lv2info $uri lists its presets" cmp "$work/expected" "$work/listed"
        LC_ALL=C "$probe" "$uri" >"$work/applied" 2>"$work/probe.log" || true
        LC_ALL=ja_JP.UTF-8 LANG=ja_JP.UTF-8 "$probe" "$uri" 2>/dev/null | cut -d'|' -f1 | sort >"$work/applied-ja"
        cut -f3 "$work/effect-presets.tsv" | sort >"$work/expected-ja"
        check "lilv names the presets of $uri in Japanese" cmp "$work/expected-ja" "$work/applied-ja"
        while IFS=$'\t' read -r line english _; do
            read -r _ levels <<<"$line"
            want="" n=1
            for level in $levels; do
                want+="${want:+ }-c p$n $level"
                n=$((n + 1))
            done
            got=$(grep -F "$english|" "$work/applied" | cut -d'|' -f2 || true)
            check "lilv applies $uri's preset $english as $want" test "$got" = "$want"
            rm -f "$work/out.wav" "$work/out-float.wav"
            # shellcheck disable=SC2086 # the controls are words of lv2apply's
            lv2apply -i "$work/$layout-float.wav" -o "$work/out-float.wav" $got "$uri" >"$work/host.log" 2>&1 \
                && sox -V1 -D "$work/out-float.wav" -e signed-integer -b 16 "$work/out.wav" || true
            "$cli" render "$work/$layout.wav" "$work/ref.wav" --preset "$english" --quiet
            check "lv2apply at $uri's preset $english gives render --preset's bytes" cmp "$work/ref.wav" "$work/out.wav"
        done <"$work/effect-presets.tsv"
    done
done

echo "plug-ins: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
