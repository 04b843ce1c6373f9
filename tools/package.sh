#!/usr/bin/env bash
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
command=package
. "$root/tools/lib/command.sh"
usage="usage: tools/package.sh [-h|--help]

Makes the release archives GdipLintrove-<version>-win32.zip and
GdipLintrove-<version>-win64.zip (the version is the CMake project's) and
SHA256SUMS, the SHA-256 of both, in BUILD/packages/. Each archive holds one
folder: GdipLintrove.exe, Cursors\\Pencil.cur, Cursors\\ColorPicker.cur,
ReadMe.txt and LICENSE.txt. It installs what is missing, then builds only what
the archives hold, in the trees BUILD/win32 and BUILD/win64 (the presets win32
and win64).

The same commit gives the same bytes wherever and whenever it is built: every
entry of an archive is dated SOURCE_DATE_EPOCH if set, else the time of the
last commit.

  -h, --help  this text

Environment:
$build_help
  SOURCE_DATE_EPOCH
                  the date of the archives' entries, in seconds since 1970
                  (default: the last commit's time)"

no_arguments "$@"
build=$(build_folder "$root")
packages="$build/packages"
sums_partial="$packages/SHA256SUMS.partial"
cleanup() {
  rm -f "$sums_partial"
}
handle_interrupts

"$root/tools/install-deps.sh" run
. "$root/tools/lib/build-trees.sh"

mkdir -p "$packages"
archives=()
for name in win32 win64; do
  tree="$build/$name"
  configure "$name" -DLINTROVE_TESTS=IF_FOUND
  # What the archive holds, and nothing else of the tree (no test, no
  # benchmark); the ReadMe and the licence are made when the tree is configured.
  build_tree "$name" GdipLintrove cursors
  say "making the $name archive (log: $tree.package.log)"
  run_step env -C "$tree" cpack --config CPackConfig.cmake >"$tree.package.log" 2>&1 ||
    { cat "$tree.package.log" >&2; say "CPack could not make the $name archive (log: $tree.package.log)"; exit 1; }
  archive=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$tree/CPackConfig.cmake").zip
  cp "$tree/packages/$archive" "$packages/"
  archives+=("$archive")
done

(cd "$packages" && sha256sum "${archives[@]}") >"$sums_partial"
mv "$sums_partial" "$packages/SHA256SUMS"
for archive in "${archives[@]}"; do echo "$packages/$archive"; done
echo "$packages/SHA256SUMS"
