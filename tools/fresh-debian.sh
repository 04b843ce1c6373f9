#!/usr/bin/env bash
# shellcheck disable=SC2016  # the sh -c and bash -c scripts here expand their own arguments
set -euo pipefail
# The whole command is read before it starts (the braces), so that the script
# edited or checked out anew while it runs, which takes a while, is no harm.
{

# shellcheck source=tools/lib/lintrove.sh
. "$(dirname -- "${BASH_SOURCE[0]}")/../tools/lib/lintrove.sh" fresh-debian
root=$(lt_root)
# Free space a run needs under BUILD/fresh, in MB, as measured with some room:
# the bare system and its tarball (first run of a release only), the root
# with the run set and both programs' builds and Wine prefixes, and with
# --test the test set, every tree and its sessions.
need_minbase_mb=1024
need_run_mb=6144
need_test_mb=18432
lt_usage "usage: tools/fresh-debian.sh bookworm|trixie|sid|forky [--test] [--mirror URL]

Shows that the README's commands work on a fresh Debian 12 (bookworm), 13
(trixie) or unstable (sid): makes a minimal system of that release
(debootstrap --variant=minbase --include=git, main), clones the checkout's
committed HEAD into it (not the work tree's changes), and there, as root,
installs the run set (tools/install-deps.sh run) and runs tools/run.sh and
tools/run.sh --64 without a display; each must save its screenshot, a picture
of the dialog. With --test it then installs the test set and runs
tools/test.sh. Prints each step's time and log, what apt fetched and
unpacked for each set and the size of the build folder after the commands
(the figures of docs/setup.md), and at the end what passed;
exit 1 naming what failed. A release whose archive has no Wine (forky, Debian
testing, at present) stops there with exit 1, saying so.

The minimal system reaches the archive as this machine's apt does: the mirror
of the first Debian source in the host's apt sources (sources.list, *.list or
deb822 *.sources), the host's apt Acquire settings (a mirror that is a frozen
snapshot needs Acquire::Check-Valid-Until \"false\", for one), and its proxy
(http_proxy, or apt's Acquire::http::Proxy; debootstrap is given it as
http_proxy).

  --test        also the test command
  --mirror URL  the Debian archive to use instead of the host's
                (LINTROVE_MIRROR the same)
  -h, --help    this text

Environment:
  LINTROVE_MIRROR the Debian archive (as --mirror)
$(lt_build_help)

Needs root (or sudo), and installs debootstrap when it is missing. Free
space under BUILD/fresh is checked first: about $(((need_minbase_mb + need_run_mb) / 1024)) GB for a release's first run,
$(((need_minbase_mb + need_test_mb) / 1024)) GB with --test. The bare minimal system is kept as
BUILD/fresh/SUITE-minbase.tar for the next run; each run unpacks it into a new root of its own,
BUILD/fresh/root-SUITE-*, and removes that root at the end, also on failure or
interrupt. Each step runs in mount and PID namespaces of its own (unshare), so
that its mounts and its processes (Wine, Xvfb) end with it; the steps after
the installs also in a network namespace of their own, so that they meet none
of the host's X displays. Logs: BUILD/fresh/logs/SUITE-TIME-PID/, one folder
per run; when a step in the minimal system fails, the logs it wrote there
(the build's, Wine's, the tests') are copied into that folder before the root
goes, and named."

suite=
tests=0
mirror=${LINTROVE_MIRROR:-}
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help) lt_help ;;
    --test) tests=1 ;;
    --mirror)
      [ $# -gt 1 ] || lt_usage_error "--mirror needs a URL"
      mirror=$2
      shift
      ;;
    --mirror=*) mirror=${1#--mirror=} ;;
    -*) lt_usage_error "unknown option: $1" ;;
    bookworm | trixie | sid | forky)
      [ -z "$suite" ] || lt_usage_error "unexpected argument: $1 (one release only)"
      suite=$1
      ;;
    *) lt_usage_error "unknown release: $1 (bookworm, trixie, sid or forky)" ;;
  esac
  shift
done
[ -n "$suite" ] || lt_usage_error "no release given (bookworm, trixie, sid or forky)"
case $mirror in
  "" | http://* | https://* | file:/*) ;;
  *) lt_usage_error "the mirror is to be an http://, https:// or file: URL, not '$mirror'" ;;
esac

