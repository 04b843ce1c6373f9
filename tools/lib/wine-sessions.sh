# Sourced: where the Wine sessions of a cross build tree live, and which one a
# process is to use. Every session is a name and a folder holding its prefix/,
# the record of its Xvfb and wineserver, and the session.env that its programs
# run in (tools/wine-session.sh starts and stops them all):
#   default  BUILD/wine, the tree's first session, whose prefix is made and kept
#            up to date by tools/wine-prefix.sh;
#   NAME     BUILD/wine/sessions/NAME, every other one: the pool of displays
#            that the display tests share (pool2, pool3, ...; prefixes copied
#            from the first), and any session of its own kind.
# The Python side of the tests has the same lookup (tests/e2e/harness/config.py).

# session_folder BUILD [NAME]: the folder of the session NAME of the tree BUILD,
# or, without NAME, of the session this process is to use: the display that
# ctest's resource allocation gave the test (CTEST_RESOURCE_GROUP_0_DISPLAYS,
# "id:NAME,slots:1"), else $LINTROVE_SESSION, else the default one. Fails,
# saying why, on a name that is not one.
session_folder() {
  local build=$1 name=${2-}
  if [ $# -lt 2 ]; then
    if [ -n "${CTEST_RESOURCE_GROUP_COUNT:-}" ] && [ -n "${CTEST_RESOURCE_GROUP_0_DISPLAYS:-}" ]; then
      name=${CTEST_RESOURCE_GROUP_0_DISPLAYS#id:}
      name=${name%%,*}
    else
      name=${LINTROVE_SESSION:-}
    fi
  fi
  case $name in
    '' | default) echo "$build/wine" ;;
    *[!a-z0-9_]*)
      echo "wine-sessions: '$name' names no Wine session (a session's name is lower-case letters, digits" \
        "and _)" >&2
      return 1
      ;;
    *) echo "$build/wine/sessions/$name" ;;
  esac
}

# display_pool_size: how many 96-DPI sessions a tree's display tests share,
# from the cores this process may use (nproc, so taskset counts): half of them,
# since the two Windows trees test side by side, at least 2 and at most 8.
# $LINTROVE_DISPLAYS sets the number instead (1 for the default session alone).
display_pool_size() {
  local size=${LINTROVE_DISPLAYS:-}
  if [ -n "$size" ]; then
    case $size in
      '' | *[!0-9]* | 0)
        echo "wine-sessions: LINTROVE_DISPLAYS takes a number of displays of 1 or more, not '$size'" >&2
        return 1
        ;;
    esac
    echo "$size"
    return 0
  fi
  size=$(($(nproc) / 2))
  if [ "$size" -lt 2 ]; then size=2; fi
  if [ "$size" -gt 8 ]; then size=8; fi
  echo "$size"
}

# display_pool NAME_COUNT: the names of a pool of that many displays, the
# default session first.
display_pool() {
  local i
  echo default
  for ((i = 2; i <= $1; i++)); do echo "pool$i"; done
}

# display_spec NAME...: CTest's resource spec file listing the displays NAME
# (resource "displays", one slot each), on stdout.
display_spec() {
  local name ids=()
  for name in "$@"; do ids+=("{\"id\": \"$name\"}"); done
  local IFS=,
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"displays": [%s]}]}\n' "${ids[*]}"
}
