#!/usr/bin/env bash
# The Debian packages as a user meets them. Builds them (scripts/build-deb.sh,
# unit tests included), builds them again without the tests in another
# folder, and checks that
#   - the two builds are the same to the byte;
#   - lintian finds no error or warning in the packages and the .changes;
#   - every compiler and linker command of the build had Debian's hardening
#     flags, and every installed program and library passes hardening-check;
#   - apt-get installs all three from dist/ without their recommendations,
#     and what they use then comes from their dependencies: every library
#     each program and plug-in loads, and every file the desktop program maps
#     once its window is up (its Qt plug-ins, its Japanese face);
#   - on this machine's own paths, as a user of each host would use them:
#       kilnmoor-cli renders the bytes of the build tree's kilnmoor-cli;
#       kilnmoor, kilnmoor-cli and the packages give one version;
#       with no setting, lilv lists the thirty LV2 plug-ins, and ffmpeg's lv2
#       and ladspa filters render like the command line;
#       the LADSPA SDK's analyseplugin, given the library's full path, lists
#       its thirty plug-ins, and sox, with LADSPA_PATH=/usr/lib/ladspa,
#       renders like the command line: Debian 12 builds both with no default
#       search path, so by name alone they find no library at all;
#       man finds both manual pages, the desktop entry and the metadata pass
#       their validators and name the icon they install;
#   - apt-get purge removes every file the packages installed.
# Whatever happens, the machine is left as it was found: the packages, and
# exactly those apt installed with them, are purged again. A Kilnmoor
# installed by cmake under /usr/local is left alone (checked); the hosts would
# find its copy first, so then the search-path checks name the system folders.
# Ends with "packages: N passed, M failed" and fails when any check did.
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${DEB_BUILD_PACKAGES[@]}" "${DEB_TEST_PACKAGES[@]}"
build_kilnmoor kilnmoor-cli
cli="$KILNMOOR_BUILD/kilnmoor-cli"
dist="$KILNMOOR_ROOT/dist"
PACKAGES=(kilnmoor kilnmoor-cli kilnmoor-plugins)

work=$(mktemp -d)
apt_quiet() {
    DEBIAN_FRONTEND=noninteractive apt-get "${APT_LOCK_WAIT[@]}" -y -qq "$@" >"$work/apt.log" 2>&1 ||
        { cat "$work/apt.log" >&2; return 1; }
}
# Those of the given packages that dpkg knows, installed or with files left.
present() {
    dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "$@" 2>/dev/null | awk '$1 !~ /^.n/ { print $2 }' || true
}
# Every file and folder under /usr/local, as ls -l would tell them apart; a
# file replaced or rewritten changes its inode or its time. But for the MIME
# cache of each applications folder: dpkg's trigger for a package with a
# desktop entry (update-desktop-database) writes every such cache anew, as
# for any program installed, so that one is compared by its contents, and its
# folder without its time.
usr_local_state() {
    {
        find /usr/local -xdev ! -path '*/applications/mimeinfo.cache' ! \( -type d -name applications \) \
            -printf '%p %y %i %s %T@ %m %U:%G %l\n'
        find /usr/local -xdev -type d -name applications -printf '%p %y %i %m %U:%G\n'
        find /usr/local -xdev -path '*/applications/mimeinfo.cache' -type f -exec sha256sum {} +
    } 2>/dev/null | sort || true
}

