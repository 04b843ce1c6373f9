# Sourced by the project's commands: configure and build a tree quietly, with
# the log shown only when a step fails. Expects $root (the checkout).

# configure DIR [cmake args...]: cheap when nothing changed, and it mends a
# tree whose last configure failed.
configure() {
  local dir=$1
  shift
  mkdir -p "$(dirname "$dir")"
  cmake -S "$root" -B "$dir" "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log" >&2; exit 1; }
}

# build_tree DIR [TARGET...]: everything, or just the targets named.
build_tree() {
  local dir=$1
  shift
  local targets=()
  if [ $# -gt 0 ]; then targets=(--target "$@"); fi
  cmake --build "$dir" -j "$(nproc)" "${targets[@]}" >"$dir.build.log" 2>&1 ||
    { tail -n 60 "$dir.build.log" >&2; exit 1; }
}