build=$(lt_build_folder)
fresh="$build/fresh"
logs="$fresh/logs"
tarball="$fresh/$suite-minbase.tar"
stamp=$(date +%Y%m%d-%H%M%S)
# This run's logs, in a folder of its own (two runs may start in one second).
run_logs="$logs/$suite-$stamp-$$"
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
# shellcheck disable=SC2016,SC2317  # the inner sh expands its own words; called through lt_wait_for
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
  lt_wait_for 10 root_free "$1" && return 0
  lt_warn "$1 is still in use ($busy): left in place, not removed"
  return 1
}

remove_root() {
  local dir=$1
  [ -e "$dir" ] || return 0
  gone_from "$dir" || return 1
  lt_say "removing $dir"
  # --one-file-system: never into anything mounted there after all.
  "${sudo_cmd[@]}" rm -rf --one-file-system -- "$dir" || { lt_warn "could not remove $dir"; return 1; }
}

# shellcheck disable=SC2317  # run at the end, by the library's trap
cleanup() {
  local dir
  for dir in "${made_roots[@]}"; do remove_root "$dir" || true; done
  if [ -n "$tarball_part" ]; then "${sudo_cmd[@]}" rm -f -- "$tarball_part"; fi
}
lt_handle_interrupts cleanup

# step NAME LOG COMMAND...: runs COMMAND with its output to LOG, saying what it
# does and how long it took; records NAME as passed or failed.
step() {
  local name=$1 log=$2 start=$SECONDS status=0
  shift 2
  lt_say "$name ... (log: $log)"
  # The step's output goes to the log, our own messages (an interrupt's too)
  # stay on stderr.
  lt_run_step bash -c 'log=$1; shift; exec "$@" >"$log" 2>&1' step-log "$log" "$@" || status=$?
  if [ "$status" -eq 0 ]; then
    lt_say "$name: passed in $(lt_elapsed $((SECONDS - start)))"
    passed+=("$name")
  else
    lt_say "$name: FAILED (exit $status) after $(lt_elapsed $((SECONDS - start))); the end of its log ($log):"
    # The test command ends a failed run with the failed tests' own output.
    if grep -q "^test: what failed, from the tests' own output:" "$log"; then
      sed -n "/^test: what failed, from the tests' own output:/,\$p" "$log" | head -n 200 >&2
    else
      tail -n 25 "$log" >&2 || true
    fi
    failed+=("$name")
  fi
  return "$status"
}

# copy_logs_out NAME MARK: the logs that the step NAME wrote in the root's
# checkout (build, test, Wine and install logs changed since the file MARK was
# made; not the Wine prefixes' own), copied into this run's logs, keeping
# their paths below the checkout, and named.
copy_logs_out() {
  local name=$1 mark=$2 dest="$run_logs/${1// /-}" checkout="$new_root/root/lintrove" file
  local found=()
  [ -d "$checkout/build" ] || return 0
  mapfile -t found < <(cd "$checkout" && "${sudo_cmd[@]}" find build -xdev \
    \( -path '*/prefix' -o -path '*-prefix' -o -path 'build/fresh' \) -prune -o \
    -type f -name '*.log' -newer "$mark" -print | sort)
  if [ "${#found[@]}" -eq 0 ]; then
    lt_say "$name wrote no log in the minimal system's build folder"
    return 0
  fi
  mkdir -p "$dest"
  (cd "$checkout" && "${sudo_cmd[@]}" cp --parents -t "$dest" -- "${found[@]}") ||
    { lt_warn "could not copy the logs of $name out of $new_root"; return 0; }
  # Named by folder: a test run writes some eighty, most of them Wine's.
  lt_say "$name: the ${#found[@]} logs it wrote in the minimal system (/root/lintrove/build/...), copied out before the root goes, into $dest:"
  printf '%s\n' "${found[@]}" | sed 's|/[^/]*$||' | sort | uniq -c |
    awk -v dest="$dest" '{printf "  %s/%s (%d)\n", dest, $2, $1}' >&2
}

# in_root [--net] NAME COMMAND...: runs COMMAND in the new root, in private
# mount and PID namespaces (with --net a network namespace too), as a step;
# when it fails, copies out the logs it wrote there.
in_root() {
  local net=()
  local loopback=()
  if [ "$1" = --net ]; then net=(--net); loopback=(--loopback); shift; fi
  local name=$1 mark status=0
  shift
  mark="$run_logs/.${name// /-}.start"
  : >"$mark"
  step "$name" "$run_logs/${name// /-}.log" \
    "${sudo_cmd[@]}" unshare --mount --propagation private --pid --fork --kill-child "${net[@]}" \
    "$root/tools/fresh-chroot.sh" "$new_root" "${loopback[@]}" -- "$@" || status=$?
  if [ "$status" -ne 0 ]; then copy_logs_out "$name" "$mark"; fi
  rm -f "$mark"
  return "$status"
}

