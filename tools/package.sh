#!/usr/bin/env bash
# Makes the release archives GdipLintrove-<version>-win32.zip and
# GdipLintrove-<version>-win64.zip (CPack's ZIP generator, the version from the
# CMake project) in $LINTROVE_BUILD/packages/ (default LINTROVE_BUILD: build/ in
# the checkout). Each holds one folder: GdipLintrove.exe, Cursors\ and
# ReadMe.txt. Builds what is out of date first; installs what is missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: tools/package.sh
Makes the release archives in BUILD/packages/ (see the top of this file).
Environment: LINTROVE_BUILD (the build folder, default build/ in the checkout)"
case "$#:${1:-}" in
  0:) ;;
  1:-h | 1:--help) echo "$usage"; exit 0 ;;
  *) echo "$usage" >&2; exit 2 ;;
esac
build=${LINTROVE_BUILD:-$root/build}

"$root/tools/install-deps.sh"
. "$root/tools/build-trees.sh"

mkdir -p "$build/packages"
for cross in "win32 mingw-i686" "win64 mingw-x86_64"; do
  read -r name toolchain <<<"$cross"
  tree="$build/$name"
  configure "$tree" -DCMAKE_BUILD_TYPE=Release --toolchain "$root/cmake/$toolchain.cmake"
  # The package target builds the tree, then runs CPack into $tree/packages.
  build_tree "$tree" package
  archive=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$tree/CPackConfig.cmake").zip
  cp "$tree/packages/$archive" "$build/packages/"
  echo "$build/packages/$archive"
done
