# Sourced first by every real-window script, then `e2e_begin [tool...]`:
#   - skips (exit 77) unless Xvfb, xdotool, ImageMagick's import and convert and the tools named
#     are installed;
#   - makes the script's private folder $work, removed on exit with the X server and every
#     process whose pid a variable named by `stop_on_exit` holds then;
#   - `use_display WxH` starts a private X server (or takes $E2E_DISPLAY, a running one), and
#     leaves SDL on its real video driver with the dummy audio one;
#   - `game_folder DIR [copy]` makes $work/game: the build's assets and data linked in (and the
#     executable copied), so that settings, records and replays land in the script's own folder;
#   - `fail MESSAGE` says what failed, shows the logs named in $logs, exits 1.
# Then the shared steps: windows, clicks, bounded waits, screenshots and their colours.
# A script may define on_exit, run first as it ends.
set -u

e2e_begin() {  # extra tools...
  local tool
  for tool in Xvfb xdotool xprop import convert "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  work="$(mktemp -d)"
  logs="$work/log.txt"
  log_lines=""  # the last lines of each log that fail shows; empty: all of it
  xpid=""
  shots="$work"  # where shot saves its pictures
  trap e2e_end EXIT
}

e2e_stopped=()
# stop_on_exit [-KILL] VAR...: on exit, the processes whose pids the variables then hold are
# stopped (with SIGTERM, or the signal given: SDL turns SIGTERM into a quit request that a stuck
# game never reads). A stopped (SIGSTOP) process is let go first, so that the signal reaches it.
stop_on_exit() {
  local signal=TERM
  case "$1" in -*) signal="${1#-}"; shift ;; esac
  local v
  for v in "$@"; do e2e_stopped+=("$signal:$v"); done
}

e2e_end() {
  declare -F on_exit >/dev/null && on_exit
  local entry name pid
  for entry in "${e2e_stopped[@]}"; do
    name="${entry#*:}"
    pid="${!name:-}"
    [ -n "$pid" ] || continue
    kill -CONT $pid 2>/dev/null
    kill -"${entry%%:*}" $pid 2>/dev/null
  done
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  # Files a script made read-only must not stop the clean-up.
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}

use_display() {  # WxH
  if [ -n "${E2E_DISPLAY:-}" ]; then
    export DISPLAY="$E2E_DISPLAY"
  else
    start_xvfb "$1"
  fi
  unset SDL_VIDEODRIVER
  export SDL_AUDIODRIVER=dummy
}

game_folder() {  # build's game dir [copy]: copy the executable too
  mkdir -p "$work/game"
  ln -s "$1/assets" "$work/game/assets"
  ln -s "$1/data" "$work/game/data"
  [ "${2:-}" = copy ] && cp "$1/mirelune" "$work/game/"
  return 0
}

# The game started in the background, its output in $work/log.txt, and its window ("Mirelune")
# found within 10 s. Sets $gpid and $wid.
start_game() {  # executable [argument...]
  "$@" >"$work/log.txt" 2>&1 &
  gpid=$!
  wid=$(window_named '^Mirelune$') || { diagnose_windows $gpid; fail "no window titled Mirelune"; }
}

# The scripts that photograph a C++ driver of the game's screen loop (pad_play, couch_play):
# the arguments DRIVER GAME_DIR [SHOTS_DIR] as $player, $game_dir and $shots, the game folder
# the driver plays from, and the display. SDL turns SIGTERM into a quit request, which a stuck
# driver never reads: it is killed.
begin_driver() {  # driver game-dir [shots-dir]
  e2e_begin
  player="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
  game_dir="$(cd "$2" && pwd)"
  shots="${3:-$work/shots}"
  mkdir -p "$shots"
  stop_on_exit -KILL gpid
  use_display 1280x720
  game_folder "$game_dir"
}

