#!/usr/bin/env bash
set -euo pipefail
# The whole command is read before it starts (the braces), so that the script
# edited or checked out anew while it runs, which takes a while, is no harm.
{

root=$(cd "$(dirname "$0")/.." && pwd)
command=fresh-debian
. "$root/tools/lib/command.sh"
usage="usage: tools/fresh-debian.sh bookworm|trixie [--test]

Shows that the README's commands work on a fresh Debian 12 (bookworm) or 13
(trixie): makes a minimal system of that release (debootstrap
--variant=minbase --include=git, from http://deb.debian.org/debian, main),
clones the checkout's committed HEAD into it (not the work tree's changes),
and there, as root, installs the run set (tools/install-deps.sh run) and runs
tools/run.sh and tools/run.sh --64 without a display; each must save its
screenshot, a picture of the dialog. With --test it then installs the test set
and runs tools/test.sh. Prints each step's time and log, and at the end what
passed; exit 1 naming what failed.

  --test      also the test command
  -h, --help  this text

Environment:
$build_help

Needs root (or sudo), and installs debootstrap when it is missing. The bare
minimal system is kept as BUILD/fresh/SUITE-minbase.tar for the next run; each
run unpacks it into a new root of its own, BUILD/fresh/root-SUITE-*, and
removes that root at the end, also on failure or interrupt. Each step runs in
mount and PID namespaces of its own (unshare), so that its mounts and its
processes (Wine, Xvfb) end with it; the steps after the installs also in a
network namespace of their own, so that they meet none of the host's X
displays. Logs: BUILD/fresh/logs/."

suite=
tests=0
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help) usage_help ;;
    --test) tests=1 ;;
    -*) usage_error "unknown option: $1" ;;
    bookworm | trixie)
      [ -z "$suite" ] || usage_error "unexpected argument: $1 (one release only)"
      suite=$1
      ;;
    *) usage_error "unknown release: $1 (bookworm or trixie)" ;;
  esac
  shift
done
[ -n "$suite" ] || usage_error "no release given (bookworm or trixie)"

build=$(build_folder "$root")
fresh="$build/fresh"
logs="$fresh/logs"
tarball="$fresh/$suite-minbase.tar"
mirror=http://deb.debian.org/debian
stamp=$(date +%Y%m%d-%H%M%S)
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# The roots this run made: removed at the end, whatever way the run ends.
made_roots=()
tarball_part=
passed=()
failed=()

