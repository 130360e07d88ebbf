#!/usr/bin/env bash
# Two players on one screen under a virtual X server (tests/e2e/couch_play.cpp): a virtual
# pad picks the map and brings in player 2, player 1 walks on the keyboard typed here with
# xdotool; photographs each marked moment, checks that none is blank, and the exit status.
# Usage: couch_play.sh PLAYER GAME_DIR [SHOTS_DIR]. Skips (77) without an X server.
# E2E_DISPLAY uses a running X server instead.
source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh"
e2e_begin
player="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
game_dir="$(cd "$2" && pwd)"
shots="${3:-$work/shots}"
mkdir -p "$shots"
stop_on_exit -KILL gpid
use_display 1280x720
game_folder "$game_dir"
"$player" "$work/game" >"$work/log.txt" 2>&1 &
gpid=$!
focused=""
done_lines=0
while kill -0 $gpid 2>/dev/null || [ "$done_lines" -lt "$(grep -c '^\[COUCH\] \(shot\|key\)' "$work/log.txt")" ]; do
  if [ -z "$focused" ]; then
    wid=$(xdotool search --name '^Mirelune$' 2>/dev/null | head -1)
    if [ -n "$wid" ]; then
      # The keys go to the window under the pointer (no window manager gives the focus).
      xdotool mousemove 640 360 windowfocus "$wid" 2>/dev/null
      focused=yes
    fi
  fi
  n=$(grep -c '^\[COUCH\] \(shot\|key\)' "$work/log.txt")
  if [ "$n" -gt "$done_lines" ]; then
    line=$(grep '^\[COUCH\] \(shot\|key\)' "$work/log.txt" | sed -n "$((done_lines + 1))p")
    done_lines=$((done_lines + 1))
    set -- $line
    if [ "$2" = key ]; then
      xdotool "key$3" "$4"
    else
      photo "$shots" "$3"
    fi
  fi
  sleep 0.05
done
wait $gpid; status=$?
grep '^\[COUCH\]' "$work/log.txt" | grep -v '^\[COUCH\] \(shot\|key\)'
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q 'records mode: 2 joueurs, un écran' "$work/log.txt" || fail "not counted as two players"
echo "ok: two players on one screen, game over when both were down"