# Runs the driver from its game folder and does, in order, what it marks in its log, until it
# has exited and every mark is done: "TAG shot NAME" is photographed into $shots, "TAG key
# down|up KEY" typed (into the window under the pointer: no window manager gives the focus, so
# with $follow_focus set the pointer moves onto the game's window as soon as it shows). With
# $exit_within set, the driver must exit within that many seconds of its last line ("TAG all
# steps done" or "TAG some steps failed"). Then prints its other lines and fails on a non-zero
# status. Sets $taken, the pictures taken.
follow_driver() {  # tag: PAD, COUCH
  local tag="$1" marks="^\[$1\] \(shot\|key\)" done_lines=0 last_line_at="" focused="" wid line
  "$player" "$work/game" >"$work/log.txt" 2>&1 &
  gpid=$!
  taken=0
  while kill -0 $gpid 2>/dev/null || [ "$done_lines" -lt "$(grep -c "$marks" "$work/log.txt")" ]; do
    if [ -n "${follow_focus:-}" ] && [ -z "$focused" ]; then
      wid=$(windows_titled '^Mirelune$' | head -1)
      if [ -n "$wid" ]; then
        xdotool mousemove 640 360 windowfocus "$wid" 2>/dev/null
        focused=yes
      fi
    fi
    if [ -n "${exit_within:-}" ]; then
      if [ -z "$last_line_at" ] &&
        grep -q "^\[$tag\] \(all steps done\|some steps failed\)" "$work/log.txt"; then
        last_line_at=$SECONDS
      fi
      if [ -n "$last_line_at" ] && [ $((SECONDS - last_line_at)) -gt "$exit_within" ] &&
        kill -0 $gpid 2>/dev/null; then
        fail "the player did not exit within $exit_within s of its last line"
      fi
    fi
    if [ "$(grep -c "$marks" "$work/log.txt")" -gt "$done_lines" ]; then
      line=$(grep "$marks" "$work/log.txt" | sed -n "$((done_lines + 1))p")
      done_lines=$((done_lines + 1))
      set -- $line
      if [ "$2" = key ]; then
        xdotool "key$3" "$4"
      else
        photo "$shots" "$3"
        taken=$((taken + 1))
      fi
    fi
    sleep 0.05
  done
  local status
  wait $gpid; status=$?
  grep "^\[$tag\]" "$work/log.txt" | grep -v "$marks"
  [ "$status" -eq 0 ] || fail "exit status $status"
}

