# shellcheck shell=bash
# Part of the commands' library (tools/lib/lintrove.sh, which sources it):
# the environment every Wine the commands start runs in, where Wine's server
# is, which Wine session a process is to use, and the one way the commands
# start an X server of their own, so that the user's display is never
# touched. What a Wine session is and where each lives: docs/testing.md, "How
# the Windows tests share the displays".

# lt_wine_env PREFIX [errors]: exports the environment of a Wine in PREFIX:
# the prefix, Wine's debug output off (with "errors": Wine's error messages
# kept, for a log that a person reads), no Mono or Gecko installer (a prefix
# would otherwise ask for them and wait), a locale with a UTF-8 charset
# (lt_wine_locale), and none of the variables of lt_wine_unset_names.
lt_wine_env() {
  export WINEPREFIX=$1
  if [ "${2:-}" = errors ]; then export WINEDEBUG=fixme-all; else export WINEDEBUG=-all; fi
  export WINEDLLOVERRIDES='mscoree,mshtml='
  lt_wine_locale
  lt_wine_unset
}

# lt_wine_unset_names: the variables that every Wine of the commands runs
# without (a session's session.env unsets them too):
#  - TMPDIR: Debian 13's Wine 10 (10.0~repack-6) crashes whenever TMPDIR is
#    set, to any folder, /tmp too ("free(): invalid pointer" in wineserver,
#    SIGSEGV in wine), and Debian 12's Wine 8 keeps its server's socket there,
#    where every Wine of a prefix has to look for it: so every Wine the
#    commands and tests start runs without one, and uses /tmp;
#  - a user's own Wine settings, which are not those of the commands'
#    prefixes: WINEARCH (win32 for a user's 32-bit prefixes: a 64-bit prefix
#    refuses to start with it), another loader, server or DLL path.
lt_wine_unset_names() {
  echo TMPDIR WINEARCH WINELOADER WINESERVER WINEDLLPATH
}

# lt_wine_unset: the variables of lt_wine_unset_names unset.
lt_wine_unset() {
  local name
  for name in $(lt_wine_unset_names); do unset "$name"; done
}

# lt_wine_locale: Wine turns file names into Windows ones through the
# locale's charset, and without UTF-8 (LC_ALL=C, a Latin-1 locale) a folder
# whose name has a letter outside ASCII is one it cannot open. When the
# locale this process runs in has another charset, the character type is
# exported as the same locale in UTF-8 where the system has it, else
# C.UTF-8; every other category (the language of Wine's texts among them)
# stays as it was.
lt_wine_locale() {
  local charmap ctype utf8
  charmap=$(locale charmap 2>/dev/null) || charmap=
  if [ "$charmap" = UTF-8 ]; then return 0; fi
  ctype=${LC_ALL:-${LC_CTYPE:-${LANG:-C}}}
  if [ -n "${LC_ALL:-}" ]; then
    # LC_ALL outranks every category: its value moves to LANG, which each
    # category not set on its own takes.
    export LANG=$LC_ALL
    unset LC_ALL
  fi
  utf8=C.UTF-8
  case ${ctype%%[.@]*} in
    C | POSIX | '') ;;
    *) if LC_ALL=${ctype%%[.@]*}.UTF-8 locale charmap 2>/dev/null | grep -qx UTF-8; then utf8=${ctype%%[.@]*}.UTF-8; fi ;;
  esac
  export LC_CTYPE=$utf8
}

# The folders where Debian's Wine packages keep wineserver off the PATH: Debian
# 12 and 13 in /usr/lib/wine (beside wine64), unstable's packages in the
# multiarch folders.
_lt_wineserver_folders=(
  /usr/lib/wine
  /usr/lib/x86_64-linux-gnu/wine
  /usr/lib/i386-linux-gnu/wine
  /usr/lib/x86_64-linux-gnu/wine/x86_64-unix
  /usr/lib/i386-linux-gnu/wine/i386-unix
  /usr/lib64/wine
  /usr/lib32/wine
)

