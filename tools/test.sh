#!/usr/bin/env bash
# Builds everything and runs every test level: the native unit tests (plain and
# under AddressSanitizer/UndefinedBehaviorSanitizer), the bounded fuzz runs, and,
# under Wine on an Xvfb of the run's own, the Win32 tests and the end-to-end
# suite. Installs what is missing first. Build trees live under $LINTROVE_BUILD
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
for tree in native asan fuzz win32; do build_tree "$build/$tree"; done

status=0
for tree in native asan fuzz win32; do
  echo "== $tree tests"
  ctest --test-dir "$build/$tree" --output-on-failure -j "$jobs" || status=1
done
exit $status