report() {
  local name
  for name in "${passed[@]}"; do lt_say "passed on $suite: $name"; done
  if [ "${#failed[@]}" -gt 0 ]; then
    for name in "${failed[@]}"; do lt_say "FAILED on $suite: $name"; done
    lt_die "this run's logs: $run_logs ($(lt_elapsed "$SECONDS") in all)"
  fi
  lt_say "everything passed on $suite in $(lt_elapsed "$SECONDS") (logs: $run_logs)"
}

# The host's apt sources, one entry a line: "TYPES URI SUITES COMPONENTS",
# from one-line lists and from deb822 .sources files alike (disabled ones left
# out).
apt_sources() {
  local list='' parts='' file
  eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d 2>/dev/null)"
  parts=${parts%/}
  for file in "${list:-/etc/apt/sources.list}" "${parts:-/etc/apt/sources.list.d}"/*.list; do
    [ -f "$file" ] || continue
    sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$file" | awk '$1 == "deb" || $1 == "deb-src" {
        comps = ""; for (i = 4; i <= NF; i++) comps = comps (i > 4 ? "," : "") $i
        print $1, $2, $3, comps }'
  done
  for file in "${parts:-/etc/apt/sources.list.d}"/*.sources; do
    [ -f "$file" ] || continue
    # Field names in any case, read alike in every locale.
    LC_ALL=C awk 'function flush() {
           if (uris != "" && tolower(enabled) != "no") {
             n = split(uris, u, " ")
             for (i = 1; i <= n; i++) print types, u[i], suites, comps
           }
           types = "deb"; uris = ""; suites = ""; comps = ""; enabled = "yes"; field = ""
         }
         BEGIN { flush() }
         /^#/ { next }
         /^[ \t]*$/ { flush(); next }
         /^[ \t]/ { if (field == "uris") uris = uris " " $0; next }
         {
           name = tolower($0); sub(/:.*/, "", name); value = $0; sub(/^[^:]*:[ \t]*/, "", value)
           field = name
           if (name == "types") { types = value; gsub(/[ \t]+/, ",", types) }
           else if (name == "uris") uris = value
           else if (name == "suites") { suites = value; gsub(/[ \t]+/, ",", suites) }
           else if (name == "components") { comps = value; gsub(/[ \t]+/, ",", comps) }
           else if (name == "enabled") enabled = value
         }
         END { flush() }' "$file"
  done
}

