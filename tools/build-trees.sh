# Sourced by the project's commands: configure and build a tree quietly, one
# line saying what is built and where its log is, and the end of the log shown
# only when a step fails. Expects $root (the checkout).

# tree_text DIR: what a build tree holds, for the progress lines.
tree_text() {
  case $(basename "$1") in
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

# configure DIR [cmake args...]: cheap when nothing changed, and it mends a
# tree whose last configure failed.
configure() {
  local dir=$1
  shift
  mkdir -p "$(dirname "$dir")"
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    echo "configuring $(tree_text "$dir") (log: $dir.configure.log)" >&2
  fi
  cmake -S "$root" -B "$dir" "$@" >"$dir.configure.log" 2>&1 ||
    { tail -n 40 "$dir.configure.log" >&2; echo "configuring $dir failed (log: $dir.configure.log)" >&2; exit 1; }
}

# build_tree DIR [TARGET...]: everything, or just the targets named.
build_tree() {
  local dir=$1
  shift
  local targets=()
  if [ $# -gt 0 ]; then targets=(--target "$@"); fi
  echo "building $(tree_text "$dir")${1:+ ($*)} (log: $dir.build.log)" >&2
  # In its own process group when the command can end one (tools/command.sh),
  # so that an interrupt stops the compilers too.
  local runner=()
  if declare -F run_step >/dev/null; then runner=(run_step); fi
  "${runner[@]}" cmake --build "$dir" -j "$(nproc)" "${targets[@]}" >"$dir.build.log" 2>&1 ||
    { tail -n 60 "$dir.build.log" >&2; echo "building $dir failed (log: $dir.build.log)" >&2; exit 1; }
}
