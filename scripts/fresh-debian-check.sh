#!/usr/bin/env bash
# Runs one of the README's commands the way a new user would, on a truly fresh Debian 12: a
# minimal root made by debootstrap (only git, ca-certificates and sudo added), a new user with
# sudo rights, a clone of this repository's committed HEAD, then the command.
#
#   scripts/fresh-debian-check.sh [COMMAND]     default COMMAND: scripts/run.sh
#
# Needs root (or sudo). The pristine root is kept in the cache folder
# (${TALVO_CACHE_DIR:-~/.cache/talvo}/fresh-debian/base) and only refreshed by later runs; every
# check works on a new copy of it, so nothing one check installs is seen by the next. Mounts
# are always taken down again, whichever way the check ends. The log of the command is kept in
# .../fresh-debian/last.log; on failure its last lines are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$PWD"
command="${1:-scripts/run.sh}"
[ $# -le 1 ] || { echo "usage: scripts/fresh-debian-check.sh [COMMAND]" >&2; exit 2; }

source scripts/setup.sh

log() { printf '[fresh-debian] %s\n' "$*" >&2; }
fail() { log "FAILED: $*"; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || fail "needs root (or sudo) for debootstrap, chroot and mount"
    exec sudo --preserve-env=TALVO_CACHE_DIR "$0" "$@"
fi

cache="${TALVO_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/talvo}/fresh-debian"
base="$cache/base"
root="$cache/root"
logfile="$cache/last.log"
suite=bookworm
mkdir -p "$cache"

# --- Mounts: whatever is mounted is recorded and taken down on every exit path. ---------------
# Every mount is private: on a host whose mounts propagate (systemd makes them shared), a mount
# made under the root would otherwise also appear in the host's own tree (the devpts and tmpfs
# under the root's /dev in the host's /dev, say). The root folder is first bound onto itself and
# made private, so nothing mounted beneath it travels; the bound /dev is made private before
# anything is mounted on it. findmnt then checks that the host's mounts outside the cache folder
# are the ones it had before, while the command runs and after everything is taken down.
mounted=()
mount_into() { # mount_into TARGET MOUNT-ARGS...
    local target="$1"; shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounted+=("$target")
}
unmount_all() {
    local i
    for (( i = ${#mounted[@]} - 1; i >= 0; --i )); do
        umount "${mounted[$i]}" 2>/dev/null || umount -l "${mounted[$i]}" 2>/dev/null || true
    done
    mounted=()
}
enter_mounts() { # enter_mounts ROOT
    local r="$1"
    mount_into "$r" --bind "$r"
    mount --make-private "$r"
    mount_into "$r/proc" -t proc proc
    mount_into "$r/sys" -t sysfs sysfs
    mount_into "$r/dev" --bind /dev
    mount --make-private "$r/dev"
    mount_into "$r/dev/pts" -t devpts -o newinstance,ptmxmode=0666 devpts
    mount_into "$r/dev/shm" -t tmpfs -o mode=1777 tmpfs
    cp -L /etc/resolv.conf "$r/etc/resolv.conf" 2>/dev/null || true
    printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "$(hostname)" > "$r/etc/hosts"
}
left_behind() { # prints the mount points still under the cache folder
    awk -v c="$cache/" 'index($2, c) == 1 { print $2 }' /proc/self/mounts
}
mounts_outside() { # the host's mounts outside the cache folder: id, target, type
    findmnt -rn -o ID,TARGET,FSTYPE | awk -v c="$cache/" 'index($2, c) != 1'
}
check_mounts_outside() { # check_mounts_outside WHEN: fails if they differ from those before
    local now
    now=$(mounts_outside)
    if [ "$now" != "$host_mounts" ]; then
        log "mounts outside $cache changed $1:"
        diff <(printf '%s\n' "$host_mounts") <(printf '%s\n' "$now") >&2 || true
        return 1
    fi
}
host_mounts=$(mounts_outside)
stop_processes_in() { # stops whatever still runs inside ROOT (after an interruption)
    local r="$1" p
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/root" 2>/dev/null)" = "$r" ] && kill -KILL "${p#/proc/}" 2>/dev/null
    done
    return 0
}
cleanup() {
    local status=$?
    stop_processes_in "$root"
    stop_processes_in "$base"
    unmount_all
    local left
    left=$(left_behind)
    if [ -n "$left" ]; then
        log "mounts left behind under $cache:"; printf '  %s\n' $left >&2
        status=1
    fi
    check_mounts_outside "after the check" || status=1
    exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

in_root() { # in_root ROOT COMMAND... (as root inside the chroot, with a clean environment)
    local r="$1"; shift
    env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive chroot "$r" "$@"
}

# --- The pristine minimal root: made once, refreshed afterwards. -----------------------------
if ! command -v debootstrap >/dev/null 2>&1; then
    log "installing debootstrap"
    apt-get update -q >&2 && apt-get install -y -q --no-install-recommends debootstrap >&2 \
        || fail "could not install debootstrap"
fi
uri=$(talvo_debian_uri)
[ -n "$uri" ] || fail "no Debian archive address found in this machine's apt sources"

if [ ! -f "$base/.talvo-complete" ]; then
    log "making a minimal Debian 12 root in $base (debootstrap --variant=minbase, from $uri)"
    rm -rf "$base.tmp"
    debootstrap --variant=minbase --include=git,ca-certificates,sudo "$suite" "$base.tmp" "$uri" \
        > "$cache/debootstrap.log" 2>&1 || { tail -n 30 "$cache/debootstrap.log" >&2; fail "debootstrap"; }
    # The same apt sources as this machine (updates and security included), as a fresh install has.
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        cp /etc/apt/sources.list.d/debian.sources "$base.tmp/etc/apt/sources.list.d/"
        rm -f "$base.tmp/etc/apt/sources.list"
    fi
    rm -rf "$base"
    mv "$base.tmp" "$base"
    touch "$base/.talvo-complete"
else
    log "refreshing the minimal root in $base"
    enter_mounts "$base"
    in_root "$base" apt-get update -q > "$cache/refresh.log" 2>&1 \
        && in_root "$base" apt-get -y -q upgrade >> "$cache/refresh.log" 2>&1 \
        || { tail -n 30 "$cache/refresh.log" >&2; fail "refreshing the root"; }
    in_root "$base" apt-get clean
    check_mounts_outside "while refreshing the root" || fail "a mount reached the host"
    unmount_all
fi

# --- A new copy of it, a new user, a clone, the command. -------------------------------------
log "copying the root to $root"
[ -z "$(left_behind)" ] || fail "mounts are still active under $cache"
rm -rf "$root"
cp -a "$base" "$root"
enter_mounts "$root"

user=newuser
in_root "$root" useradd --create-home --shell /bin/bash "$user"
echo "$user ALL=(ALL) NOPASSWD:ALL" > "$root/etc/sudoers.d/$user"
chmod 0440 "$root/etc/sudoers.d/$user"

log "cloning $(git -C "$repo" rev-parse --short HEAD) of $repo"
git clone -q --no-local "$repo" "$root/home/$user/talvo"
git -C "$root/home/$user/talvo" checkout -q --detach "$(git -C "$repo" rev-parse HEAD)"
in_root "$root" chown -R "$user:$user" "/home/$user/talvo"

log "running '$command' as $user in the fresh root (log: $logfile)"
start=$(date +%s)
# In the background and waited for, so that an interruption is handled at once (the clean-up
# stops what runs in the root, then unmounts).
in_root "$root" sudo -u "$user" -H env TERM=dumb bash -c "cd ~/talvo && $command" > "$logfile" 2>&1 &
check_mounts_outside "while the command runs" || fail "a mount reached the host"
status=0
wait $! || status=$?
check_mounts_outside "after the command" || fail "a mount reached the host"
if [ "$status" -eq 0 ]; then
    log "'$command' succeeded in the fresh root ($(( $(date +%s) - start )) s)"
else
    log "last lines of the log:"
    tail -n 40 "$logfile" >&2
    fail "'$command' exited with $status in the fresh root ($(( $(date +%s) - start )) s)"
fi
