#!/usr/bin/env bash
# The Debian packages as a user meets them. Builds them (scripts/build-deb.sh,
# unit tests included), builds them again without the tests in another
# folder, and checks that
#   - the two builds are the same to the byte;
#   - lintian finds no error or warning in the packages and the .changes;
#   - apt-get installs all three from dist/ with every dependency they need,
#     and on this machine's own paths, with no setting:
#       kilnmoor-cli renders the bytes of the build tree's kilnmoor-cli;
#       kilnmoor, kilnmoor-cli and the packages give one version;
#       lilv lists the thirty LV2 plug-ins, the LADSPA SDK finds the library,
#       and ffmpeg's lv2 filter renders like the command line;
#       man finds both manual pages, the desktop entry and the metadata pass
#       their validators and name the icon they install;
#       every installed program and library passes hardening-check;
#   - apt-get purge removes every file the packages installed.
# Whatever happens, the machine is left as it was found: the packages, and
# whatever apt installed with them, are purged again, and a Kilnmoor installed
# by cmake under /usr/local is left alone (checked).
# Ends with "packages: N passed, M failed" and fails when any check did.
set -euo pipefail
source "$(dirname "$0")/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${DEB_BUILD_PACKAGES[@]}" "${DEB_TEST_PACKAGES[@]}"
build_kilnmoor kilnmoor-cli
cli="$KILNMOOR_BUILD/kilnmoor-cli"
dist="$KILNMOOR_ROOT/dist"
PACKAGES=(kilnmoor kilnmoor-cli kilnmoor-plugins)

work=$(mktemp -d)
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

apt_quiet() {
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -qq "$@" >"$work/apt.log" 2>&1 ||
        { cat "$work/apt.log" >&2; return 1; }
}
installed_packages() {
    dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 ~ /^.i/ { print $2 }' | sort
}
# Every file under /usr/local with its size and checksum.
usr_local_state() {
    find /usr/local -xdev \( -type f -o -type l \) -print0 2>/dev/null | sort -z |
        xargs -0 -r sha256sum 2>/dev/null || true
}

# Whatever ends this script puts the machine back: the three packages purged,
# then every package apt installed along with them.
installed_here=false
restore() {
    local status=$?
    if [ "$installed_here" = true ]; then
        echo "== Putting the machine back as it was" >&2
        apt_quiet purge "${PACKAGES[@]}" || true
        comm -13 "$work/packages-before" <(installed_packages) >"$work/packages-added"
        if [ -s "$work/packages-added" ]; then
            echo "Removing what came with the packages: $(tr '\n' ' ' <"$work/packages-added")" >&2
            mapfile -t added <"$work/packages-added"
            apt_quiet purge "${added[@]}" || true
        fi
    fi
    rm -rf "$work"
    exit "$status"
}
trap restore EXIT
trap 'exit 130' INT TERM HUP

