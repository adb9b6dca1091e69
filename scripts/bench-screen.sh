#!/usr/bin/env bash
# Times Lernwick as a person meets it, on an X server of its own (Xvfb, 1600x1000, software rendering):
# from a launch or a key press to pixels on the screen. Prints "METRIC <name> <value>" lines, each a
# median, each with its baseline measured in the same run:
#
#   screen_keystroke_ms_20k          a key typed into the last card of a 20,000-card deck
#   screen_keystroke_engine_ratio    that keystroke / one into a bare web page with one contenteditable
#   screen_keystroke_floor_ms        the bare page's keystroke (the engine's floor)
#   screen_keystroke_textedit_ms     a plain QTextEdit's keystroke, for reference
#   screen_first_cards_s_20k         launch with the 20,000-card deck until its first cards show
#   screen_first_cards_s_206k        the same with 206,000 cards
#   screen_start_s                   launch without a deck until the window is complete
#   screen_study_next_ms             "I Knew It" (key 1, after the answer is shown) until the next card shows
#   pss_over_engine_mib_20k          the PSS of Lernwick's whole process tree 10 s after the first
#   pss_over_engine_mib_206k         cards show, minus the bare page's, each measured alone
#
#   scripts/bench-screen.sh [--smoke] [--bin FOLDER] [--shots FOLDER] [--launches N] [--presses N]
#
# --smoke measures everything at a small size (200 and 400 cards, few presses and launches) only to show
# that it measures. --bin names the folder of the built programs (default build/bin: build the targets
# Lernwick, lernwick-screen-timer, lernwick-screen-floor and lernwick-screen-decks). --shots keeps a
# picture of the screen at each step. Needs Xvfb (package xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/bin"
smoke=0
shots=""
launches=""
presses=""
while [ $# -gt 0 ]; do
  case "$1" in
    --smoke) smoke=1 ;;
    --bin) bin=$(cd "$2" && pwd); shift ;;
    --shots) mkdir -p "$2"; shots=$(cd "$2" && pwd); shift ;;
    --launches) launches=$2; shift ;;
    --presses) presses=$2; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
  shift
done

if [ "$smoke" = 1 ]; then
  small=200; large=400; launches=${launches:-1}; presses=${presses:-4}; pss_wait=1; warm_ups=1
  still=0.6; still_app=0.8
else
  small=20000; large=206000; launches=${launches:-5}; presses=${presses:-16}; pss_wait=10; warm_ups=2
  still=1; still_app=1.5
fi

for program in lernwick lernwick-screen-timer lernwick-screen-floor lernwick-screen-decks; do
  if [ ! -x "$bin/$program" ]; then
    echo "$bin/$program is missing: build the targets Lernwick lernwick-screen-timer lernwick-screen-floor" \
      "lernwick-screen-decks first" >&2
    exit 2
  fi
done
if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is missing (Debian package xvfb; scripts/install-deps.sh installs it)" >&2
  exit 2
fi
timer="$bin/lernwick-screen-timer"

scratch=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  stop_app
  # Speech output starts a daemon of its own session, which the process group does not take along.
  local daemon
  for daemon in $(pgrep -f "speech-dispatcher.*$scratch" || true); do
    kill "$daemon" 2>/dev/null || true
  done
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}

# Ends the program started last, with everything it started (it leads its own process group).
stop_app() {
  [ -n "$app_pid" ] || return 0
  kill -TERM -- "-$app_pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 -- "-$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL -- "-$app_pid" 2>/dev/null || true
  app_pid=""
}
trap cleanup EXIT

# --- The X server and a home of its own --------------------------------------------------------------

exec {display_fd}>"$scratch/display"
Xvfb -displayfd "$display_fd" -screen 0 1600x1000x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {display_fd}>&-
for _ in $(seq 200); do
  [ -s "$scratch/display" ] && break
  sleep 0.05
