#!/usr/bin/env bash
# Two players on one screen under a virtual X server (tests/e2e/couch_play.cpp): a virtual
# pad picks the map and brings in player 2, player 1 walks on the keyboard typed here with
# xdotool; photographs each marked moment, checks that none is blank, and the exit status.
# Usage: couch_play.sh PLAYER GAME_DIR [SHOTS_DIR]. Skips (77) without an X server.
set -u
player="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
game_dir="$(cd "$2" && pwd)"
work="$(mktemp -d)"
shots="${3:-$work/shots}"
mkdir -p "$shots"
trap 'kill -9 $gpid 2>/dev/null; [ -n "$xpid" ] && kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
if [ -z "${COUCH_PLAY_DISPLAY:-}" ]; then
  source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
  start_xvfb 1280x720
else
  export DISPLAY="$COUCH_PLAY_DISPLAY"; xpid=""
fi
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
mkdir -p "$work/game"
ln -s "$game_dir/assets" "$work/game/assets"
ln -s "$game_dir/data" "$work/game/data"
fail() { echo "FAIL: $*"; cat "$work/log.txt"; exit 1; }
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
      sleep 0.4
      import -window root "$shots/$3.png" || fail "screenshot $3"
      sd=$(convert "$shots/$3.png" -colorspace Gray -format '%[fx:standard_deviation]' info:)
      awk -v s="$sd" 'BEGIN { exit !(s > 0.02) }' || fail "screen blank at $3 (deviation $sd)"
      echo "ok: $3 (deviation $sd)"
    fi
  fi
  sleep 0.05
done
wait $gpid; status=$?
grep '^\[COUCH\]' "$work/log.txt" | grep -v '^\[COUCH\] \(shot\|key\)'
[ "$status" -eq 0 ] || fail "exit status $status"
grep -q 'records mode: 2 joueurs, un écran' "$work/log.txt" || fail "not counted as two players"
echo "ok: two players on one screen, game over when both were down"