# Whatever ends this script puts the machine back: the packages apt installed
# for this test purged again, ours and those that came with them, and no
# other (other work on the machine may install packages meanwhile).
installing=()
restore() {
    local status=$? left
    if [ ${#installing[@]} -gt 0 ]; then
        mapfile -t left < <(present "${installing[@]}")
        if [ ${#left[@]} -gt 0 ]; then
            echo "== Putting the machine back as it was: purging ${left[*]}" >&2
            apt_quiet purge "${left[@]}" || true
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

echo "== Hardening" >&2
# The build log shows every command (dh runs ninja -v): each compile has
# Debian's fortify and stack protector flags, each link RELRO and BIND_NOW.
check "every compile and link of the package build is hardened" awk '
    / -c / && /\/usr\/bin\/c\+\+ / && !(/-D_FORTIFY_SOURCE=2/ && /-fstack-protector-strong/) { print "not hardened: " $0; bad = 1 }
    / -o / && !/ -c / && /\/usr\/bin\/c\+\+ / && !(/-z,relro/ && /-z,now/) { print "not hardened: " $0; bad = 1 }
    /\/usr\/bin\/c\+\+ / { if (/ -c /) compiles++; else if (/ -o /) links++ }
    END { if (compiles == 0 || links == 0) { print "no compile or link command in the log"; bad = 1 } exit bad }' \
    "$dist/build.log"
# hardening-check of Debian 12 also asks for control-flow protection, which
# Debian 12's dpkg-buildflags does not give (no program of Debian 12 has it,
# /usr/bin/ls included): that one is left out. A library whose only calls
# that fortify could guard are memcpy and memset of sizes known only at run
# time has nothing to fortify; the flag itself is checked in the build log
# above.
hardened() {
    local skip=(--nocfprotection) report
    report=$(hardening-check -v "${skip[@]}" "$1" 2>&1 || true)
    grep -q 'Fortify Source functions: no, only unprotected functions found' <<<"$report" && skip+=(--nofortify)
    hardening-check "${skip[@]}" "$1"
}
mkdir "$work/unpacked"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$work/unpacked"; done
while IFS= read -r -d '' file; do
    head -c 4 "$file" | grep -q $'^\x7fELF' || continue
    check "hardening-check ${file#"$work/unpacked"}" hardened "$file"
done < <(find "$work/unpacked" -type f -print0)

echo "== Installing the packages" >&2
usr_local_state >"$work/usr-local-before"
# The files and folders of the packages, and which of them were here before
# (/usr/bin and the like): those stay.
mkdir "$work/contents"
for deb in "${debs[@]}"; do dpkg-deb --contents "$deb"; done | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' |
    sort -u >"$work/contents/all"
while read -r path; do [ -e "$path" ] && echo "$path"; done <"$work/contents/all" >"$work/contents/existing" || true
# What apt will install: ours and the dependencies missing here, all new. An
# upgrade or a removal of a package already here could not be undone.
DEBIAN_FRONTEND=noninteractive apt-get "${APT_LOCK_WAIT[@]}" -s -qq install --no-install-recommends \
    "${debs[@]}" >"$work/plan" 2>&1 || { cat "$work/plan" >&2; exit 1; }
if grep -Eq '^(Remv|Inst [^ ]+ \[)' "$work/plan"; then
    echo "Installing the packages would change packages already on this machine:" >&2
    grep -E '^(Remv|Inst [^ ]+ \[)' "$work/plan" >&2
    exit 1
fi
mapfile -t installing < <(awk '$1 == "Inst" { print $2 }' "$work/plan")
echo "   apt installs ${installing[*]}" >&2
apt_quiet install --no-install-recommends "${debs[@]}"

echo "== What the installed programs use comes with them" >&2
# The packages apt-get brings with a package of ours, without the
# recommendations (but with those of ours, which apt installs by default,
# such as Qt's Japanese texts), and those every Debian system has.
dependencies_of() {
    local recommended
    mapfile -t recommended < <(dpkg-query -W -f='${Recommends}' "$1" | tr ',|' '\n' | awk 'NF { print $1 }')
    mapfile -t recommended < <(present "${recommended[@]}")
    {
        apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks \
            --no-replaces --no-enhances "$1" "${recommended[@]}" | grep -v '^ ' | sed 's/:.*//'
        dpkg-query -W -f='${Essential} ${Package}\n' | awk '$1 == "yes" { print $2 }'
    } | sort -u
}
# The libraries an ELF file loads, as the dynamic loader finds them ("not
# found" ones by name, which no package owns).
libraries_of() {
    ldd "$1" | awk '$2 == "=>" && $3 == "not" { print "not found: " $1; next }
                    $2 == "=>" && $3 ~ /^\// { print $3; next }
                    $1 ~ /^\// { print $1 }'
}
uses_only_dependencies() { # package, file listing the paths it uses
    dependencies_of "$1" >"$work/dependencies"
    "$KILNMOOR_ROOT/tests/deb/outside_dependencies.py" "$work/dependencies" <"$2"
}
for package in "${PACKAGES[@]}"; do
    : >"$work/uses"
    while read -r path; do
        [ -f "$path" ] && [ ! -L "$path" ] && head -c 4 "$path" | grep -q $'^\x7fELF' || continue
        libraries_of "$path" >>"$work/uses"
    done < <(dpkg -L "$package")
    check "the libraries of $package come with it" uses_only_dependencies "$package" "$work/uses"
done
# The desktop program with its window up (a file open, so its preview file
# made), on the offscreen screen: what it has mapped then.
mkdir -p "$work/run/tmp"
XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/run/tmp" QT_QPA_PLATFORM=offscreen \
    /usr/bin/kilnmoor "$KILNMOOR_ROOT/examples/demo.wav" >"$work/run/log" 2>&1 &
program=$!
for _ in $(seq 1 600); do
    compgen -G "$work/run/tmp/~kw*" >/dev/null && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
sleep 2
awk '$6 ~ /^\// { print $6 }' "/proc/$program/maps" >"$work/uses" 2>/dev/null || true
kill -TERM "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
check "the desktop program ran with its window up" grep -q '/usr/lib/.*/qt6/plugins/platforms/' "$work/uses"
check "the desktop program draws its Japanese face from fonts-ipafont-gothic" \
    grep -q '^/usr/share/fonts/.*/ipafont-gothic/' "$work/uses"
check "every file the desktop program maps comes with it" uses_only_dependencies kilnmoor "$work/uses"

echo "== The installed programs, from the system's paths" >&2
# Nothing of the build folder: no search path set by hand. A Kilnmoor that
# cmake installed under /usr/local comes first in every host's search, so
# then the hosts are shown the system folders, where the packages are.
unset LV2_PATH LADSPA_PATH MANPATH
if compgen -G "/usr/local/lib/lv2/kilnmoor.lv2" >/dev/null || compgen -G "/usr/local/lib/ladspa/kilnmoor-*" >/dev/null ||
    compgen -G "/usr/local/share/man/man1/kilnmoor*" >/dev/null; then
    echo "   a Kilnmoor is installed under /usr/local: the hosts look in the system folders only" >&2
    export LV2_PATH=/usr/lib/lv2 LADSPA_PATH=/usr/lib/ladspa MANPATH=/usr/share/man
fi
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
ladspa_library=/usr/lib/ladspa/kilnmoor-ladspa.so
check "analyseplugin $ladspa_library lists thirty plug-ins" \
    test "$(analyseplugin "$ladspa_library" | grep -c '^Plugin Label: "kilnmoor_')" = 30
"$cli" render "$work/clip.wav" "$work/ref.wav" --effect wow --p1 80 --p2 20 --p3 50 --quiet
ffmpeg_wav=(-c:a pcm_s16le -fflags +bitexact -flags:a +bitexact)
rm -f "$work/out.wav"
ffmpeg -nostdin -loglevel error -y -i "$work/clip.wav" -af "lv2=p='urn\:kilnmoor\:wow':c=p1=80|p2=20|p3=50" \
    "${ffmpeg_wav[@]}" "$work/out.wav" || true
check "ffmpeg's lv2 filter renders wow as kilnmoor-cli" cmp "$work/ref.wav" "$work/out.wav"
rm -f "$work/out.wav"
ffmpeg -nostdin -loglevel error -y -i "$work/clip.wav" -af "ladspa=f=kilnmoor-ladspa:p=kilnmoor_wow:c=c0=80|c1=20|c2=50" \
    "${ffmpeg_wav[@]}" "$work/out.wav" || true
check "ffmpeg's ladspa filter renders wow as kilnmoor-cli" cmp "$work/ref.wav" "$work/out.wav"
rm -f "$work/out.wav"
LADSPA_PATH=/usr/lib/ladspa sox -D "$work/clip.wav" "$work/out.wav" ladspa kilnmoor-ladspa kilnmoor_wow 80 20 50 || true
check "sox's ladspa effect, with LADSPA_PATH=/usr/lib/ladspa, renders wow as kilnmoor-cli" \
    cmp "$work/ref.wav" "$work/out.wav"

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

# Then what came with them, which a user would autoremove: all of this test's.
mapfile -t left < <(present "${installing[@]}")
[ ${#left[@]} -eq 0 ] || apt_quiet purge "${left[@]}"
check "every package apt installed for the test is purged" test -z "$(present "${installing[@]}")"
check "/usr/local is as it was" cmp "$work/usr-local-before" <(usr_local_state)

checks_summary packages
