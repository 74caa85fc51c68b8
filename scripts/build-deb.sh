#!/usr/bin/env bash
# Builds the Debian packages kilnmoor, kilnmoor-cli and kilnmoor-plugins with
# dpkg-buildpackage, and puts them (with their debug symbols, .buildinfo and
# .changes) in dist/, or in the folder given with --out.
#
# Installs the build dependencies debian/control names first (as root, on
# Debian 12). The build runs in a copy of the source files in a temporary
# folder, so that nothing is written beside this tree, and it stamps every
# file with the time of the last commit (SOURCE_DATE_EPOCH), so that two
# builds of one commit give the same bytes. DEB_BUILD_OPTIONS=nocheck builds
# without the unit tests.
#
# Usage: scripts/build-deb.sh [--out DIR]
set -euo pipefail
source "$(dirname "$0")/common.sh"

out="$KILNMOOR_ROOT/dist"
while [ $# -gt 0 ]; do
    case $1 in
    --out)
        [ $# -ge 2 ] || { echo "build-deb.sh: --out needs a folder" >&2; exit 2; }
        out=$2
        shift 2
        ;;
    *)
        echo "usage: scripts/build-deb.sh [--out DIR]" >&2
        exit 2
        ;;
    esac
done

# The tools, then what debian/control asks for; without the tests, their
# dependencies are left out.
ensure_packages "${DEB_BUILD_PACKAGES[@]}"
profiles=()
case " ${DEB_BUILD_OPTIONS:-} " in *" nocheck "*) profiles=(-Pnocheck) ;; esac
install_build_dependencies "${profiles[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Some unit tests run the programs as another user (nobody, through strace
# -u), who must be able to reach them in the build folder.
chmod 755 "$work"
version=$(dpkg-parsechangelog -l "$KILNMOOR_ROOT/debian/changelog" -S Version)
source_dir="$work/kilnmoor-$version"
mkdir "$source_dir"

# The files of the source tree as git knows them (edited ones as they are
# now), or, outside a checkout, the tree without its build folders.
if git -C "$KILNMOOR_ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$KILNMOOR_ROOT" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [ -e "$file" ] || [ -L "$file" ] && printf '%s\0' "$file"; done |
        tar --null -T - -cf -) | tar -xf - -C "$source_dir"
    export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$KILNMOOR_ROOT" log -1 --format=%ct)}
else
    tar -C "$KILNMOOR_ROOT" --exclude='./build*' --exclude=./dist --exclude=./out --exclude=./.git -cf - . |
        tar -xf - -C "$source_dir"
fi

echo "Building the packages of kilnmoor $version (log: $out/build.log)" >&2
mkdir -p "$out"
if ! (cd "$source_dir" &&
    dpkg-buildpackage -us -uc -b "-j$(nproc)" "${profiles[@]}") >"$work/build.log" 2>&1; then
    cp "$work/build.log" "$out/build.log"
    tail -n 200 "$work/build.log" >&2
    echo "build-deb.sh: dpkg-buildpackage failed; the whole log is in $out/build.log" >&2
    exit 1
fi

# Only this build's results in the folder: the packages, their debug
# symbols (kilnmoor-dbgsym and the like), the .buildinfo and the .changes.
rm -f "$out"/kilnmoor*_*.deb "$out"/kilnmoor*_*.ddeb "$out"/kilnmoor_*.buildinfo "$out"/kilnmoor_*.changes
shopt -s nullglob
mv "$work"/*.deb "$work"/*.ddeb "$work"/*.buildinfo "$work"/*.changes "$out"/
cp "$work/build.log" "$out/build.log"
ls -1 "$out"/*.deb
