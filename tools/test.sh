#!/usr/bin/env bash
# Builds everything and runs every test level: the native unit tests (plain and
# under AddressSanitizer/UndefinedBehaviorSanitizer) and the bounded fuzz runs
# once, and then, for the 32-bit program (PE32, under wine) and the 64-bit one
# (PE32+, under wine64), each in its own tree on an Xvfb of its own, the Win32
# tests, the robustness suites, the end-to-end suite and the release archive.
# Installs what is missing first. Build trees live under $LINTROVE_BUILD
# (default: build/ in the checkout), so two runs in two trees never meet.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${LINTROVE_BUILD:-$root/build}
jobs=$(nproc)

"$root/tools/install-deps.sh"
. "$root/tools/build-trees.sh"

mkdir -p "$build"
configure "$build/native" -DCMAKE_BUILD_TYPE=Release
configure "$build/asan" -DCMAKE_BUILD_TYPE=Debug -DLINTROVE_SANITIZE=ON
configure "$build/fuzz" -DCMAKE_BUILD_TYPE=Debug -DLINTROVE_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
configure "$build/win32" -DCMAKE_BUILD_TYPE=Release --toolchain "$root/cmake/mingw-i686.cmake"
configure "$build/win64" -DCMAKE_BUILD_TYPE=Release --toolchain "$root/cmake/mingw-x86_64.cmake"
trees=(native asan fuzz win32 win64)
for tree in "${trees[@]}"; do build_tree "$build/$tree"; done

# What each tree's tests are run against, for the headings and the verdict.
describe() {
  case $1 in
    native) echo "native tests" ;;
    asan) echo "native tests under ASan/UBSan" ;;
    fuzz) echo "fuzz runs" ;;
    win32) echo "32-bit program (x86, PE32 under wine)" ;;
    win64) echo "64-bit program (x86-64, PE32+ under wine64)" ;;
  esac
}

failed=()
for tree in "${trees[@]}"; do
  echo "== $tree: $(describe "$tree")"
  ctest --test-dir "$build/$tree" --output-on-failure -j "$jobs" || failed+=("$tree")
done
if [ "${#failed[@]}" -gt 0 ]; then
  for tree in "${failed[@]}"; do echo "FAILED: $tree: $(describe "$tree")" >&2; done
  exit 1
fi
