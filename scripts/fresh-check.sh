#!/usr/bin/env bash
# A fresh Debian 12 runs the README's two commands: a minimal bookworm (debootstrap
# --variant=minbase from the mirror in /etc/apt, git and ca-certificates added, nothing else) is
# kept in a cache; the commit is cloned into a copy of it, and there, as root with LANG unset (as
# on a new machine), `./test` runs, then `./run demo`, whose window is looked for on its virtual
# screen before SIGTERM ends it, after which nothing of it may be running and no folder of it
# left. The test peers that ./test installed must be neither enabled nor running. Prints each
# step with its time; as root.
#   scripts/fresh-check.sh [COMMIT]   (default HEAD; changes not committed are not in it)
#   TAVEN9_FRESH_CACHE=DIR            the cache (default ~/.cache/taven9-fresh)
#   TAVEN9_FRESH_KEEP=1               keeps the copy (in DIR/runs) for a look afterwards
# The cache is made again when this script, the package lists of the commit or the mirror's
# release change; the packages that ./test downloads are kept beside it. The copy runs with a
# network namespace of its own (user-mode networking through slirp4netns: the host's network,
# ports and X displays are not touched), its own pseudo-terminals (a devpts instance, which its
# /dev/ptmx opens), /proc, /sys (read-only) and /dev/shm; the host's /dev is not in it. Every
# mount is undone, and checked undone, however the check ends (Ctrl-C too).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
if [ "$(id -u)" != 0 ]; then
    echo "fresh-check.sh makes a Debian system and runs it in a chroot: run it as root" >&2
    exit 1
fi
commit=$(git rev-parse --verify "${1:-HEAD}^{commit}")
repo=$(git rev-parse --show-toplevel)
cache=${TAVEN9_FRESH_CACHE:-$HOME/.cache/taven9-fresh}
suite=bookworm
started=$(date +%s)
step_started=$started
step() {
    local now
    now=$(date +%s)
    echo "== [$((now - started)) s] $*"
    step_started=$now
}
took() { echo "   ($(($(date +%s) - step_started)) s)"; }
fail() {
    echo "fresh-check.sh: $*" >&2
    exit 1
}

ensure_packages "${FRESH_PACKAGES[@]}"

