#!/usr/bin/env bash
# What each factory preset does, as a Markdown table for the README: on the
# bundled speech sample (examples/demo.wav) and on a plucked string phrase
# that sox makes (A2 E3 A3 C4), the change of the RMS level, of the crest
# factor (peak over RMS: lower is denser, as distortion and compression
# make it) and of the share above 2 kHz (brightness), each in dB against
# the source; and on the speech with white noise under it at -48 dBFS, the
# change of its quietest stretches (sox's RMS trough), which a gate or a
# noise cut lowers. Needs sox and a built kilnmoor-cli.
#
# Usage: scripts/preset-table.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/common.sh"
ensure_packages "${BUILD_PACKAGES[@]}" sox
build_kilnmoor kilnmoor-cli
cli="$KILNMOOR_BUILD/kilnmoor-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

speech="$root/examples/demo.wav"
pluck="$work/pluck.wav"
notes=()
for note in A2 E3 A3 C4; do
    sox -n -r 44100 -b 16 -c 2 "$work/$note.wav" synth 0.6 pluck "$note" fade 0 0.6 0.1
    notes+=("$work/$note.wav")
done
sox "${notes[@]}" "$pluck" gain -n -6
noisy="$work/noisy.wav"
sox -n -r 22050 -c 2 -b 16 "$work/noise.wav" synth "$(soxi -D "$speech")" whitenoise gain -48
sox -m -v 1 "$speech" -v 1 "$work/noise.wav" "$noisy"

# "RMS crest bright" of a file, in dB: the RMS level, peak less RMS, and
# the RMS above 2 kHz less the whole RMS.
measure() {
    local rms peak high
    read -r rms peak < <(sox "$1" -n stats 2>&1 | awk '/^RMS lev dB/ { r = $4 } /^Pk lev dB/ { p = $4 } END { print r, p }')
    high=$(sox "$1" -n sinc 2000 stats 2>&1 | awk '/^RMS lev dB/ { print $4 }')
    awk -v r="$rms" -v p="$peak" -v h="$high" 'BEGIN { printf "%.2f %.2f %.2f\n", r, p - r, h - r }'
}
read -r speech_rms speech_crest speech_bright < <(measure "$speech")
read -r pluck_rms pluck_crest pluck_bright < <(measure "$pluck")
floor() {
    sox "$1" -n stats 2>&1 | awk '/^RMS Tr dB/ { print $4 }'
}
noisy_floor=$(floor "$noisy")

# The change against the source, as "+1.2".
change() {
    awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d > -0.05 && d < 0.05) d = 0; printf "%+.1f", d }'
}

echo "| Preset | Line | Voice: level / crest / bright (dB) | Pluck: level / crest / bright (dB) | Noisy voice: floor (dB) |"
echo "|---|---|---:|---:|---:|"
LC_ALL=C "$cli" presets | sed -nE 's/^  (.*[^ ]) {2,}(.*) \((.*)\)$/\1\t\2\t\3/p' |
    while IFS=$'\t' read -r line english japanese; do
        "$cli" render "$speech" "$work/voice.wav" --preset "$line" --quiet
        "$cli" render "$pluck" "$work/plucked.wav" --preset "$line" --quiet
        read -r rms crest bright < <(measure "$work/voice.wav")
        voice="$(change "$rms" "$speech_rms") / $(change "$crest" "$speech_crest") / $(change "$bright" "$speech_bright")"
        read -r rms crest bright < <(measure "$work/plucked.wav")
        plucked="$(change "$rms" "$pluck_rms") / $(change "$crest" "$pluck_crest") / $(change "$bright" "$pluck_bright")"
        "$cli" render "$noisy" "$work/denoised.wav" --preset "$line" --quiet
        printf '| %s (%s) | `%s` | %s | %s | %s |\n' "$japanese" "$english" "$line" "$voice" "$plucked" \
            "$(change "$(floor "$work/denoised.wav")" "$noisy_floor")"
    done
