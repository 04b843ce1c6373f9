#!/usr/bin/env bash
# Part of tools/fresh-debian.sh: runs one command in the minimal system ROOT.
# It is started as the first process of new mount and PID namespaces (unshare
# --mount --propagation private --pid --fork), so that what it mounts and
# whatever the command starts end with it: the mounts are seen by no one else
# and go when it ends, and the kernel ends every process left inside.
set -euo pipefail
# Read whole before it starts (the braces): an edit while it runs is no harm.
{

# shellcheck source=tools/lib/lintrove.sh
. "$(dirname -- "${BASH_SOURCE[0]}")/../tools/lib/lintrove.sh" fresh-chroot
lt_usage "usage: tools/fresh-chroot.sh ROOT [--loopback] -- COMMAND...

Run by tools/fresh-debian.sh as the first process of private mount and PID
namespaces: mounts proc, sysfs, a /dev of its own (the host's null, zero, full,
random, urandom and tty bound in, a new devpts instance, /dev/shm as tmpfs) in
ROOT, and runs COMMAND chrooted there, in /root/lintrove when that exists, with
a clean environment (no DISPLAY). --loopback first brings up the loopback
interface of a network namespace of the step's own. Exit code: COMMAND's.

Environment: none read (LINTROVE_BUILD is not passed in; the checkout in ROOT
uses its own build/)."

case ${1:-} in
  -h | --help) lt_help ;;
  "") lt_usage_error "no ROOT given" ;;
  -*) lt_usage_error "unknown option: $1" ;;
esac
root=$1
shift
loopback=0
if [ "${1:-}" = --loopback ]; then loopback=1; shift; fi
[ "${1:-}" = -- ] || lt_usage_error "expected -- before the command"
shift
[ $# -gt 0 ] || lt_usage_error "no command given"
if [ ! -d "$root/etc" ] || [ ! -x "$root/bin/bash" ]; then lt_die "$root is no unpacked minimal system"; fi
[ "$$" = 1 ] || lt_die "not the first process of a PID namespace of its own (pid $$): refusing to mount"
# Our mounts must stay in this namespace: / is to have private propagation.
propagation=$(findmnt -n -o PROPAGATION /)
case $propagation in private*) ;; *) lt_die "the root mount's propagation is '$propagation', not private: refusing to mount" ;; esac

mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount -t tmpfs -o mode=0755,nosuid tmpfs "$root/dev"
for node in null zero full random urandom tty; do
  touch "$root/dev/$node"
  mount --bind "/dev/$node" "$root/dev/$node"
done
mkdir "$root/dev/pts" "$root/dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$root/dev/pts"
ln -s pts/ptmx "$root/dev/ptmx"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
ln -s /proc/self/fd "$root/dev/fd"
ln -s /proc/self/fd/0 "$root/dev/stdin"
ln -s /proc/self/fd/1 "$root/dev/stdout"
ln -s /proc/self/fd/2 "$root/dev/stderr"
if [ "$loopback" = 1 ]; then
  if command -v ip >/dev/null; then ip link set lo up; else lt_warn "no ip command: loopback left down"; fi
fi

workdir=/
if [ -d "$root/root/lintrove" ]; then workdir=/root/lintrove; fi
# As the first process we must outlive the command: a signal comes to the
# whole process group (the command is in it too), and we wait for the command
# to end as it does on that signal. A background job starts with SIGINT
# ignored; the command gets it back.
# shellcheck disable=SC2016  # the inner bash expands its own arguments
env --default-signal=INT chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  /bin/bash -c 'cd "$1" && shift && exec "$@"' fresh-chroot "$workdir" "$@" &
command_pid=$!
trap ':' INT TERM
status=0
while :; do
  wait "$command_pid" && status=0 || status=$?
  kill -0 "$command_pid" 2>/dev/null || break
done
exit "$status"
}
