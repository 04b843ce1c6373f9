#!/usr/bin/env bash
# Installs what building, running and testing Lintrove needs on Debian 12.
# Quiet when everything is there already; loud when something fails.
set -euo pipefail

packages=(
  cmake make g++ clang llvm-14 libclang-rt-14-dev
  g++-mingw-w64-i686 gcc-mingw-w64-i686 mingw-w64-tools binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  googletest libgtest-dev libbenchmark-dev libsdl2-dev
  wine wine32:i386 wine64 fonts-wine fonts-liberation
  libxi6:i386
  xvfb xdotool imagemagick x11-utils xauth optipng
  gifsicle
  python3 unzip
)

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

echo "install-deps: installing ${missing[*]:-(i386 architecture)}" >&2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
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
