#!/usr/bin/env bash
# Installs what the project's commands need on Debian 12 (bookworm) or 13
# (trixie), in sets whose package names both releases have:
#   run    building the 32- and 64-bit programs and running them under Wine
#          (tools/run.sh): Python, CMake, make, MinGW-w64 (whose gcc also
#          preprocesses the resource script), llvm-rc, Wine, its fonts, Xvfb,
#          the X utilities and ImageMagick for the screenshot;
#   test   run, and what the tests add (tools/test.sh): the native compilers
#          and sanitizer runtimes, clang for the fuzzers and the clang
#          trees, lld for the clang trees, GoogleTest, xdotool, unzip,
#          optipng and gifsicle for the pictures;
#   bench  run, and what the benchmarks add (bench/run.sh): the native
#          compiler, GoogleTest, Google Benchmark, SDL2;
#   all    every set (the default).
# Quiet when everything is there already; says what it installs; loud when
# something fails.
set -euo pipefail

usage="usage: tools/install-deps.sh [run|test|bench|all]"
run_set=(
  cmake make python3
  g++-mingw-w64-i686 gcc-mingw-w64-i686 mingw-w64-tools binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  llvm
  wine wine32:i386 wine64 fonts-wine libxi6:i386
  xvfb x11-utils imagemagick
)
test_set=(
  g++ clang lld libclang-rt-dev googletest libgtest-dev
  fonts-liberation xdotool xauth optipng gifsicle unzip
)
bench_set=(g++ googletest libgtest-dev libbenchmark-dev libsdl2-dev)
case ${1:-all} in
  run) packages=("${run_set[@]}") ;;
  test) packages=("${run_set[@]}" "${test_set[@]}") ;;
  bench) packages=("${run_set[@]}" "${bench_set[@]}") ;;
  all) packages=("${run_set[@]}" "${test_set[@]}" "${bench_set[@]}") ;;
  -h | --help) echo "$usage"; exit 0 ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then echo "$usage" >&2; exit 2; fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

need_i386=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then need_i386=1; fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "$need_i386" -eq 0 ] && [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "install-deps: installing ${missing[*]:-(i386 architecture)} (a few minutes the first time)" >&2
run() {
  if ! "$@" >>"$log" 2>&1; then
    echo "install-deps: failed: $*" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}
if [ "$need_i386" -eq 1 ]; then run "${sudo_cmd[@]}" dpkg --add-architecture i386; fi
run "${sudo_cmd[@]}" apt-get update -q
run "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