# The scripts of two real games side by side (coop_lobby, coop_rejoin): the arguments
# GAME JOIN_CODE_HELPER [SCREENSHOT_FOLDER] as $game, $join_code and $copies, the host's and the
# joiner's pids in $hpid and $jpid, their logs, and a display with room for both windows.
begin_two_games() {  # game join-code-helper [screenshot-folder]
  [ $# -ge 2 ] || { echo "usage: $0 <game binary> <join-code helper> [screenshot folder]"; exit 2; }
  # In French, whatever the machine's language: the windows are found by their French captions.
  export LANGUAGE=fr
  game="$(realpath "$1")"
  join_code="$(realpath "$2")"
  copies="${3:+$(realpath -m "$3")}"
  e2e_begin
  hpid="" jpid=""
  stop_on_exit hpid jpid
  logs="$work/host.log $work/join.log"
  use_display 2600x760
  cd "$work" || exit 1
}

# The host's game on the left: its window placed, "Host" clicked, its lobby open, and its port
# read from its log into $port. Sets $hpid and $hwin.
open_host_lobby() {
  "$game" >"$work/host.log" 2>&1 &
  hpid=$!
  hwin=$(place_window $hpid '^Mirelune$' 0 0) || { diagnose_windows $hpid; fail "no host window"; }
  sleep 1.5
  click 640 320                                   # Host (window height // 2 - 40)
  hlobby=$(window_of $hpid 'Salon Host') || fail "the host lobby did not open"
  why=$(titles_in_utf8 "$hlobby" "Mirelune – Salon Host") || fail "the lobby's title: $why"
  wait_log "$work/host.log" "serveur WS demarre sur le port" || fail "no host port in the log"
  port=$(sed -n 's/.*serveur WS demarre sur le port \([0-9]*\).*/\1/p' "$work/host.log" | head -1)
}

# The joining game on the right: its window placed, "Join" clicked, its lobby open. Sets $jpid
# and $jwin.
open_join_lobby() {
  "$game" >"$work/join.log" 2>&1 &
  jpid=$!
  jwin=$(place_window $jpid '^Mirelune$' 1300 0) || { diagnose_windows $jpid; fail "no joining window"; }
  sleep 1.5
  click 1940 410                                  # Join (window height // 2 + 50)
  window_of $jpid 'Rejoindre une partie' >/dev/null || fail "the join lobby did not open"
  sleep 0.5
}

fail() {
  echo "FAIL: $*"
  local f
  for f in $logs; do
    [ -f "$f" ] || continue
    [ "$f" = "$logs" ] || echo "---- $(basename "$f" .log) log"
    if [ -n "$log_lines" ]; then tail -"$log_lines" "$f"; else cat "$f"; fi
  done
  exit 1
}

# start_xvfb WxH starts a private virtual X
# server on a display number Xvfb picks itself (so parallel tests never share
# one), exports DISPLAY and sets xpid. Exits 77 (skip) when none can start.
start_xvfb() {
  local fdfile
  fdfile="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
  xpid=$!
  # A loaded CI machine can take seconds to start a server: wait up to 20 s before skipping.
  for _ in $(seq 400); do [ -s "$fdfile" ] && break; kill -0 "$xpid" 2>/dev/null || break; sleep 0.05; done
  local num
  num="$(tr -dc '0-9' <"$fdfile")"
  rm -f "$fdfile"
  [ -n "$num" ] || { echo "SKIP: no X server could be started"; exit 77; }
  export DISPLAY=":$num"
  for _ in $(seq 200); do xdotool getmouselocation >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "SKIP: the X server on $DISPLAY does not answer"
  exit 77
}

# What a failing script prints about a game that shows no window: the process
# state and every window the X server knows with its title and owner.
diagnose_windows() {  # pid...
  local p w
  for p in "$@"; do
    [ -n "$p" ] && ps -o pid=,stat=,etime=,time=,args= -p "$p" 2>/dev/null | sed 's/^/process: /' \
      || echo "process: $p is gone"
  done
  for w in $(xdotool search --onlyvisible --name '' 2>/dev/null; xdotool search --name '' 2>/dev/null); do
    echo "window $w: '$(xdotool getwindowname "$w" 2>/dev/null)' pid $(xdotool getwindowpid "$w" 2>/dev/null)"
  done | sort -u | head -20
}

# A bounded wait for a condition on the game, in place of one look after a fixed sleep:
# runs the command until it succeeds, at most the given seconds.
within() {  # seconds command...
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}

# Whether a screenshot is not one flat colour (a window that draws nothing, or has not yet).
not_blank() {  # png
  local sd
  sd=$(deviation "$1") || return 1
  awk -v s="$sd" 'BEGIN { exit !(s > 0.02) }'
}

# The game's windows (of one process when a pid is given) whose title matches, read from
# _NET_WM_NAME: the game writes its titles in UTF-8, which xdotool's own --name cannot match.
windows_titled() {  # title-regex [pid]
  local w title
  for w in $(if [ -n "${2:-}" ]; then xdotool search --all --pid "$2"; else xdotool search --class .; fi 2>/dev/null); do
    title=$(LC_ALL=C.UTF-8 xprop -id "$w" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')
    [ -n "$title" ] && grep -qE -- "$1" <<<"$title" && echo "$w"
  done
}

# Every window-manager property of a window holds its title in UTF-8: prints the first that
# does not, and fails.
titles_in_utf8() {  # window title
  local prop shown
  for prop in WM_NAME _NET_WM_NAME; do
    shown=$(LC_ALL=C.UTF-8 xprop -id "$1" "$prop" 2>/dev/null)
    case "$shown" in *"= \"$2\""*) ;; *) echo "$prop reads: $shown"; return 1 ;; esac
  done
}