# lt_wineserver [FOLDER...]: Wine's server, printed: the one on the PATH, else
# the first in the FOLDERs (default: where Debian's packages keep it). Without
# one, says that wineserver is missing and where it looked, and fails.
lt_wineserver() {
  local folder
  if [ $# -eq 0 ]; then set -- "${_lt_wineserver_folders[@]}"; fi
  if command -v wineserver; then return 0; fi
  for folder in "$@"; do
    if [ -f "$folder/wineserver" ] && [ -x "$folder/wineserver" ]; then
      printf '%s\n' "$folder/wineserver"
      return 0
    fi
  done
  lt_say "wineserver is missing: not on the PATH ($PATH), nor in any of $*; Wine is not installed" \
    "(tools/install-deps.sh run installs it)"
  return 1
}

# lt_wine_forget_server PREFIX: the folder that Debian's Wine made for the
# server of PREFIX outside it removed, once no server runs there. Its
# wineserver makes one with mkdtemp (/tmp/wine-XXXXXX: every Wine here runs
# without TMPDIR) for its socket, names it in PREFIX/wineserver, and never
# removes it; a prefix made afresh at every start (a session's copy) would
# leave one behind each time. Only the server folder of PREFIX itself
# (server-DEVICE-INODE, as Wine names it) goes, then the folder if that left
# it empty, then the record.
lt_wine_forget_server() {
  local prefix=$1 name='' device inode folder
  [ -f "$prefix/wineserver" ] || return 0
  IFS= read -r name <"$prefix/wineserver" || true
  case $name in
    wine-??????) ;;
    *) return 0 ;;
  esac
  case ${name#wine-} in
    *[!abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789]*) return 0 ;;
  esac
  folder=/tmp/$name
  if [ -d "$folder" ] && [ ! -L "$folder" ] && [ -O "$folder" ] &&
    read -r device inode < <(stat -c '%d %i' -- "$prefix"); then
    rm -rf -- "${folder:?}/$(printf 'server-%x-%x' "$device" "$inode")"
    rmdir -- "$folder" 2>/dev/null || true
  fi
  rm -f -- "$prefix/wineserver"
}

# lt_wine_for_32_bit: which Wine runs the 32-bit program here, for what a
# command prints: Debian's wine32, or, where that is not installed, wine64
# itself (WoW64: the 32-bit program's Windows side in a 64-bit Wine, as Debian
# unstable has it; see tools/install-deps.sh).
lt_wine_for_32_bit() {
  local version
  version=$(wine --version 2>/dev/null) || version="Wine, version unknown"
  if dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "install ok installed"; then
    echo "wine32 ($version)"
  else
    echo "wine64 in WoW64, no wine32 installed ($version)"
  fi
}

# lt_session_folder BUILD [NAME]: the folder of the Wine session NAME of the
# tree BUILD, or, without NAME, of the session this process is to use: the
# display that ctest's resource allocation gave the test
# (CTEST_RESOURCE_GROUP_0_DISPLAYS, "id:NAME,slots:1"), else
# $LINTROVE_SESSION, else the default one. Fails, saying why, on a name that
# is not one. The harness has the same lookup (tests/e2e/harness/config.py).
lt_session_folder() {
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
    '' | default) printf '%s\n' "$build/wine" ;;
    *[!abcdefghijklmnopqrstuvwxyz0123456789_]*)
      lt_say "'$name' names no Wine session (a session's name is lower-case letters, digits and _)"
      return 1
      ;;
    *) printf '%s\n' "$build/wine/sessions/$name" ;;
  esac
}

# lt_display_pool_size: how many 96-DPI sessions a tree's display tests share,
# from the cores this process may use (nproc, so taskset counts): half of
# them, since the two Windows trees test side by side, at least 2 and at most
# 8. $LINTROVE_DISPLAYS sets the number instead (1 for the default session
# alone). Fails, saying why, on a value that is not a number of 1 or more.
lt_display_pool_size() {
  local size=${LINTROVE_DISPLAYS:-}
  if [ -n "$size" ]; then
    case $size in
      *[!0123456789]* | 0*)
        lt_say "LINTROVE_DISPLAYS takes a number of displays of 1 or more, not '$size'"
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

