# Sourced by the project's commands: the environment every Wine they start runs
# in, and where Wine's server is. Tests read the environment back from a
# session's session.env, which tools/wine-session.sh writes from here.

# wine_env PREFIX [errors]: exports the prefix, Wine's debug output off (with
# "errors": Wine's error messages kept, for a log that a person reads), and no
# Mono or Gecko installer (a prefix would otherwise ask for them and wait).
# Sets $wineserver (find_wineserver), and fails as that does.
wine_env() {
  export WINEPREFIX=$1
  if [ "${2:-}" = errors ]; then export WINEDEBUG=fixme-all; else export WINEDEBUG=-all; fi
  export WINEDLLOVERRIDES='mscoree,mshtml='
  find_wineserver
}

# The folders where Debian's Wine packages keep wineserver off the PATH: Debian
# 12 and 13 in /usr/lib/wine (beside wine64), unstable's packages in the
# multiarch folders.
wineserver_folders=(
  /usr/lib/wine
  /usr/lib/x86_64-linux-gnu/wine
  /usr/lib/i386-linux-gnu/wine
  /usr/lib/x86_64-linux-gnu/wine/x86_64-unix
  /usr/lib/i386-linux-gnu/wine/i386-unix
  /usr/lib64/wine
  /usr/lib32/wine
)

# find_wineserver: sets $wineserver to Wine's server: the one on the PATH, else
# the first in $wineserver_folders. Without one, says that wineserver is
# missing and where it looked, and fails.
find_wineserver() {
  local folder
  wineserver=
  if wineserver=$(command -v wineserver); then return 0; fi
  for folder in "${wineserver_folders[@]}"; do
    if [ -f "$folder/wineserver" ] && [ -x "$folder/wineserver" ]; then
      wineserver="$folder/wineserver"
      return 0
    fi
  done
  echo "${command:-wine-env}: wineserver is missing: not on the PATH ($PATH), nor in any of" \
    "${wineserver_folders[*]}; Wine is not installed (tools/install-deps.sh run installs it)" >&2
  return 1
}

# wine_for_32_bit: which Wine runs the 32-bit program here, for what a command
# prints: Debian's wine32, or, where that is not installed, wine64 itself
# (WoW64: the 32-bit program's Windows side in a 64-bit Wine, as Debian
# unstable has it; see tools/install-deps.sh).
wine_for_32_bit() {
  local version
  version=$(wine --version 2>/dev/null || echo "Wine, version unknown")
  if dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "install ok installed"; then
    echo "wine32 ($version)"
  else
    echo "wine64 in WoW64, no wine32 installed ($version)"
  fi
}
