#!/usr/bin/env bash
# Long soaks of random real-input sessions against the built program, each
# checked step by step against the independent model (tests/e2e/sessions.py).
set -euo pipefail

# shellcheck source=tools/lib/lintrove.sh
. "$(dirname -- "${BASH_SOURCE[0]}")/../../tools/lib/lintrove.sh" random-sessions
root=$(lt_root)
lt_usage "Usage: tests/e2e/random-sessions.sh [--64] [--scale 100|125|150] [--sessions N] [--seed S]
                                    [--actions K] [--replay FILE] [--no-shrink] [--keep-going]

Runs N random sessions of real X input (xdotool) against GdipLintrove.exe, each
in a fresh program, and checks every action against an independent model of the
program: the colour slot, the slider and the alpha field after each action, every
stored word of the canvas bitmap after each stroke, the canvas's screen pixels at
the end. The first session that diverges is shrunk to the smallest one that
still does (at most 15 minutes, a fresh program a try), printed with the command
that replays it and saved with its screenshots, and the run stops there, exit 1.
Ends with one line: sessions, actions, strokes, words compared, divergences.

  --64           the 64-bit program under wine64 (default: the 32-bit one under wine)
  --scale P      the display scale: 100 (96 DPI, the default), or 125 or 150,
                 in the tree's session of that scale (scale120, scale144)
  --sessions N   how many sessions (default 20)
  --seed S       the first session's seed; the others take S+1, S+2, ...
                 (default: drawn afresh and printed)
  --actions K    actions per session (default 30)
  --replay FILE  runs the session saved in FILE (a shrunk session) instead
  --no-shrink    reports a divergence as found, without shrinking it
  --keep-going   runs every session, shrinking and reporting each divergence
  -h, --help     this text

It builds what is out of date in the tree (build/win32 or build/win64) and runs in
that tree's Wine session on an Xvfb of its own, which it starts and stops. While
another run uses that session (tools/test.sh, another soak, a picture command
in the same build folder) it waits for it to end, saying so, for at most 30
minutes. Screenshots and shrunk sessions go to TREE/random-sessions/.

Environment:
$(lt_build_help)"
arch=win32
args=()
replay_flag=""

number() {  # option value
  case $2 in
    '' | *[!0123456789]*) lt_usage_error "$1 takes a whole number, not '$2'" ;;
  esac
}

while [ $# -gt 0 ]; do
  case $1 in
    -h | --help) lt_help ;;
    --64) arch=win64; replay_flag="--64 " ;;
    --scale)
      [ $# -ge 2 ] || lt_usage_error "$1 needs a value"
      case $2 in
        100) ;;
        125) export LINTROVE_SESSION=scale120 ;;
        150) export LINTROVE_SESSION=scale144 ;;
        *) lt_usage_error "--scale takes 100, 125 or 150, not '$2'" ;;
      esac
      args+=(--scale "$2"); replay_flag+="--scale $2 "; shift ;;
    --sessions|--seed|--actions)
      [ $# -ge 2 ] || lt_usage_error "$1 needs a value"
      number "$1" "$2"
      args+=("$1" "$2"); shift ;;
    --replay)
      [ $# -ge 2 ] || lt_usage_error "$1 needs a file"
      [ -f "$2" ] || lt_usage_error "no such session file: $2"
      replay=$(realpath -e -- "$2")
      args+=(--replay "$replay"); shift ;;
    --no-shrink) args+=(--no-shrink) ;;
    --keep-going) args+=(--keep-going) ;;
    *) lt_usage_error "unknown option or argument: $1" ;;
  esac
  shift
done
case " ${args[*]:-} " in *" --sessions "*) ;; *) args+=(--sessions 20) ;; esac

build=$(lt_build_folder)
tree="$build/$arch"
lt_handle_interrupts
"$root/tools/install-deps.sh" test
lt_configure "$build" "$arch"
lt_build_tree "$build" "$arch" GdipLintrove cursors lintrove_probe
loader=$(lt_tree_loader "$build" "$arch")

shots="$tree/random-sessions"
mkdir -p "$shots"
lt_in_session "$tree" "$(lt_python_path)" "$root/tests/e2e/sessions.py" --build "$tree" --exe "$tree/GdipLintrove.exe" \
  --probe "$tree/tests/e2e/lintrove_probe.exe" --shots "$shots" --loader "$loader" \
  --replay-command "tests/e2e/random-sessions.sh ${replay_flag}--replay" "${args[@]}"
