# Sourced by the project's commands: the environment every Wine they start runs
# in. Tests read it back from a session's session.env, which
# tools/wine-session.sh writes from here.

# wine_env PREFIX [errors]: exports the prefix, Wine's debug output off (with
# "errors": Wine's error messages kept, for a log that a person reads), and no
# Mono or Gecko installer (a prefix would otherwise ask for them and wait).
wine_env() {
  export WINEPREFIX=$1
  if [ "${2:-}" = errors ]; then export WINEDEBUG=fixme-all; else export WINEDEBUG=-all; fi
  export WINEDLLOVERRIDES='mscoree,mshtml='
}

# wine_session_env BUILD: the session.env of the Wine session that a test or
# command of build tree BUILD runs in. $LINTROVE_SESSION=NAME names one of the
# tree's further sessions (BUILD/wine/sessions/NAME/, tools/wine-session.sh
# starts them); without it, or with "default", the tree's first session
# (BUILD/wine).
wine_session_env() {
  case ${LINTROVE_SESSION:-default} in
    default) echo "$1/wine/session.env" ;;
    *) echo "$1/wine/sessions/$LINTROVE_SESSION/session.env" ;;
  esac
}
