#!/usr/bin/env bash
set -euo pipefail

usage="usage: tools/package.sh [-h|--help]

Makes the release archives GdipLintrove-<version>-win32.zip and
GdipLintrove-<version>-win64.zip (the version is the CMake project's) and
SHA256SUMS, the SHA-256 of both, in \$LINTROVE_BUILD/packages/. Each archive
holds one folder: GdipLintrove.exe, Cursors\\Pencil.cur, Cursors\\ColorPicker.cur,
ReadMe.txt and LICENSE.txt. It installs what is missing, then builds only what
the archives hold, in the trees win32/ and win64/ of \$LINTROVE_BUILD.

The same commit gives the same bytes wherever and whenever it is built: every
entry of an archive is dated SOURCE_DATE_EPOCH if set, else the time of the
last commit.

Environment:
  LINTROVE_BUILD     where the build trees and packages/ go (default: build/
                     in the checkout)
  SOURCE_DATE_EPOCH  the date of the archives' entries, in seconds since 1970
                     (default: the last commit's time)"

case $# in
  0) ;;
  1)
    case $1 in
      -h | --help) echo "$usage"; exit 0 ;;
      *) echo "package: unknown argument: $1" >&2; echo "$usage" >&2; exit 2 ;;
    esac
    ;;
  *) echo "package: too many arguments: $*" >&2; echo "$usage" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
build=${LINTROVE_BUILD:-$root/build}
packages="$build/packages"
sums_partial="$packages/SHA256SUMS.partial"
trap 'rm -f "$sums_partial"' EXIT
trap 'echo "package: interrupted" >&2; exit 130' INT
trap 'echo "package: terminated" >&2; exit 143' TERM

"$root/tools/install-deps.sh"
. "$root/tools/build-trees.sh"

mkdir -p "$packages"
archives=()
for cross in "win32 mingw-i686" "win64 mingw-x86_64"; do
  read -r name toolchain <<<"$cross"
  tree="$build/$name"
  echo "package: building the $name program and its archive (logs: $tree.build.log, $tree.package.log)"
  configure "$tree" -DCMAKE_BUILD_TYPE=Release --toolchain "$root/cmake/$toolchain.cmake"
  # What the archive holds, and nothing else of the tree (no test, no
  # benchmark); the ReadMe and the licence are made when the tree is configured.
  build_tree "$tree" GdipLintrove cursors
  (cd "$tree" && cpack --config CPackConfig.cmake) >"$tree.package.log" 2>&1 ||
    { cat "$tree.package.log" >&2; echo "package: CPack could not make the $name archive" >&2; exit 1; }
  archive=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$tree/CPackConfig.cmake").zip
  cp "$tree/packages/$archive" "$packages/"
  archives+=("$archive")
done

(cd "$packages" && sha256sum "${archives[@]}") >"$sums_partial"
mv "$sums_partial" "$packages/SHA256SUMS"
for archive in "${archives[@]}"; do echo "$packages/$archive"; done
echo "$packages/SHA256SUMS"
