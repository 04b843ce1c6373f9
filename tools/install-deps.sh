#!/usr/bin/env bash
# Installs what the project's commands need on Debian, in sets. Quiet when
# everything is there already; says what it installs and where apt's output
# goes; loud when something fails.
set -euo pipefail

# shellcheck source=tools/lib/lintrove.sh
. "$(dirname -- "${BASH_SOURCE[0]}")/../tools/lib/lintrove.sh" install-deps

# The 32-bit Wine: Debian 12 and 13 run 32-bit programs with wine32 (i386
# architecture). Debian unstable's wine64 runs them itself (WoW64), and there
# wine32:i386 may not be installable beside it; see below.
i386_set=(wine32:i386 libxi6:i386)
run_set=(
  cmake make python3
  g++-mingw-w64-i686 gcc-mingw-w64-i686 mingw-w64-tools binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  llvm
  wine wine64 fonts-wine "${i386_set[@]}"
  xvfb x11-utils imagemagick
)
test_set=(
  g++ clang lld libclang-rt-dev googletest libgtest-dev
  fonts-liberation xdotool xauth gifsicle unzip
  python3-pil locales shellcheck
)
bench_set=(g++ googletest libgtest-dev libbenchmark-dev libsdl2-dev)

# package_list PACKAGE...: the packages for the help, wrapped and indented.
package_list() {
  echo "$*" | fold -s -w 64 | sed 's/^/           /; s/ *$//'
}
lt_usage "usage: tools/install-deps.sh [SET]

Installs with apt the Debian packages of a set (as root, or through sudo),
those that are missing only; quiet when none is. The sets:

  run    building the 32- and 64-bit programs and running them under Wine
         (tools/run.sh): Python, CMake, make, MinGW-w64 (whose gcc also
         preprocesses the resource script), llvm-rc, Wine (with wine32:i386,
         libxi6:i386 and the i386 architecture), its fonts, Xvfb, the X
         utilities and ImageMagick for the screenshot:
$(package_list "${run_set[@]}")
  test   run, and what the tests add (tools/test.sh): the native compilers
         and sanitizer runtimes, clang for the fuzzers and the clang trees,
         lld for the clang trees, GoogleTest, xdotool, unzip, the Liberation
         fonts, Pillow (python3-pil, for Debian's Python) and gifsicle for
         the pictures, and for the commands' own tests the locales' sources
         (locales) and shellcheck:
$(package_list "${test_set[@]}")
  bench  run, and what the benchmarks add (bench/run.sh): the native
         compiler, GoogleTest, Google Benchmark, SDL2:
$(package_list "${bench_set[@]}")
  all    every set (the default)

Where wine32:i386 cannot be installed beside wine64 (Debian unstable), and
the installed wine64 runs a 32-bit program (it is tried: a tiny one, built
with MinGW-w64, in a throwaway Wine prefix), the rest is installed without
wine32:i386 and libxi6:i386, saying so in one line; the 32-bit program then
runs under wine64 (WoW64). That finding is kept in BUILD/wine-wow64-only
until the installed wine64 changes.

  -h, --help  this text

apt's output goes to a log of the run's own, BUILD/logs/install-deps-*.log,
named when it starts.

Environment:
$(lt_build_help)"

set_name=all
case ${1:-} in
  "") ;;
  -h | --help) lt_help ;;
  run | test | bench | all) set_name=$1 ;;
  -*) lt_usage_error "unknown option: $1" ;;
  *) lt_usage_error "unknown set '$1': the sets are run, test, bench and all (--help lists what each holds)" ;;
esac
if [ $# -gt 1 ]; then lt_usage_error "one set at a time; unexpected argument: $2"; fi
case $set_name in
  run) packages=("${run_set[@]}") ;;
  test) packages=("${run_set[@]}" "${test_set[@]}") ;;
  bench) packages=("${run_set[@]}" "${bench_set[@]}") ;;
  all) packages=("${run_set[@]}" "${test_set[@]}" "${bench_set[@]}") ;;
esac

build=$(lt_build_folder)
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
# apt waits for another apt (another command installing at the same time)
# instead of failing at once.
apt_get=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=900)

