# shellcheck shell=bash
# Part of the commands' library (tools/lib/lintrove.sh, which sources it): the
# build trees. Each tree is configured by its preset in CMakePresets.json, in
# BUILD/NAME of the build folder BUILD; the presets are the one description of
# the trees (what each holds, which the test command makes, which of them it
# only builds). Configures and builds quietly: one line saying what is built
# and where its log is, and the end of the log shown only when a step fails.

# lt_presets WHAT [NAME]: read from CMakePresets.json, printed:
#   text NAME  the displayName of the configure preset NAME (or of the test
#              preset NAME when no configure preset has that name)
#   trees      one line per tree that the test command makes, in the presets'
#              order: its name, "cross" (a Windows tree, tested under Wine) or
#              "native", and "test" or "build" (only built): the trees that
#              have a workflow preset, built only when it has no test step
# Ends the command, after Python's own message, when Python cannot read them.
lt_presets() {
  local status=0 root
  root=$(lt_root)
  lt_python - "$root/CMakePresets.json" "$@" <<'PYTHON' || status=$?
import json
import sys

try:
    with open(sys.argv[1], encoding="utf-8") as f:
        presets = json.load(f)
    configure = {p["name"]: p for p in presets["configurePresets"]}
    tests = {p["name"]: p for p in presets.get("testPresets", [])}
except (OSError, ValueError, KeyError, TypeError) as e:
    sys.exit("%s: %s: %s" % (sys.argv[1], type(e).__name__, e))
what = sys.argv[2]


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
    sys.exit("no query " + what)
PYTHON
  if [ "$status" -ne 0 ]; then
    lt_die "$(lt_python_path) could not read the build trees from $root/CMakePresets.json" \
      "(exit $status; its message above)"
  fi
}

# lt_configure BUILD NAME [CMAKE-ARG...]: the tree BUILD/NAME as the preset
# NAME describes it, with the arguments after the preset's
# (-DLINTROVE_TESTS=IF_FOUND for a command that builds the program alone);
# cheap when nothing changed, and it mends a tree whose last configure
# failed. Ends the command, showing the end of the log, when CMake fails.
lt_configure() {
  local dir="$1/$2" name=$2 text status=0 root
  shift 2
  lt_need cmake cmake
  root=$(lt_root)
  mkdir -p "${dir%/*}"
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    text=$(lt_presets text "$name")
    lt_say "configuring $name, $text (log: $dir.configure.log)"
  fi
  cmake -S "$root" --preset "$name" -B "$dir" "$@" >"$dir.configure.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$dir.configure.log" >&2
    lt_die "cmake --preset $name could not configure $dir (exit $status; the end of its log above: $dir.configure.log)"
  fi
}

# lt_build_tree BUILD NAME [TARGET...]: everything in the tree BUILD/NAME, or
# just the targets named, as a step (an interrupt stops the compilers too).
# Ends the command, showing the end of the log, when the build fails.
lt_build_tree() {
  local dir="$1/$2" name=$2 text status=0 targets=()
  shift 2
  if [ $# -gt 0 ]; then targets=(--target "$@"); fi
  text=$(lt_presets text "$name")
  lt_say "building $name, $text${1:+ ($*)} (log: $dir.build.log)"
  lt_run_step cmake --build "$dir" -j "$(nproc)" "${targets[@]}" >"$dir.build.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$dir.build.log" >&2
    lt_die "cmake --build $dir failed (exit $status; the end of its log above: $dir.build.log)"
  fi
}

# lt_build_trees BUILD NAME...: every tree named, built side by side
# (lt_side_by_side) within one budget of $(nproc) jobs: a job server of make's
# kind that every tree's make takes its jobs from. Each tree's log is its own;
# when one fails, the end of its log is shown and the command ends, once every
# build has ended.
_lt_failed_builds=()
lt_build_trees() {
  local build=$1 name text pool jobs items=() take=0
  shift
  for name in "$@"; do
    text=$(lt_presets text "$name")
    lt_say "building $name, $text (log: $build/$name.build.log)"
  done
  # The pool holds a token for every job but one, the one each build takes
  # first; every build but the first takes a token before it starts, and each
  # gives one back when it ends.
  jobs=$(nproc)
  pool=$(mktemp -d)
  mkfifo "$pool/jobs"
  exec {_lt_jobs}<>"$pool/jobs"
  rm -rf "$pool"
  if [ "$jobs" -gt 1 ]; then printf "%$((jobs - 1))s" '' | tr ' ' + >&"$_lt_jobs"; fi
  for name in "$@"; do
    items+=("$take $build/$name")
    take=1
  done
  _lt_failed_builds=()
  lt_side_by_side 0 _lt_build_one _lt_built "${items[@]}" || true
  exec {_lt_jobs}>&-
  for name in "${_lt_failed_builds[@]}"; do
    tail -n 60 "$name.build.log" >&2
    lt_say "building $name failed (log: $name.build.log)"
  done
  if [ "${#_lt_failed_builds[@]}" -gt 0 ]; then exit 1; fi
}
_lt_build_one() {  # "TAKE DIR": one tree's build, a step of lt_build_trees
  local take dir status=0
  read -r take dir <<<"$1"
  if [ "$take" = 1 ]; then read -r -N 1 -u "$_lt_jobs"; fi
  env -u CMAKE_BUILD_PARALLEL_LEVEL -u MFLAGS MAKEFLAGS="-j --jobserver-auth=$_lt_jobs,$_lt_jobs" \
    cmake --build "$dir" >"$dir.build.log" 2>&1 || status=$?
  printf + >&"$_lt_jobs"
  return "$status"
}
_lt_built() {  # "TAKE DIR" STATUS
  if [ "$2" -ne 0 ]; then _lt_failed_builds+=("${1#* }"); fi
}

# lt_tree_loader BUILD NAME: the Wine loader that runs the programs of the
# cross tree BUILD/NAME (configured), as its CMake cache names it
# (LINTROVE_WINE_LOADER), printed.
lt_tree_loader() {
  local cache="$1/$2/CMakeCache.txt" loader
  if [ ! -f "$cache" ]; then lt_die "$1/$2 is not a configured build tree (no CMakeCache.txt)"; fi
  loader=$(sed -n 's/^LINTROVE_WINE_LOADER:[^=]*=//p' "$cache")
  if [ -z "$loader" ]; then lt_die "$cache names no Wine loader (LINTROVE_WINE_LOADER)"; fi
  printf '%s\n' "$loader"
}