# host_mirror: the URI of the host's first Debian archive source: binary
# packages, component main, a Debian suite (not the security archive's).
host_mirror() {
  apt_sources | awk '{
      n = split($3, s, ","); debian = 0
      for (i = 1; i <= n; i++) {
        base = s[i]; sub(/-(updates|backports|proposed-updates)$/, "", base)
        if (base ~ /^(buzz|rex|bo|hamm|slink|potato|woody|sarge|etch|lenny|squeeze|wheezy|jessie|stretch|buster|bullseye|bookworm|trixie|forky|duke|sid|stable|testing|unstable|oldstable|oldoldstable|experimental)$/) debian = 1
      }
      if ($1 ~ /(^|,)deb(,|$)/ && ("," $4 ",") ~ /,main,/ && debian) { print $2; exit }
    }' | sed 's:/*$::'
}

# host_acquire: the host's apt Acquire settings, as apt.conf lines, without
# the ones that describe this apt itself (its index targets, the CD-ROM) or
# name a program on the host.
host_acquire() {
  apt-config dump 2>/dev/null | grep '^Acquire::' |
    grep -v -e '^Acquire::IndexTargets' -e '^Acquire::cdrom' -e '^Acquire::Changelogs' -e '^Acquire::CompressionTypes' -e 'Proxy-Auto-Detect' -e ' "";$' || true
}

# host_proxy: the HTTP proxy the host reaches the archive through: its
# http_proxy, else apt's Acquire::http::Proxy; nothing for none.
host_proxy() {
  local proxy=${http_proxy:-}
  if [ -z "$proxy" ]; then
    proxy=$(apt-config dump --format '%v%n' Acquire::http::Proxy 2>/dev/null | head -n 1)
  fi
  case $proxy in DIRECT | direct | false) proxy= ;; esac
  echo "$proxy"
}

for tool in unshare findmnt chroot tar git apt-config df; do
  command -v "$tool" >/dev/null || lt_die "$tool is not on PATH: cannot make or enter a minimal system"
done
if [ -z "$mirror" ]; then
  mirror=$(host_mirror)
  if [ -z "$mirror" ]; then
    lt_die "this machine's apt has no Debian archive among its sources (/etc/apt/sources.list," \
      "/etc/apt/sources.list.d/): give the Debian archive (a mirror of it) to use," \
      "as --mirror URL or LINTROVE_MIRROR=URL"
  fi
fi
proxy=$(host_proxy)
lt_say "the archive: $mirror${proxy:+ (through the proxy $proxy)}"
mkdir -p "$fresh"

# Free space, before anything is written: a full disk would leave even the
# step logs empty.
need_mb=$need_run_mb
if [ "$tests" = 1 ]; then need_mb=$need_test_mb; fi
if [ ! -s "$tarball" ]; then need_mb=$((need_mb + need_minbase_mb)); fi
free_mb=$(($(df -Pk -- "$fresh" | awk 'NR == 2 {print $4}') / 1024))
if [ "$free_mb" -lt "$need_mb" ]; then
  what="the root with the run set and both programs"
  if [ "$tests" = 1 ]; then what="the root with the test set and every tree"; fi
  if [ ! -s "$tarball" ]; then what="the bare minimal system and its tarball, and $what"; fi
  lt_die "not enough free space: $fresh has $free_mb MB free, and this run needs about $need_mb MB there ($what);" \
    "free $((need_mb - free_mb)) MB more, or give it another build folder (LINTROVE_BUILD)"
fi
mkdir -p "$run_logs"

if ! command -v debootstrap >/dev/null; then
  lt_say "installing debootstrap (log: $run_logs/install-debootstrap.log)"
  # Waiting for another apt that runs at the same time, rather than failing.
  # shellcheck disable=SC2015  # lt_die ends the command
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -q >"$run_logs/install-debootstrap.log" 2>&1 &&
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -q \
      --no-install-recommends debootstrap >>"$run_logs/install-debootstrap.log" 2>&1 ||
    { tail -n 25 "$run_logs/install-debootstrap.log" >&2; lt_die "could not install debootstrap (log: $run_logs/install-debootstrap.log)"; }
fi
proxy_env=()
if [ -n "$proxy" ]; then proxy_env=(env "http_proxy=$proxy" "https_proxy=${https_proxy:-$proxy}"); fi

# The bare minimal system, made once and kept as a tarball.
if [ ! -s "$tarball" ]; then
  new_root="$fresh/minbase-$suite-$stamp-$$"
  made_roots+=("$new_root")
  # A release newer than this debootstrap (it has no script of that name) is
  # made as unstable is.
  script=()
  # An archive reached over https needs the certificates in the new system.
  https=
  case $mirror in https://*) https=1 ;; esac
  if [ ! -e "/usr/share/debootstrap/scripts/$suite" ] && [ -e /usr/share/debootstrap/scripts/sid ]; then
    script=(/usr/share/debootstrap/scripts/sid)
  fi
  step "debootstrap $suite" "$run_logs/debootstrap.log" \
    "${sudo_cmd[@]}" "${proxy_env[@]}" unshare --mount --propagation private --pid --fork --kill-child \
    debootstrap --variant=minbase --include="git${https:+,ca-certificates}" "$suite" "$new_root" "$mirror" \
    "${script[@]}" || report
  gone_from "$new_root" || exit 1
  tarball_part="$tarball.$$.part"
  step "minbase tarball" "$run_logs/tarball.log" \
    "${sudo_cmd[@]}" tar --numeric-owner -C "$new_root" -cf "$tarball_part" . || report
  "${sudo_cmd[@]}" mv -f "$tarball_part" "$tarball"
  tarball_part=
  remove_root "$new_root"
fi

new_root="$fresh/root-$suite-$stamp-$$"
made_roots+=("$new_root")
"${sudo_cmd[@]}" mkdir "$new_root"
# The root's apt reaches the archive as the host's does: the same mirror (the
# tarball may have been made from another), the host's Acquire settings, and
# its proxy.
apt_conf=$(host_acquire)
if [ -n "$proxy" ] && ! grep -q '^Acquire::http::Proxy ' <<<"$apt_conf"; then
  apt_conf+=$'\n'"Acquire::http::Proxy \"$proxy\";"
fi
step "unpack" "$run_logs/unpack.log" \
  "${sudo_cmd[@]}" sh -c 'tar --numeric-owner -C "$1" -xf "$2" && cp -L /etc/resolv.conf "$1/etc/resolv.conf" &&
    echo "deb $3 $4 main" >"$1/etc/apt/sources.list" &&
    { echo "// The host'"'"'s apt settings for reaching the archive (tools/fresh-debian.sh)"; echo "$5"; } \
      >"$1/etc/apt/apt.conf.d/01host-acquire" && cat "$1/etc/apt/sources.list" "$1/etc/apt/apt.conf.d/01host-acquire"' \
  unpack "$new_root" "$tarball" "$mirror" "$suite" "$apt_conf" || report
head=$(git -C "$root" rev-parse HEAD)
step "clone" "$run_logs/clone.log" \
  "${sudo_cmd[@]}" sh -c 'git -c safe.directory="*" clone --quiet --no-hardlinks "$1" "$2" &&
    git -C "$2" checkout --quiet --detach "$3"' clone "$root" "$new_root/root/lintrove" "$head" || report
lt_say "testing commit $(git -C "$root" log -1 --format='%h %s' HEAD) on $suite"

# Whether the release's archive has Wine at all (Debian testing may not).
if ! in_root "Wine in the archive" sh -c 'apt-get -q update && apt-cache policy wine wine64 &&
    for p in wine wine64; do
      apt-cache policy "$p" | grep -q "Candidate: [0-9]" || { echo "no package $p in the archive"; exit 1; }
    done'; then
  if grep -q '^no package' "$run_logs/Wine-in-the-archive.log"; then
    lt_say "$suite has no Wine: its archive ($mirror) holds no $(sed -n 's/^no package \(.*\) in the archive$/\1/p' \
      "$run_logs/Wine-in-the-archive.log" | head -n 1) package, so the commands cannot run there"
  fi
  report
fi

# install_set SET: the step that installs SET in the root, and then what apt
# said it fetched and unpacked for it (the figures of docs/setup.md), from
# the log that the step's install wrote there.
install_set() {
  local mark="$run_logs/.install-$1" log figures
  : >"$mark"
  if ! in_root "install $1 set" tools/install-deps.sh "$1"; then
    rm -f "$mark"
    return 1
  fi
  log=$("${sudo_cmd[@]}" find "$new_root/root/lintrove/build/logs" -name 'install-deps-*.log' -newer "$mark" \
    -print -quit 2>/dev/null) || log=
  rm -f "$mark"
  if [ -z "$log" ]; then
    lt_say "install $1 set: nothing to install"
    return 0
  fi
  figures=$("${sudo_cmd[@]}" grep -h -E '^[0123456789]+ upgraded, |^Need to get |^After this operation, ' "$log" |
    tr '\n' ' ') || figures=
  lt_say "install $1 set: apt said: ${figures:-nothing of what it fetched}"
}

# build_size WHEN: the size of the build folder in the root, said.
build_size() {
  local size
  size=$("${sudo_cmd[@]}" du -sh "$new_root/root/lintrove/build" 2>/dev/null | cut -f1) || size=
  lt_say "the build folder in $suite's root after $1: ${size:-none}"
}

# The sets are installed with the network; the commands then run without it
# (their own install step finds everything there), in namespaces where the
# host's X displays are out of reach.
shots=(build/GdipLintrove-screenshot.png build/GdipLintrove-win64-screenshot.png)
if install_set run; then
  if in_root --net "versions" bash -c '. tools/lib/lintrove.sh versions && wineserver=$(lt_wineserver) &&
      wine --version && echo "wineserver $wineserver," &&
      echo "the 32-bit program under $(lt_wine_for_32_bit)," &&
      dpkg-query -W -f "\${Package} \${Version}\n" cmake llvm gcc-mingw-w64-i686 wine xvfb'; then
    lt_say "on $suite: $(tr '\n' ' ' <"$run_logs/versions.log")"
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
  build_size "tools/run.sh and tools/run.sh --64"
fi
if [ "$tests" = 1 ]; then
  if install_set test; then
    in_root --net "test.sh" tools/test.sh || true
    build_size "tools/test.sh"
  fi
fi
lt_say "the root took $("${sudo_cmd[@]}" du -sxm "$new_root" | cut -f1) MB; $fresh has $(($(df -Pk -- "$fresh" | awk 'NR == 2 {print $4}') / 1024)) MB free"
report
exit
}