# lt_display_pool COUNT: the names of a pool of that many displays, the
# default session first.
lt_display_pool() {
  local i
  echo default
  for ((i = 2; i <= $1; i++)); do echo "pool$i"; done
}

# lt_display_spec NAME...: CTest's resource spec file listing the displays
# NAME (resource "displays", one slot each), on stdout.
lt_display_spec() {
  local name ids=()
  for name in "$@"; do ids+=("{\"id\": \"$name\"}"); done
  local IFS=,
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"displays": [%s]}]}\n' "${ids[*]}"
}

# lt_in_session [--output OUT ERR] FOLDER COMMAND...: runs COMMAND as a step
# in the Wine session of FOLDER (a cross tree): starts it (or waits, saying
# so, for the run that has it), in its default session alone, no pool of
# displays beside it; with --output COMMAND's stdout goes to the file OUT and
# its stderr to ERR. Stops the session then, also when COMMAND failed, and
# returns COMMAND's status.
lt_in_session() {
  local redirect=() status=0
  if [ "$1" = --output ]; then redirect=("$2" "$3"); shift 3; fi
  local folder=$1
  shift
  lt_say "starting the Wine session of $folder, or waiting for the run that has it (log: $folder/wine/wineboot.log)"
  LINTROVE_DISPLAYS=1 lt_session_start "$folder"
  if [ "${#redirect[@]}" -gt 0 ]; then
    lt_run_step "$@" >"${redirect[0]}" 2>"${redirect[1]}" || status=$?
  else
    lt_run_step "$@" || status=$?
  fi
  lt_session_stop "$folder" || exit 1
  return "$status"
}

# The screen of the commands' Xvfb: room for the dialog and a message box
# beside it.
_lt_xvfb_screen=1280x1024x24

# lt_start_xvfb DIR [SCREEN]: starts an Xvfb on a display it picks itself (one
# no other server has), with the screen SCREEN (WIDTHxHEIGHTxDEPTH; default
# 1280x1024x24), and exports DISPLAY. It runs in a session of its own, so
# that a Ctrl-C reaches it only through whoever ends it, after the programs on
# it. Its output goes to DIR/xvfb.log, its display number to DIR/display, and
# "PID START" to DIR/xvfb.pid (end it with lt_is_process on that pair). Ends
# the command, saying why and naming the log, when it names no display within
# 30 s.
lt_start_xvfb() {
  local dir=$1 screen=${2:-$_lt_xvfb_screen} pid start display
  lt_need Xvfb xvfb
  : >"$dir/display"
  setsid Xvfb -displayfd 5 -screen 0 "$screen" -nolisten tcp -noreset \
    5>"$dir/display" </dev/null >"$dir/xvfb.log" 2>&1 &
  pid=$!
  lt_read_start start "$pid"
  echo "$pid $start" >"$dir/xvfb.pid"
  if ! lt_wait_for 30 _lt_xvfb_named_display "$dir" "$pid" "$start"; then
    lt_die "Xvfb named no display within 30 s (log: $dir/xvfb.log): $(tr '\n' ' ' <"$dir/xvfb.log")"
  fi
  display=$(tr -dc '0123456789' <"$dir/display")
  export DISPLAY=":$display"
}

# _lt_xvfb_named_display DIR PID START: whether the Xvfb has written its
# display number; ends the command when it has ended instead.
_lt_xvfb_named_display() {
  if grep -q '[0123456789]' "$1/display"; then return 0; fi
  if lt_not_process "$2" "$3"; then
    lt_die "Xvfb could not start (log: $1/xvfb.log): $(tr '\n' ' ' <"$1/xvfb.log")"
  fi
  return 1
}

# lt_xvfb_screen: the default screen of lt_start_xvfb, printed.
lt_xvfb_screen() {
  printf '%s\n' "$_lt_xvfb_screen"
}
