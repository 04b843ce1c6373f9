# Sourced by the project's commands: configure and build a tree quietly, one
# line saying what is built and where its log is, and the end of the log shown
# only when a step fails. Expects $root (the checkout) and $build (the build
# folder). Each tree is configured by its preset in CMakePresets.json, in
# $build/NAME instead of the preset's build/NAME when $build is elsewhere.

# tree_text NAME: what a build tree holds, for the progress lines.
tree_text() {
  case $1 in
    native) echo "the native tests" ;;
    asan) echo "the native tests under ASan/UBSan" ;;
    fuzz) echo "the fuzzers" ;;
    win32) echo "the 32-bit program" ;;
    win64) echo "the 64-bit program" ;;
    clang-win32) echo "the 32-bit program with clang" ;;
    clang-win64) echo "the 64-bit program with clang" ;;
    bench-native) echo "the native benchmarks" ;;
    *) echo "the tree $1" ;;
  esac
}

# configure NAME [CMAKE-ARG...]: the tree $build/NAME as the preset NAME
# describes it, with the arguments after the preset's (-DLINTROVE_TESTS=IF_FOUND
# for a command that builds the program alone); cheap when nothing changed, and
# it mends a tree whose last configure failed.
configure() {
  local name=$1 dir="$build/$1"
  shift
  mkdir -p "$build"
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    echo "configuring $(tree_text "$name") (log: $dir.configure.log)" >&2
  fi
  (cd "$root" && cmake --preset "$name" -B "$dir" "$@") >"$dir.configure.log" 2>&1 ||
    { tail -n 40 "$dir.configure.log" >&2; echo "configuring $dir failed (log: $dir.configure.log)" >&2; exit 1; }
}

# build_tree NAME [TARGET...]: everything in $build/NAME, or just the targets
# named.
build_tree() {
  local name=$1 dir="$build/$1"
  shift
  local targets=()
  if [ $# -gt 0 ]; then targets=(--target "$@"); fi
  echo "building $(tree_text "$name")${1:+ ($*)} (log: $dir.build.log)" >&2
  # In its own process group when the command can end one (tools/lib/command.sh),
  # so that an interrupt stops the compilers too.
  local runner=()
  if declare -F run_step >/dev/null; then runner=(run_step); fi
  "${runner[@]}" cmake --build "$dir" -j "$(nproc)" "${targets[@]}" >"$dir.build.log" 2>&1 ||
    { tail -n 60 "$dir.build.log" >&2; echo "building $dir failed (log: $dir.build.log)" >&2; exit 1; }
}

# tree_loader NAME: the Wine loader that runs the programs of the cross tree
# $build/NAME (configured), as its CMake cache names it (LINTROVE_WINE_LOADER).
tree_loader() {
  local cache="$build/$1/CMakeCache.txt" loader
  loader=$(sed -n 's/^LINTROVE_WINE_LOADER:[A-Z]*=//p' "$cache" 2>/dev/null)
  if [ -z "$loader" ]; then
    echo "$command: $cache names no Wine loader (LINTROVE_WINE_LOADER)" >&2
    exit 1
  fi
  echo "$loader"
}
