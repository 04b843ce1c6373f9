# Sourced by the project's commands: the environment every Wine they start runs
# in. Tests read it back from a session's session.env, which
# tools/wine-session.sh writes from here.

# wine_env PREFIX: exports the prefix, Wine's debug output off, and no Mono or
# Gecko installer (a prefix would otherwise ask for them and wait).
wine_env() {
  export WINEPREFIX=$1
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES='mscoree,mshtml='
}
