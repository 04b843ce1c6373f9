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