installed() {  # PACKAGE: whether dpkg has it installed
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# The record that this system's wine64 runs the 32-bit program without
# wine32: the wine64 version it was found with. It holds while that version is
# installed.
wow64_record="$build/wine-wow64-only"
wine64_version() {
  dpkg-query -W -f='${Version}' wine64 2>/dev/null || true
}
wow64_only() {
  local version
  version=$(wine64_version)
  [ -n "$version" ] && [ -f "$wow64_record" ] && [ "$(cat "$wow64_record")" = "$version" ]
}

skip_i386=0
if wow64_only && ! installed wine32:i386; then skip_i386=1; fi

missing=()
for p in "${packages[@]}"; do
  if [ "$skip_i386" = 1 ] && [[ " ${i386_set[*]} " == *" $p "* ]]; then continue; fi
  if ! installed "$p"; then missing+=("$p"); fi
done
need_i386=0
if [ "$skip_i386" = 0 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then need_i386=1; fi

if [ "$need_i386" -eq 0 ] && [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

mkdir -p "$build/logs"
log="$build/logs/install-deps-$(date +%Y%m%d-%H%M%S)-$$.log"
: >"$log"
lt_say "installing ${missing[*]:-(the i386 architecture)} (a few minutes the first time; apt's output: $log)"
# must COMMAND...: COMMAND's output to the log; on failure the end of the log
# and what failed, exit 1.
must() {
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log" >&2
    lt_die "failed: $* (apt's output: $log)"
  fi
}
# try COMMAND...: the same, but only tells whether COMMAND succeeded.
try() {
  echo "+ $*" >>"$log"
  "$@" >>"$log" 2>&1
}

added_i386=0
if [ "$need_i386" -eq 1 ]; then
  must "${sudo_cmd[@]}" dpkg --add-architecture i386
  added_i386=1
fi
must "${apt_get[@]}" update
if try "${apt_get[@]}" install -y --no-install-recommends "${missing[@]}"; then exit 0; fi

# The whole set cannot be installed. Without the 32-bit Wine it may be, where
# wine64 runs 32-bit programs itself.
rest=()
for p in "${missing[@]}"; do
  if [[ " ${i386_set[*]} " != *" $p "* ]]; then rest+=("$p"); fi
done
if [ "${#rest[@]}" -eq "${#missing[@]}" ]; then
  tail -n 40 "$log" >&2
  lt_die "failed: apt-get install ${missing[*]} (apt's output: $log)"
fi
why=$(grep -m1 -E '^ *wine32(:i386)? *:' "$log" | sed 's/^ *//; s/  */ /g' || true)
echo "== without ${i386_set[*]}" >>"$log"
must "${apt_get[@]}" install -y --no-install-recommends "${rest[@]}"
# shellcheck disable=SC2143  # grep -q would end dpkg-query early, which pipefail counts as a failure
if [ "$added_i386" = 1 ] && [ -z "$(dpkg-query -W -f='${Package}:${Architecture}\n' 2>/dev/null | grep ':i386$')" ]; then
  # Nothing of it is installed: the architecture goes again, and with it the
  # i386 package lists that every apt-get update would fetch.
  must "${sudo_cmd[@]}" dpkg --remove-architecture i386
fi

# wine64_runs_32_bit: whether the installed wine64 runs a 32-bit program: a
# tiny one that exits with 42, in a throwaway prefix, without a display.
wine64_runs_32_bit() {
  local dir status=0 loader
  loader=$(command -v wine64 || echo /usr/lib/wine/wine64)
  dir=$(mktemp -d)
  printf 'int main(void) { return 42; }\n' >"$dir/probe.c"
  if ! i686-w64-mingw32-gcc -o "$dir/probe32.exe" "$dir/probe.c" >>"$log" 2>&1; then
    rm -rf "$dir"
    lt_warn "could not build the 32-bit probe with i686-w64-mingw32-gcc (log: $log)"
    return 2
  fi
  echo "+ $loader probe32.exe (a 32-bit program that exits with 42)" >>"$log"
  (
    lt_wine_env "$dir/prefix" errors
    wineserver=$(lt_wineserver) || exit 1
    unset DISPLAY
    status=0
    timeout 600 "$loader" "$dir/probe32.exe" </dev/null >>"$log" 2>&1 || status=$?
    "$wineserver" -k >/dev/null 2>&1 || true
    timeout 60 "$wineserver" -w >/dev/null 2>&1 && lt_wine_forget_server "$dir/prefix"
    exit "$status"
  ) || status=$?
  rm -rf "$dir"
  echo "+ exit $status" >>"$log"
  [ "$status" -eq 42 ]
}
lt_say "trying whether wine64 runs a 32-bit program itself (WoW64), as ${i386_set[*]} cannot be installed here"
status=0
wine64_runs_32_bit || status=$?
if [ "$status" -ne 0 ]; then
  lt_die "${i386_set[*]} cannot be installed here${why:+ ($why)}, and wine64 does not run a 32-bit program:" \
    "the 32-bit program cannot run on this system (apt's output and Wine's: $log)"
fi
wine64_version >"$wow64_record"
lt_say "going on without ${i386_set[*]}, which cannot be installed here${why:+ ($why)}: wine64" \
  "$(wine64_version) runs the 32-bit program itself (WoW64), as a tiny one showed (log: $log)"
