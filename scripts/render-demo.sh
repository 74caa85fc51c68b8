#!/usr/bin/env bash
# Renders a sample through every effect at its default slider positions.
# Usage: render-demo.sh KILNMOOR_CLI SAMPLE.wav OUT_FOLDER
set -euo pipefail
cli=$1 sample=$2 out=$3
mkdir -p "$out"
count=0
while read -r position id _; do
    "$cli" render "$sample" "$out/$position-$id.wav" --effect "$id" --quiet
    count=$((count + 1))
done < <("$cli" list)
echo "$count renders of $(basename "$sample") are in $out:"
ls "$out"