done
if [ ! -s "$scratch/display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -1 "$scratch/display")"
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
# Chromium's sandbox cannot run as root.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
log="$scratch/programs.log"

shot() {
  [ -n "$shots" ] && "$timer" shot "$shots/$1.png"
  return 0
}

median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print -1; else if (NR % 2) print v[(NR + 1) / 2];
    else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The PSS of a process and all it started, in MiB (from smaps_rollup, so shared pages count once).
pss_tree_mib() {
  local pids
  pids=$(ps -e -o pid=,ppid= | awk -v root="$1" '
    { parent[$1] = $2 }
    END { for (p in parent) { q = p; while (q in parent && q != root && q > 1) q = parent[q]; if (q == root) print p } }')
  local total=0 kib pid
  for pid in $pids; do
    kib=$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || true)
    total=$((total + ${kib:-0}))
  done
  awk -v k="$total" 'BEGIN { printf "%.1f\n", k / 1024 }'
}

# Starts a program and waits until the screen is still; sets app_pid and launch_s (visually complete).
launch() {
  local stable=$1
  shift
  local result
  result=$("$timer" launch --timeout 120 --stable "$stable" --log "$log" -- "$@") || {
    echo "launching $* failed: $result" >&2
    tail -20 "$log" >&2
    exit 1
  }
  app_pid=$(sed -n 's/.*pid=\([0-9]*\).*/\1/p' <<<"$result")
  launch_s=$(sed -n 's/.*complete_s=\([0-9.]*\).*/\1/p' <<<"$result")
}

# Waits until `seconds` have passed since the screen was complete; prints the tree's PSS.
pss_after() {
  local seconds=$1 started=$2
  local left
  left=$(awk -v s="$seconds" -v n="$(date +%s.%N)" -v t="$started" \
    'BEGIN { l = t + s - n; printf "%.3f", (l < 0 ? 0 : (l > s ? s : l)) }')
  sleep "$left"
  pss_tree_mib "$app_pid"
}

# Puts the pointer on the window's top edge, where it hovers over nothing, so keys reach the window
# (there is no window manager), and lets the window take the first key, which only activates it.
point_at_window() {
  local x y w h
  read -r x y w h < <("$timer" windows | head -1)
  "$timer" move $((x + w / 2)) $((y + 4))
  "$timer" press Shift_L --gap 0.3
}

# The size of the largest window shown, as WIDTHxHEIGHT.
window_size() {
  "$timer" windows | head -1 | awk '{ print $3 "x" $4 }'
}

keystroke_ms() {
  local result
  result=$("$timer" keys "$@" --count "$presses") || { echo "$result" >&2; echo "keys $* failed" >&2; exit 1; }
  sed -n 's/^median_ms=\([0-9.]*\).*/\1/p' <<<"$result"
}

echo "screen benchmark: $small and $large cards, $launches launches, $presses presses (display $DISPLAY)" >&2
"$bin/lernwick-screen-decks" "$scratch" "$small" "$large" >/dev/null
small_deck="$scratch/deck-$small.flashcards"
large_deck="$scratch/deck-$large.flashcards"

# The first start sets up the user's settings and shows the first-launch slides; the second is the
# first ordinary one. Neither is timed.
for warm in $(seq "$warm_ups"); do
  launch "$still" "$bin/lernwick"
  shot "warm-up-$warm"
  stop_app
done

# --- Launches: no deck, the small deck, the large deck -------------------------------------------------

starts=()
for _ in $(seq "$launches"); do
  launch "$still_app" "$bin/lernwick"
  starts+=("$launch_s")
  stop_app
done

first_cards() {
  local deck=$1 name=$2
  times=()
  pss=()
  for round in $(seq "$launches"); do
    cp "$deck" "$scratch/open.flashcards"
    start=$(date +%s.%N)
    launch "$still_app" "$bin/lernwick" "$scratch/open.flashcards"
    times+=("$launch_s")
    if [ "$round" = 1 ]; then
      shot "first-cards-$name"
      deck_window=$(window_size)
    fi
    shown=$(awk -v s="$start" -v l="$launch_s" 'BEGIN { printf "%.3f", s + l }')
    pss+=("$(pss_after "$pss_wait" "$shown")")
    stop_app
  done
}
first_cards "$small_deck" small
small_times=("${times[@]}")
small_pss=("${pss[@]}")
first_cards "$large_deck" large
large_times=("${times[@]}")
large_pss=("${pss[@]}")

# --- The engine's floor: a bare page with one contenteditable, and a QTextEdit, in a window as large as
# the deck window

floor_pss=()
floor_keys=()
for round in $(seq "$launches"); do
  start=$(date +%s.%N)
  launch "$still" "$bin/lernwick-screen-floor" web "$deck_window"
  shown=$(awk -v s="$start" -v l="$launch_s" 'BEGIN { printf "%.3f", s + l }')
  floor_pss+=("$(pss_after "$pss_wait" "$shown")")
  if [ "$round" = 1 ]; then
    shot floor-web
    point_at_window
    floor_keys+=("$(keystroke_ms x)")
  fi
  stop_app
done
launch "$still" "$bin/lernwick-screen-floor" text "$deck_window"
point_at_window
textedit_ms=$(keystroke_ms x)
stop_app

# --- Typing into the last card of the small deck ----------------------------------------------------

cp "$small_deck" "$scratch/typing.flashcards"
launch "$still_app" "$bin/lernwick" "$scratch/typing.flashcards"
point_at_window
# The outline has the keyboard: the last card (End twice: the window may still be taking the first
# key), then editing it, the caret at the end of its text.
"$timer" press End End Return End --gap 0.5
"$timer" settle --stable 1 --timeout 30 >/dev/null
shot typing-before
lernwick_keys_ms=$(keystroke_ms x)
shot typing-after
stop_app

# --- Studying: the answer shown, then a rating key until the next card -------------------------------

cp "$small_deck" "$scratch/study.flashcards"
launch "$still_app" "$bin/lernwick" "$scratch/study.flashcards"
point_at_window
"$timer" press ctrl+3 --gap 0.3
"$timer" settle --stable 1.5 --timeout 60 >/dev/null
shot study-before
study_ms=$(keystroke_ms 1 --prepare space --settle 0.5)
shot study-after
stop_app

# --- The figures -----------------------------------------------------------------------------------

floor_ms=$(printf '%s\n' "${floor_keys[@]}" | median)
floor_pss_mib=$(printf '%s\n' "${floor_pss[@]}" | median)
failed=0
metric() {
  printf 'METRIC %s %s\n' "$1" "$2"
  # Every figure must have been measured: times are positive, memory is a number.
  case "$1" in
    pss_*|floor_pss_*) awk -v v="$2" 'BEGIN { exit !(v ~ /^-?[0-9.]+$/) }' || failed=1 ;;
    *) awk -v v="$2" 'BEGIN { exit !(v ~ /^[0-9.]+$/ && v + 0 > 0) }' || failed=1 ;;
  esac
}
metric screen_keystroke_ms_20k "$lernwick_keys_ms"
metric screen_keystroke_floor_ms "$floor_ms"
metric screen_keystroke_engine_ratio "$(awk -v a="$lernwick_keys_ms" -v b="$floor_ms" 'BEGIN { printf "%.3f", a / b }')"
metric screen_keystroke_textedit_ms "$textedit_ms"
metric screen_first_cards_s_20k "$(printf '%s\n' "${small_times[@]}" | median)"
metric screen_first_cards_s_206k "$(printf '%s\n' "${large_times[@]}" | median)"
metric screen_start_s "$(printf '%s\n' "${starts[@]}" | median)"
metric screen_study_next_ms "$study_ms"
metric floor_pss_mib "$floor_pss_mib"
metric pss_over_engine_mib_20k "$(printf '%s\n' "${small_pss[@]}" | median | awk -v f="$floor_pss_mib" '{ printf "%.1f", $1 - f }')"
metric pss_over_engine_mib_206k "$(printf '%s\n' "${large_pss[@]}" | median | awk -v f="$floor_pss_mib" '{ printf "%.1f", $1 - f }')"
if [ "$failed" != 0 ]; then
  echo "some figures were not measured" >&2
  exit 1
fi