# root_free ROOT: whether no process has ROOT as its root any more and nothing
# is mounted at or under it (as this namespace sees it); sets $busy to what
# still holds it.
root_free() {
  busy=$("${sudo_cmd[@]}" sh -c 'for p in /proc/[0-9]*; do
      if [ "$(readlink "$p/root" 2>/dev/null)" = "$1" ]; then echo "process ${p#/proc/}"; exit; fi
    done' root_free "$1")
  if [ -z "$busy" ] && findmnt -rn -o TARGET | awk -v d="$1" '$0 == d || index($0, d "/") == 1 {found = 1} END {exit !found}'; then
    busy="a mount"
  fi
  [ -z "$busy" ]
}

# gone_from ROOT: whether ROOT is free, waiting a while for the killed
# processes of the step's namespace to go.
gone_from() {
  local busy=
  wait_for 10 root_free "$1" && return 0
  say "$1 is still in use ($busy): left in place, not removed"
  return 1
}

remove_root() {
  local dir=$1
  [ -e "$dir" ] || return 0
  gone_from "$dir" || return 1
  say "removing $dir"
  # --one-file-system: never into anything mounted there after all.
  "${sudo_cmd[@]}" rm -rf --one-file-system -- "$dir" || { say "could not remove $dir"; return 1; }
}

cleanup() {
  local dir
  for dir in "${made_roots[@]}"; do remove_root "$dir" || true; done
  if [ -n "$tarball_part" ]; then "${sudo_cmd[@]}" rm -f -- "$tarball_part"; fi
}
handle_interrupts

# elapsed SECONDS: 1m05s.
elapsed() {
  printf '%dm%02ds' $(($1 / 60)) $(($1 % 60))
}

# step NAME LOG COMMAND...: runs COMMAND with its output to LOG, saying what it
# does and how long it took; records NAME as passed or failed.
step() {
  local name=$1 log=$2 start=$SECONDS status=0
  shift 2
  say "$name ... (log: $log)"
  # The step's output goes to the log, our own messages (an interrupt's too)
  # stay on stderr.
  run_step bash -c 'log=$1; shift; exec "$@" >"$log" 2>&1' step-log "$log" "$@" || status=$?
  if [ "$status" -eq 0 ]; then
    say "$name: passed in $(elapsed $((SECONDS - start)))"
    passed+=("$name")
  else
    say "$name: FAILED (exit $status) after $(elapsed $((SECONDS - start))); the end of its log ($log):"
    tail -n 25 "$log" >&2
    failed+=("$name")
  fi
  return "$status"
}

# in_root [--net] NAME COMMAND...: runs COMMAND in the new root, in private
# mount and PID namespaces (with --net a network namespace too), as a step.
in_root() {
  local net=()
  local loopback=()
  if [ "$1" = --net ]; then net=(--net); loopback=(--loopback); shift; fi
  local name=$1
  shift
  step "$name" "$logs/$suite-$stamp-${name// /-}.log" \
    "${sudo_cmd[@]}" unshare --mount --propagation private --pid --fork --kill-child "${net[@]}" \
    "$root/tools/fresh-chroot.sh" "$new_root" "${loopback[@]}" -- "$@"
}

report() {
  local name
  for name in "${passed[@]}"; do say "passed on $suite: $name"; done
  if [ "${#failed[@]}" -gt 0 ]; then
    for name in "${failed[@]}"; do say "FAILED on $suite: $name"; done
    exit 1
  fi
  say "everything passed on $suite"
}

for tool in unshare findmnt chroot tar git; do
  command -v "$tool" >/dev/null || { say "$tool is not on PATH: cannot make or enter a minimal system"; exit 1; }
done
mkdir -p "$logs"
if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap"
  "${sudo_cmd[@]}" apt-get update -q >"$logs/install-debootstrap.log" 2>&1 &&
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap \
      >>"$logs/install-debootstrap.log" 2>&1 ||
    { tail -n 25 "$logs/install-debootstrap.log" >&2; say "could not install debootstrap (log: $logs/install-debootstrap.log)"; exit 1; }
fi

# The bare minimal system, made once and kept as a tarball.
if [ ! -s "$tarball" ]; then
  new_root="$fresh/minbase-$suite-$stamp-$$"
  made_roots+=("$new_root")
  step "debootstrap $suite" "$logs/$suite-$stamp-debootstrap.log" \
    "${sudo_cmd[@]}" unshare --mount --propagation private --pid --fork --kill-child \
    debootstrap --variant=minbase --include=git "$suite" "$new_root" "$mirror" || report
  gone_from "$new_root" || exit 1
  tarball_part="$tarball.$$.part"
  step "minbase tarball" "$logs/$suite-$stamp-tarball.log" \
    "${sudo_cmd[@]}" tar --numeric-owner -C "$new_root" -cf "$tarball_part" . || report
  "${sudo_cmd[@]}" mv -f "$tarball_part" "$tarball"
  tarball_part=
  remove_root "$new_root"
fi

new_root="$fresh/root-$suite-$stamp-$$"
made_roots+=("$new_root")
"${sudo_cmd[@]}" mkdir "$new_root"
step "unpack" "$logs/$suite-$stamp-unpack.log" \
  "${sudo_cmd[@]}" sh -c 'tar --numeric-owner -C "$1" -xf "$2" && cp -L /etc/resolv.conf "$1/etc/resolv.conf"' \
  unpack "$new_root" "$tarball" || report
head=$(git -C "$root" rev-parse HEAD)
step "clone" "$logs/$suite-$stamp-clone.log" \
  "${sudo_cmd[@]}" sh -c 'git -c safe.directory="*" clone --quiet --no-hardlinks "$1" "$2" &&
    git -C "$2" checkout --quiet --detach "$3"' clone "$root" "$new_root/root/lintrove" "$head" || report
say "testing commit $(git -C "$root" log -1 --format='%h %s' HEAD) on $suite"

# The sets are installed with the network; the commands then run without it
# (their own install step finds everything there), in namespaces where the
# host's X displays are out of reach.
shots=(build/GdipLintrove-screenshot.png build/GdipLintrove-win64-screenshot.png)
if in_root "install run set" tools/install-deps.sh run; then
  if in_root --net "versions" sh -c 'wine --version &&
      dpkg-query -W -f "\${Package} \${Version}\n" cmake llvm gcc-mingw-w64-i686 wine xvfb'; then
    say "on $suite: $(tr '\n' ' ' <"$logs/$suite-$stamp-versions.log")"
  fi
  in_root --net "run.sh" tools/run.sh || true
  in_root --net "run.sh --64" tools/run.sh --64 || true
  # A picture of the dialog: its size, and more than a handful of colours.
  in_root --net "screenshots" sh -c 'for shot in "$@"; do
      [ -s "$shot" ] || { echo "no screenshot $shot"; exit 1; }
      set -- $(identify -format "%w %h %k" "$shot")
      echo "$shot: $1x$2 pixels, $3 colours, $(stat -c %s "$shot") bytes"
      [ "$1" -ge 400 ] && [ "$2" -ge 300 ] && [ "$3" -ge 16 ] || { echo "$shot: too small or too plain for the dialog"; exit 1; }
    done' screenshots "${shots[@]}" || true
fi
if [ "$tests" = 1 ]; then
  if in_root "install test set" tools/install-deps.sh test; then
    in_root --net "test.sh" tools/test.sh || true
  fi
fi
report
exit
}
