#!/usr/bin/env bash
# Plays the game's screen loop under a virtual X server with only a virtual
# game controller (tests/e2e/pad_play.cpp): menu, map, walk, aim, buy, fire,
# reload, switch slots, held Start, settings volume, Quit. Photographs each
# step the player marks, checks that none is blank, and the exit status.
# Usage: pad_play.sh PLAYER GAME_DIR [SHOTS_DIR]. Skips (77) without an X server.
# E2E_DISPLAY uses a running X server instead.
source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh"
e2e_begin
player="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
game_dir="$(cd "$2" && pwd)"
shots="${3:-$work/shots}"
mkdir -p "$shots"
# SDL turns SIGTERM into a quit request, which a stuck player never reads: KILL it.
stop_on_exit -KILL gpid
use_display 1280x720
# A game directory of its own: the build's content, a fresh settings.json.
game_folder "$game_dir"
"$player" "$work/game" >"$work/log.txt" 2>&1 &
gpid=$!
taken=0
last_line_at=""
while kill -0 $gpid 2>/dev/null || [ "$taken" -lt "$(grep -c '^\[PAD\] shot' "$work/log.txt")" ]; do
  # The player's last line is written after its screen loop; it must exit soon after.
  if [ -z "$last_line_at" ] && grep -q '^\[PAD\] \(all steps done\|some steps failed\)' "$work/log.txt"; then
    last_line_at=$SECONDS
  fi
  if [ -n "$last_line_at" ] && [ $((SECONDS - last_line_at)) -gt 20 ] && kill -0 $gpid 2>/dev/null; then
    fail "the player did not exit within 20 s of its last line"
  fi
  n=$(grep -c '^\[PAD\] shot' "$work/log.txt")
  if [ "$n" -gt "$taken" ]; then
    name=$(grep '^\[PAD\] shot' "$work/log.txt" | sed -n "$((taken + 1))p" | awk '{print $3}')
    taken=$((taken + 1))
    photo "$shots" "$name"
  fi
  sleep 0.05
done
wait $gpid; status=$?
grep '^\[PAD\]' "$work/log.txt" | grep -v '^\[PAD\] shot'
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$taken" -ge 8 ] || fail "only $taken steps photographed"
grep -q '"master_volume": 45' "$work/game/settings.json" || fail "volume not saved: $(cat "$work/game/settings.json")"
echo "ok: played with the pad alone, quit with status 0"
