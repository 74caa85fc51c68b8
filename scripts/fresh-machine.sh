#!/usr/bin/env bash
# The CI run as on a fresh Debian 12 machine, where nothing of Kilnmoor and
# nothing the scripts install was ever there:
#   - a minimal Debian root (mmdebstrap's apt variant, with git and
#     ca-certificates) from this machine's own apt sources, every suite they
#     name, security updates included;
#   - given what it needs to reach the package registries this machine
#     reaches: its trusted certificates (the bundle in /etc/ssl/certs, and
#     the local authorities in /usr/local/share/ca-certificates, which the
#     root's ca-certificates package keeps whenever it rebuilds the bundle),
#     its npm settings (/etc/npmrc), its name server and hosts files;
#   - the checkout's last commit cloned into it under /root, as a user
#     following the README would;
#   - /proc, /sys and /dev (with /dev/pts and /dev/shm) mounted in it, in a
#     mount namespace of the run's own, and `CI=true bash .ci/run` run there
#     as root.
# However the script ends, what is still running in the root is stopped,
# everything is unmounted and the root is removed.
#
#
#   fresh-machine.sh               the CI run
#   fresh-machine.sh 'COMMANDS'    these shell commands instead, in the clone
#                                  (say, a `cmake --install` before the run)
#
# Not part of ./test.sh: it installs everything anew and takes about as long
# as the CI run. Run it, as root, before you stop whenever a change touches
# what the scripts install. KILNMOOR_FRESH_DIR is where the root is made
# (default /var/tmp; it takes some 20 GB). Ends with the run's status.
set -euo pipefail
source "$(dirname "$0")/common.sh"

[ "$(id -u)" -eq 0 ] || { echo "fresh-machine.sh makes a Debian root and mounts into it: run it as root" >&2; exit 1; }
ensure_packages "${FRESH_MACHINE_PACKAGES[@]}"

[ $# -le 1 ] || { echo "usage: $0 ['COMMANDS']" >&2; exit 2; }
commands=${1:-CI=true bash .ci/run}
commit=$(git -C "$KILNMOOR_ROOT" rev-parse HEAD)
if [ -n "$(git -C "$KILNMOOR_ROOT" status --porcelain --untracked-files=no)" ]; then
    echo "The checkout has changes that are not committed: the run tests commit $commit without them" >&2
fi
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -s "$file" ] && sources+=("$file")
done
[ ${#sources[@]} -gt 0 ] || { echo "This machine names no apt sources" >&2; exit 1; }

work=$(mktemp -d "${KILNMOOR_FRESH_DIR:-/var/tmp}/kilnmoor-fresh.XXXXXX")
machine="$work/machine"

# The processes whose root is the given folder: what the run left behind,
# such as the sound server the tests start as a daemon.
processes_in() {
    local root pid
    root=$(stat -Lc %d:%i "$1" 2>/dev/null) || return 0
    for pid in /proc/[0-9]*; do
        [ "$(stat -Lc %d:%i "$pid/root" 2>/dev/null)" = "$root" ] && echo "${pid#/proc/}"
    done
    return 0
}
# Whether anything is mounted at or under the given folder, as this
# namespace sees it.
mounted_under() {
    awk -v dir="$1" '$5 == dir || index($5, dir "/") == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo
}
# The command running now, in the background, so that a signal reaches this
# script at once rather than when the command has ended.
child=
run() {
    "$@" &
    child=$!
    local status=0
    wait "$child" || status=$?
    child=
    return "$status"
}
cleanup() {
    local status=$? pids _
    trap - EXIT
    mapfile -t pids < <(processes_in "$machine")
    if [ ${#pids[@]} -gt 0 ]; then
        kill -TERM "${pids[@]}" 2>/dev/null || true
        for _ in $(seq 50); do
            mapfile -t pids < <(processes_in "$machine")
            [ ${#pids[@]} -eq 0 ] && break
            sleep 0.2
        done
        [ ${#pids[@]} -eq 0 ] || kill -KILL "${pids[@]}" 2>/dev/null || true
    fi
    # The command itself, once what ran in the root has gone, cleans up what
    # it set up: mmdebstrap its own mounts, the run's shell its.
    if [ -n "$child" ]; then
        kill -TERM "$child" 2>/dev/null || true
        wait "$child" 2>/dev/null || true
    fi
    # The mounts belong to the run's namespace and end with it; should one
    # be seen here all the same, nothing is removed, lest it be the
    # machine's own /dev.
    if mounted_under "$work"; then
        echo "Something is still mounted under $work: left as it is" >&2
        [ "$status" -ne 0 ] || status=1
    else
        rm -rf --one-file-system "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

echo "== A Debian $suite root in $machine, from ${sources[*]}" >&2
start=$SECONDS
# In a mount namespace of its own, so that what mmdebstrap mounts in the
# root never shows outside it, however it ends.
run unshare --mount --propagation private -- mmdebstrap --quiet --variant=apt --include=git,ca-certificates \
    --setup-hook='mkdir -p "$1/usr/local/share/ca-certificates" &&
        cp -a /usr/local/share/ca-certificates/. "$1/usr/local/share/ca-certificates/"' \
    "$suite" "$machine" "${sources[@]}"
cp -a /etc/ssl/certs/. "$machine/etc/ssl/certs/"
[ ! -f /etc/npmrc ] || cp /etc/npmrc "$machine/etc/npmrc"
cp -L /etc/resolv.conf /etc/hosts "$machine/etc/"
git clone --quiet --no-checkout "$KILNMOOR_ROOT" "$machine/root/kilnmoor"
git -C "$machine/root/kilnmoor" checkout --quiet --detach "$commit"
echo "   made in $((SECONDS - start)) s; commit $commit in /root/kilnmoor" >&2

echo "== $commands, in the root" >&2
# The environment of a root login on a fresh machine, and this machine's
# proxies, if it has any.
environment=(HOME=/root USER=root LOGNAME=root TERM="${TERM:-dumb}"
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
for name in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY; do
    [ -z "${!name:-}" ] || environment+=("$name=${!name}")
done
start=$SECONDS
status=0
run unshare --mount --propagation private -- /bin/bash -euc '
    machine=$1 commands=$2
    shift 2
    mount -t proc proc "$machine/proc"
    mount --rbind /sys "$machine/sys"
    mount --rbind /dev "$machine/dev"
    status=0
    # Every signal at its default action, as on a login: a command run in
    # the background starts with INT and QUIT ignored, and the signal tests
    # would find them so.
    chroot "$machine" /usr/bin/env --default-signal -i "$@" /bin/bash -c "cd /root/kilnmoor && $commands" ||
        status=$?
    for dir in dev sys proc; do
        umount -R "$machine/$dir" 2>/dev/null || umount -R -l "$machine/$dir"
    done
    exit "$status"
' - "$machine" "$commands" "${environment[@]}" || status=$?
elapsed=$((SECONDS - start))
echo "== On a fresh machine: $commands $([ "$status" -eq 0 ] && echo passed || echo "FAILED ($status)")" \
    "in $((elapsed / 60)) min $((elapsed % 60)) s" >&2
exit "$status"
