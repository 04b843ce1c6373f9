# Sourced by the project's commands: configure and build a tree quietly, one
# line saying what is built and where its log is, and the end of the log shown
# only when a step fails. Expects $root (the checkout) and $build (the build
# folder). Each tree is configured by its preset in CMakePresets.json, in
# $build/NAME instead of the preset's build/NAME when $build is elsewhere; the
# presets are the one description of the trees (what each holds, which the
# test command makes, which of them it only builds).

# presets_query WHAT [NAME]: read from CMakePresets.json:
#   text NAME  the displayName of the configure preset NAME (or of the test
#              preset NAME when no configure preset has that name)
#   trees      one line per tree that the test command makes, in the presets'
#              order: its name, "cross" (a Windows tree, tested under Wine) or
#              "native", and "test" or "build" (only built): the trees that
#              have a workflow preset, built only when it has no test step
presets_query() {
  python3 - "$root/CMakePresets.json" "$@" <<'PYTHON'
import json
import sys

presets = json.load(open(sys.argv[1]))
what = sys.argv[2]
configure = {p["name"]: p for p in presets["configurePresets"]}
tests = {p["name"]: p for p in presets.get("testPresets", [])}


def ancestors(name):
    inherits = configure[name].get("inherits", [])
    for parent in [inherits] if isinstance(inherits, str) else inherits:
        yield parent
        yield from ancestors(parent)


if what == "text":
    name = sys.argv[3]
    preset = configure.get(name) or tests.get(name)
    print(preset.get("displayName", name) if preset else "the tree " + name)
elif what == "trees":
    for workflow in presets.get("workflowPresets", []):
        steps = workflow["steps"]
        name = steps[0]["name"]
        kind = "cross" if "cross" in ancestors(name) else "native"
        print(name, kind, "test" if any(s["type"] == "test" for s in steps) else "build")
else:
    sys.exit("presets_query: no query " + what)
PYTHON
}

# tree_text NAME: what a build tree holds, for the progress lines.
tree_text() {
  presets_query text "$1"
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
    echo "configuring $name, $(tree_text "$name") (log: $dir.configure.log)" >&2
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
  echo "building $name, $(tree_text "$name")${1:+ ($*)} (log: $dir.build.log)" >&2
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

# build_trees NAME...: every tree named, built side by side within one budget
# of $(nproc) jobs: one make runs their builds, and each tree's own make takes
# its jobs from that make's job server. Each tree's log is its own; when one
# fails, the end of its log is shown and the command stops, once every build
# has ended.
build_trees() {
  local name dir makefile="$build/trees.mk" failed=()
  mkdir -p "$build"
  {
    echo "# The builds of tools/lib/build-trees.sh's build_trees, side by side."
    echo ".PHONY: all $*"
    echo "all: $*"
    for name in "$@"; do
      dir="$build/$name"
      rm -f "$dir.build.status"
      echo "$name:"
      # '+': the tree's make gets the job server; a failure is recorded, so
      # that the others still finish.
      printf '\t+@cmake --build %q >%q 2>&1; echo $$? >%q\n' "$dir" "$dir.build.log" "$dir.build.status" |
        sed 's/\$\([^$?]\)/$$\1/g'
    done
  } >"$makefile"
  for name in "$@"; do
    echo "building $name, $(tree_text "$name") (log: $build/$name.build.log)" >&2
  done
  local runner=()
  if declare -F run_step >/dev/null; then runner=(run_step); fi
  "${runner[@]}" env -u CMAKE_BUILD_PARALLEL_LEVEL -u MAKEFLAGS -u MFLAGS make -s -j "$(nproc)" -f "$makefile" ||
    { echo "the build of the trees $* stopped (makefile: $makefile)" >&2; exit 1; }
  for name in "$@"; do
    dir="$build/$name"
    if [ "$(cat "$dir.build.status" 2>/dev/null)" != 0 ]; then failed+=("$name"); fi
  done
  for name in "${failed[@]}"; do
    tail -n 60 "$build/$name.build.log" >&2
    echo "building $build/$name failed (log: $build/$name.build.log)" >&2
  done
  if [ "${#failed[@]}" -gt 0 ]; then exit 1; fi
}
