#!/usr/bin/env bash
set -euo pipefail

# shellcheck source=tools/lib/lintrove.sh
. "$(dirname -- "${BASH_SOURCE[0]}")/../tools/lib/lintrove.sh" package
root=$(lt_root)
lt_usage "usage: tools/package.sh [-h|--help]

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
$(lt_build_help)
  SOURCE_DATE_EPOCH
                  the date of the archives' entries, in seconds since 1970
                  (default: the last commit's time)"

lt_no_arguments "$@"
build=$(lt_build_folder)
packages="$build/packages"
sums_partial="$packages/SHA256SUMS.partial"
cleanup() {
  rm -f "$sums_partial"
}
lt_handle_interrupts cleanup

"$root/tools/install-deps.sh" run

mkdir -p "$packages"
archives=()
for name in win32 win64; do
  tree="$build/$name"
  lt_configure "$build" "$name" -DLINTROVE_TESTS=IF_FOUND
  # What the archive holds, and nothing else of the tree (no test, no
  # benchmark); the ReadMe and the licence are made when the tree is configured.
  lt_build_tree "$build" "$name" GdipLintrove cursors
  lt_say "making the $name archive (log: $tree.package.log)"
  lt_run_step env -C "$tree" cpack --config CPackConfig.cmake >"$tree.package.log" 2>&1 ||
    { cat "$tree.package.log" >&2; lt_die "CPack could not make the $name archive (log: $tree.package.log)"; }
  archive=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$tree/CPackConfig.cmake").zip
  cp "$tree/packages/$archive" "$packages/"
  archives+=("$archive")
done

(cd "$packages" && sha256sum "${archives[@]}") >"$sums_partial"
mv "$sums_partial" "$packages/SHA256SUMS"
for archive in "${archives[@]}"; do echo "$packages/$archive"; done
echo "$packages/SHA256SUMS"