# sources SUITE...: the Debian sources of /etc/apt that serve these suites, "URI SUITE" a line
# (deb822 .sources files and one-line .list files alike).
sources() {
    local files=()
    [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
    for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && files+=("$f")
    done
    [ ${#files[@]} -gt 0 ] || return 0
    awk -v wanted=" $* " '
        function flush(   i, n, u, s, nu, ns) {
            if (types ~ /(^| )deb( |$)/) {
                nu = split(uris, u, " "); ns = split(suites, s, " ")
                for (i = 1; i <= nu; i++) for (n = 1; n <= ns; n++)
                    if (index(wanted, " " s[n] " ")) print u[i], s[n]
            }
            types = uris = suites = ""
        }
        FILENAME ~ /\.sources$/ {
            if ($0 ~ /^[ \t]*$/) { flush(); next }
            if ($0 ~ /^[ \t]*#/) next
            key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ */, "")
            if (key == "types") types = $0
            else if (key == "uris") uris = $0
            else if (key == "suites") suites = $0
            next
        }
        FNR == 1 && prev ~ /\.sources$/ { flush() }
        { prev = FILENAME }
        $1 == "deb" {
            i = 2
            if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
            if (index(wanted, " " $(i + 1) " ")) print $i, $(i + 1)
        }
        END { flush() }
    ' "${files[@]}" | awk '!seen[$0]++'
}
mapfile -t apt_sources < <(sources "$suite" "$suite-updates" "$suite-security")
mirror=$(printf '%s\n' "${apt_sources[@]}" | awk -v s="$suite" '$2 == s { print $1; exit }')
[ -n "$mirror" ] || fail "no source for $suite in /etc/apt"

# The stamp: this script, the commit's package lists, the mirror and its release.
release=$(wget -q -O - "$mirror/dists/$suite/InRelease" | sed -n 's/^Date: //p' | head -n 1) ||
    fail "cannot reach $mirror ($suite's InRelease)"
lists=$(git show "$commit:scripts/setup.sh" |
    bash -c '. /dev/stdin >/dev/null 2>&1; for v in $(compgen -v | grep "_PACKAGES$" | sort); do
        eval "echo $v \${$v[*]}"; done')
stamp=$(printf '%s\n' "$(sha256sum "$0")" "$lists" "${apt_sources[@]}" "$release" | sha256sum |
    cut -d' ' -f1)

mkdir -p "$cache"
# One check at a time on a cache: another one waits (the base may be made again under it). What
# the check starts does not hold the lock.
exec 9>"$cache/lock"
if ! flock -n 9; then
    echo "== another fresh check is using $cache: waiting for it"
    flock 9
fi
base=$cache/base
archives=$cache/archives
root=""
holder="" slirp=""
mounts=()

# Every process whose root is the copy, as seen from here.
chroot_pids() {
    local proc
    for proc in /proc/[0-9]*; do
        [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && echo "${proc#/proc/}"
    done
    return 0
}
# Mount points under DIR, the deepest first.
mounts_under() {
    awk -v dir="$1/" '{ gsub(/\\040/, " ", $5) } index($5 "/", dir) == 1 { print $5 }' \
        /proc/self/mountinfo | sort -r
}
cleanup() {
    local status=$? pids=()
    trap - EXIT INT TERM HUP
    if [ -n "$root" ]; then
        mapfile -t pids < <(chroot_pids)
        if [ ${#pids[@]} -gt 0 ]; then
            kill -TERM "${pids[@]}" 2>/dev/null || true
            for _ in $(seq 50); do
                [ -z "$(chroot_pids)" ] && break
                sleep 0.1
            done
            mapfile -t pids < <(chroot_pids)
            [ ${#pids[@]} -eq 0 ] || kill -KILL "${pids[@]}" 2>/dev/null || true
        fi
    fi
    for pid in $slirp $holder; do
        kill "$pid" 2>/dev/null || true
    done
    # What this run mounted, and what a debootstrap (this one's, or an earlier one that was
    # killed) left in the system it was making.
    local point left
    for point in $(printf '%s\n' "${mounts[@]}" | sort -r) $(mounts_under "$base.new"); do
        mountpoint -q "$point" 2>/dev/null || continue
        umount "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || true
    done
    left=$( (
        [ -z "$root" ] || mounts_under "$root"
        mounts_under "$base.new"
    ) | sort -u)
    if [ -n "$left" ]; then
        echo "fresh-check.sh: still mounted: $left" >&2
        status=1
    else
        # No mount is left in it, and nothing crosses into another file system.
        if [ -n "$root" ] && [ "${TAVEN9_FRESH_KEEP:-0}" = 1 ]; then
            echo "   the copy is kept: $root"
        elif [ -n "$root" ]; then
            rm -rf --one-file-system "$root"
        fi
        rm -rf --one-file-system "$base.new"
        [ ${#mounts[@]} -eq 0 ] || echo "   every mount undone: none left under ${root:-$cache}"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# A mount that the trap undoes.
mount_in() {
    local target=$1
    shift
    mount "$@" "$target"
    mounts+=("$target")
}

step "the minimal $suite from $mirror"
if [ -f "$base/.taven9-stamp" ] && [ "$(cat "$base/.taven9-stamp")" = "$stamp" ]; then
    echo "   cached in $base (made $(date -r "$base/.taven9-stamp" '+%Y-%m-%d %H:%M'))"
else
    rm -rf --one-file-system "$base.new" "$base" "$archives"
    debootstrap --variant=minbase --include=git,ca-certificates "$suite" "$base.new" "$mirror" \
        >"$cache/debootstrap.log" 2>&1 9>&- || {
        tail -n 20 "$cache/debootstrap.log" >&2
        fail "debootstrap failed (its log: $cache/debootstrap.log)"
    }
    # The sources a new machine has, from the mirrors of this one.
    printf '%s\n' "${apt_sources[@]}" | awk '{ print "deb " $1 " " $2 " main" }' \
        >"$base.new/etc/apt/sources.list"
    rm -f "$base.new/var/cache/apt/archives/"*.deb
    echo "$stamp" >"$base.new/.taven9-stamp"
    mv "$base.new" "$base"
    echo "   made in $base: $(chroot "$base" dpkg-query -W | wc -l) packages," \
        "$(du -sh "$base" | cut -f1)"
fi
took

step "a copy of it, and commit $(git rev-parse --short "$commit") cloned into it"
mkdir -p "$cache/runs" "$archives/partial"
root=$(mktemp -d "$cache/runs/root.XXXXXX")
cp -a --reflink=auto "$base/." "$root/"
rm -f "$root/.taven9-stamp"
git clone --quiet --no-local --no-checkout "$repo" "$root/root/taven9"
git -C "$root/root/taven9" checkout --quiet --detach "$commit"
packages_before=$(chroot "$root" dpkg-query -W | wc -l)
took

step "its own network, pseudo-terminals, /proc, /sys and /dev/shm"
# A network namespace held by a sleeping process, given a user-mode network by slirp4netns; from
# it the mirror is reached, nothing of the host's.
unshare --net sleep infinity 9>&- &
holder=$!
# Only once the holder is in its new namespace: before, its namespace is this one's, which
# slirp4netns would give an interface of its own.
for _ in $(seq 100); do
    [ "$(readlink "/proc/$holder/ns/net")" != "$(readlink /proc/self/ns/net)" ] && break
    sleep 0.05
done
[ "$(readlink "/proc/$holder/ns/net")" != "$(readlink /proc/self/ns/net)" ] ||
    fail "no network namespace of its own"
slirp4netns --configure --mtu=65520 --disable-host-loopback "$holder" tap0 \
    >"$root/tmp/slirp4netns.log" 2>&1 9>&- &
slirp=$!
in_net() { nsenter --net="/proc/$holder/ns/net" "$@"; }
for _ in $(seq 100); do
    in_net ip -o -4 addr show tap0 2>/dev/null | grep -q 10.0.2.100 && break
    kill -0 "$slirp" 2>/dev/null || fail "slirp4netns did not start: $(cat "$root/tmp/slirp4netns.log")"
    sleep 0.1
done
in_net ip -o -4 addr show tap0 | grep -q 10.0.2.100 || fail "the copy's network did not come up"
echo "nameserver 10.0.2.3" >"$root/etc/resolv.conf"
printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n::1\tlocalhost ip6-localhost ip6-loopback\n' \
    "$(uname -n)" >"$root/etc/hosts"
mount_in "$root/proc" -t proc proc
mount_in "$root/sys" -t sysfs -o ro,nosuid,nodev,noexec sysfs
# The copy's /dev/ptmx is a device node, as on a machine: opened, it gives a terminal of the
# devpts beside it, this instance.
mount_in "$root/dev/pts" -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts
mount_in "$root/dev/shm" -t tmpfs -o nosuid,nodev,mode=1777 tmpfs
# The packages ./test downloads, kept for the next run with the same lists.
mount_in "$root/var/cache/apt/archives" --bind "$archives"
# Nothing in it writes to the machine's console.
rm -f "$root/dev/console"
for node in null zero full random urandom tty ptmx; do
    [ -c "$root/dev/$node" ] || fail "the copy has no /dev/$node"
done
echo "   $(printf '%s ' "${mounts[@]#"$root"}")"
took

# "${in_root[@]}" COMMAND: COMMAND in the copy and its network, in a login's environment (no LANG,
# no display). Each program of it hands on to the next (exec), so a signal to it reaches COMMAND.
in_root=(nsenter --net="/proc/$holder/ns/net" chroot "$root" /usr/bin/env -i HOME=/root USER=root
    LOGNAME=root SHELL=/bin/bash PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    /bin/bash -c)

step "./test"
status=0
"${in_root[@]}" 'cd /root/taven9 && ./test' 9>&- || status=$?
took
packages_after=$(chroot "$root" dpkg-query -W | wc -l)
echo "   packages: $packages_before before, $packages_after after ./test"
[ "$status" = 0 ] || fail "./test failed on the fresh machine (status $status)"

step "the test peers: installed, not enabled, not running"
peers=$(printf '%s\n' "$lists" | sed -n 's/^PEER_PACKAGES //p')
for peer in ${peers:-ser2net}; do
    files=$(chroot "$root" dpkg-query -L "$peer" 2>/dev/null) || continue
    enabled="" running=""
    # Enabled: a unit of it wanted by a target, or a start link of its init script.
    for unit in $(sed -n 's#^\(/usr\)\{0,1\}/lib/systemd/system/\([^/]*\.\(service\|socket\|timer\|path\)\)$#\2#p' <<<"$files"); do
        for link in "$root"/etc/systemd/system/*.wants/"$unit" "$root"/etc/systemd/system/*.requires/"$unit"; do
            [ -L "$link" ] && enabled+=" ${link#"$root"}"
        done
    done
    for script in $(sed -n 's#^/etc/init\.d/##p' <<<"$files"); do
        for link in "$root"/etc/rc[2345].d/S*"$script"; do
            [ -L "$link" ] && enabled+=" ${link#"$root"}"
        done
    done
    # Running: a process of the copy that is one of its programs.
    for pid in $(chroot_pids); do
        exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
        grep -qx "${exe#"$root"}" <<<"$(sed -n '/\/s\{0,1\}bin\//p' <<<"$files")" && running+=" $pid"
    done
    echo "   $peer: enabled by${enabled:- nothing}; running:${running:- nothing}"
    [ -z "$enabled" ] && [ -z "$running" ] || fail "the test peer $peer is a service of the machine"
done
took

step "./run demo, its window, SIGTERM"
tmp_before=$(ls -A "$root/tmp")
"${in_root[@]}" 'cd /root/taven9 && exec ./run demo' >"$root/tmp/run-demo.log" 2>&1 9>&- &
run=$!
window=""
for _ in $(seq 3000); do
    kill -0 "$run" 2>/dev/null || break
    screen=""
    for pid in $(chroot_pids); do
        [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ] && screen=$pid && break
    done
    if [ -n "$screen" ]; then
        mapfile -d '' -t args <"/proc/$screen/cmdline"
        display="" auth=""
        for i in "${!args[@]}"; do
            case "${args[$i]}" in
            :[0-9]*) display=${args[$i]} ;;
            -auth) auth=$root${args[$((i + 1))]} ;;
            esac
        done
        # On its screen, seen from its network: a window named "TAVEN 调试软件 …" that is shown.
        for id in $(DISPLAY=$display XAUTHORITY=$auth in_net xwininfo -root -children 2>/dev/null |
            sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
            title=$(DISPLAY=$display XAUTHORITY=$auth LC_ALL=C.UTF-8 in_net xprop -id "$id" \
                _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')
            case "$title" in "TAVEN 调试软件 "*) ;; *) continue ;; esac
            DISPLAY=$display XAUTHORITY=$auth in_net xwininfo -id "$id" | grep -q IsViewable ||
                continue
            pid=$(DISPLAY=$display XAUTHORITY=$auth in_net xprop -id "$id" _NET_WM_PID |
                sed -n 's/.* = //p')
            window="$id \"$title\" on $display, of $(readlink "/proc/$pid/exe" | sed "s#^$root##")"
        done
    fi
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || {
    cat "$root/tmp/run-demo.log" >&2
    fail "./run demo showed no window"
}
echo "   window $window"
chroot_pids | while read -r pid; do
    echo "   $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-100)"
done
kill -TERM "$run"
run_status=0
wait "$run" || run_status=$?
echo "   ./run demo ended with status $run_status (SIGTERM is 143)"
left=""
for _ in $(seq 100); do
    left=$(chroot_pids)
    [ -z "$left" ] && break
    sleep 0.1
done
[ -z "$left" ] || fail "still running after ./run ended: $(for p in $left; do
    tr '\0' ' ' <"/proc/$p/cmdline"
    echo
done)"
folders=$(comm -13 <(echo "$tmp_before") <(ls -A "$root/tmp") | grep -vx run-demo.log || true)
[ -z "$folders" ] || fail "./run left in /tmp: $folders"
echo "   nothing of it left running, no folder of it left in /tmp"
sed 's/^/   | /' "$root/tmp/run-demo.log" | tail -n 5
took

step "passed: commit $(git rev-parse --short "$commit") on a fresh $suite, in $(($(date +%s) - started)) s"