echo "== Building the packages" >&2
start=$SECONDS
"$KILNMOOR_ROOT/scripts/build-deb.sh"
echo "   built with the unit tests in $((SECONDS - start)) s" >&2
mapfile -t debs < <(for p in "${PACKAGES[@]}"; do ls "$dist/${p}_"*.deb; done)
[ ${#debs[@]} -eq 3 ] || { echo "expected three packages in $dist, found: ${debs[*]}" >&2; exit 1; }
version=$(dpkg-parsechangelog -l "$KILNMOOR_ROOT/debian/changelog" -S Version)

echo "== The same packages from a second build in another folder" >&2
start=$SECONDS
DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" "$KILNMOOR_ROOT/scripts/build-deb.sh" --out "$work/again" >/dev/null
echo "   built without the tests in $((SECONDS - start)) s" >&2
shopt -s nullglob
for file in "$dist"/*.deb "$dist"/*.ddeb; do
    check "$(basename "$file") is the same in both builds" cmp "$file" "$work/again/$(basename "$file")"
done

echo "== lintian" >&2
check "lintian: no error or warning" \
    lintian --fail-on error,warning "$dist/kilnmoor_${version}_"*.changes

echo "== Installing the packages" >&2
installed_packages >"$work/packages-before"
usr_local_state >"$work/usr-local-before"
# The folders that were there before the packages came: they stay.
mkdir "$work/contents"
for deb in "${debs[@]}"; do dpkg-deb --contents "$deb"; done | awk '{ print $6 }' | sed 's|^\./|/|' |
    sort -u >"$work/contents/all"
while read -r path; do [ -e "$path" ] && echo "$path"; done <"$work/contents/all" >"$work/contents/existing" || true
installed_here=true
apt_quiet install --no-install-recommends "${debs[@]}"

echo "== The installed programs, from the system's paths" >&2
# Nothing of the build folder: no search path set by hand.
unset LV2_PATH LADSPA_PATH
sox "$KILNMOOR_ROOT/examples/demo.wav" "$work/clip.wav" trim 0.3 1.5
mapfile -t ids < <("$cli" list | awk '{ print $2 }')
for id in "${ids[@]}"; do
    "$cli" render "$work/clip.wav" "$work/ref.wav" --effect "$id" --p1 70 --p2 30 --p3 60 --quiet
    rm -f "$work/out.wav"
    /usr/bin/kilnmoor-cli render "$work/clip.wav" "$work/out.wav" --effect "$id" --p1 70 --p2 30 --p3 60 --quiet || true
    check "installed kilnmoor-cli renders $id as the build tree's" cmp "$work/ref.wav" "$work/out.wav"
done
check "kilnmoor-cli --version is the package's" \
    test "$(/usr/bin/kilnmoor-cli --version)" = "kilnmoor-cli $(dpkg-query -W -f='${Version}' kilnmoor-cli)"
check "kilnmoor --version is the package's" \
    test "$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen /usr/bin/kilnmoor --version)" = \
    "kilnmoor $(dpkg-query -W -f='${Version}' kilnmoor)"
for package in "${PACKAGES[@]}"; do
    check "$package is version $version" test "$(dpkg-query -W -f='${Version}' "$package")" = "$version"
done

expected=$(for id in "${ids[@]}"; do echo "urn:kilnmoor:$id"; echo "urn:kilnmoor:$id:mono"; done | sort)
check "lv2ls lists the thirty plug-ins" test "$(lv2ls | grep '^urn:kilnmoor:' | sort)" = "$expected"
check "analyseplugin finds kilnmoor-ladspa.so with thirty plug-ins" \
    test "$(analyseplugin kilnmoor-ladspa.so | grep -c '^Plugin Label: "kilnmoor_')" = 30
"$cli" render "$work/clip.wav" "$work/ref.wav" --effect wow --p1 80 --p2 20 --p3 50 --quiet
rm -f "$work/out.wav"
ffmpeg -nostdin -loglevel error -y -i "$work/clip.wav" -af "lv2=p='urn\:kilnmoor\:wow':c=p1=80|p2=20|p3=50" \
    -c:a pcm_s16le -fflags +bitexact -flags:a +bitexact "$work/out.wav" || true
check "ffmpeg's lv2 filter renders wow as kilnmoor-cli" cmp "$work/ref.wav" "$work/out.wav"

check "man -w kilnmoor-cli" test "$(man -w kilnmoor-cli)" = /usr/share/man/man1/kilnmoor-cli.1.gz
check "man -w kilnmoor" test "$(man -w kilnmoor)" = /usr/share/man/man1/kilnmoor.1.gz
check "the completion offers the effects" bash -c 'source /usr/share/bash-completion/completions/kilnmoor-cli &&
    COMP_WORDS=(kilnmoor-cli render in.wav out.wav --effect over) COMP_CWORD=5 && _kilnmoor_cli &&
    test "${COMPREPLY[*]}" = overdrive'

app_id=org.kilnmoor.Kilnmoor
desktop=/usr/share/applications/$app_id.desktop
metainfo=/usr/share/metainfo/$app_id.metainfo.xml
check "desktop-file-validate $desktop" sh -c '[ -f "$1" ] && out=$(desktop-file-validate "$1" 2>&1) && [ -z "$out" ] ||
    { echo "$out"; exit 1; }' - "$desktop"
check "appstreamcli validate --no-net $metainfo" appstreamcli validate --no-net "$metainfo"
check "the desktop entry names the icon the package installs" sh -c \
    'grep -qx "Icon=$1" "$2" && [ -f "/usr/share/icons/hicolor/scalable/apps/$1.svg" ]' - "$app_id" "$desktop"
check "the metadata names the desktop entry and the version" sh -c \
    'grep -q "<launchable type=\"desktop-id\">$1.desktop</launchable>" "$2" && grep -q "<release version=\"$3\"" "$2"' \
    - "$app_id" "$metainfo" "$version"

for package in "${PACKAGES[@]}"; do
    while read -r path; do
        [ -f "$path" ] && [ ! -L "$path" ] && head -c 4 "$path" | grep -q $'^\x7fELF' || continue
        check "hardening-check $path" hardening-check "$path"
    done < <(dpkg -L "$package")
done

echo "== Purging the packages" >&2
apt_quiet purge "${PACKAGES[@]}"
check "dpkg knows none of the packages any more" \
    test -z "$(dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' "${PACKAGES[@]}" 2>/dev/null | grep -v '^un')"
left=$(while read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    grep -qxF "$path" "$work/contents/existing" || echo "$path"
done <"$work/contents/all")
check "nothing the packages installed is left" test -z "$left"
[ -z "$left" ] || echo "$left" | sed 's/^/    left: /' >&2
check "/usr/local is as it was" cmp "$work/usr-local-before" <(usr_local_state)

echo "packages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