# Finds a game's window by its pid and title, moves it to (x, y) and waits until it stands
# there, then prints it. Under load, the window first found as a game starts can be gone by
# the time it is moved (xdotool's BadWindow), and the game's real window stays where it was.
place_window() {  # pid title-regex x y
  local w pos
  for _ in $(seq 100); do
    for w in $(windows_titled "$2" "$1"); do
      xdotool windowmove "$w" "$3" "$4" 2>/dev/null || continue
      pos=$(xdotool getwindowgeometry "$w" 2>/dev/null |
        sed -n 's/.*Position: \(-\{0,1\}[0-9]*\),\(-\{0,1\}[0-9]*\).*/\1 \2/p')
      [ "$pos" = "$3 $4" ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# The first window whose title matches, within 10 s.
window_named() {  # title-regex
  local w=""
  for _ in $(seq 100); do
    w=$(windows_titled "$1" | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

# The window of a process whose title matches, within 10 s.
window_of() {  # pid title-regex
  local w=""
  for _ in $(seq 100); do
    w=$(windows_titled "$2" "$1" | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

# The menus read a click as the left button held over a button: hold it across a frame (or the
# seconds given), then wait $click_settle seconds when the script sets it.
click() {  # x y [seconds held]
  xdotool mousemove "$1" "$2" mousedown 1 sleep "${3:-0.12}" mouseup 1
  [ -z "${click_settle:-}" ] || sleep "$click_settle"
}

# A text in a log, on at least one line (or `count` lines), within the tenths of a second given
# (10 s by default).
wait_log() {  # file fixed-text [tenths]
  wait_count "$1" "$2" 1 "${3:-100}"
}
wait_count() {  # file fixed-text count [tenths]
  for _ in $(seq "${4:-100}"); do
    [ "$(grep -cF -- "$2" "$1")" -ge "$3" ] && return 0
    sleep 0.1
  done
  return 1
}

# The grey level's standard deviation of a picture: 0 for one flat colour.
deviation() {  # png
  convert "$1" -colorspace Gray -format '%[fx:standard_deviation]' info:
}

# The screen as $shots/NAME.png, a few seconds after the step (1 s, or the seconds given): it
# must show more than one flat colour within 5 s.
snap() { import -window root "$shots/$1.png" && not_blank "$shots/$1.png"; }
shot() {  # name [seconds]
  sleep "${2:-1}"
  within 5 snap "$1" || fail "screen blank at $1"
  echo "ok: $1 (deviation $(deviation "$shots/$1.png"))"
}

# The screen as DIR/NAME.png at once (after the 0.4 s a marked moment takes to be drawn); fails
# when it is one flat colour.
photo() {  # dir name
  sleep 0.4
  import -window root "$1/$2.png" || fail "screenshot $2"
  local sd
  sd=$(deviation "$1/$2.png")
  awk -v s="$sd" 'BEGIN { exit !(s > 0.02) }' || fail "screen blank at $2 (deviation $sd)"
  echo "ok: $2 (deviation $sd)"
}

# Two games side by side on a 2600-pixel screen: the whole screen as $work/NAME.png, then each
# game's half as NAME_host.png and NAME_join.png (copied into the folder $copies when set).
shot_sides() {  # name
  import -window root "$work/$1.png" || fail "screenshot $1"
  convert "$work/$1.png" -crop 1280x720+0+0 +repage "$work/$1_host.png"
  convert "$work/$1.png" -crop 1280x720+1300+0 +repage "$work/$1_join.png"
  [ -n "${copies:-}" ] && mkdir -p "$copies" && cp "$work/$1"_*.png "$copies/"
  return 0
}

pixel() {  # file x y -> "r,g,b"
  convert "$1" -format '%[fx:int(255*p{'"$2,$3"'}.r)],%[fx:int(255*p{'"$2,$3"'}.g)],%[fx:int(255*p{'"$2,$3"'}.b)]' info:
}

# Some text drawn in a colour: pixels near it inside a box of the image.
has_colour() {  # file WxH+X+Y r,g,b
  local n
  n=$(convert "$1" -crop "$2" +repage -fill black -fuzz 8% +opaque "rgb($3)" \
        -fill white -opaque "rgb($3)" -format '%[fx:int(mean*w*h)]' info:)
  [ "$n" -gt 20 ]
}
