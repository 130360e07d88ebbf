#!/usr/bin/env bash
# Plays the game's screen loop under a virtual X server with only a virtual
# game controller (tests/e2e/pad_play.cpp): menu, map, walk, aim, buy, fire,
# reload, switch slots, held Start, settings volume, Quit. Photographs each
# step the player marks, checks that none is blank, and the exit status.
# Usage: pad_play.sh PLAYER GAME_DIR [SHOTS_DIR]. Skips (77) without an X server.
set -u
player="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
game_dir="$(cd "$2" && pwd)"
work="$(mktemp -d)"
shots="${3:-$work/shots}"
mkdir -p "$shots"
# SDL turns SIGTERM into a quit request, which a stuck player never reads: KILL it.
trap 'kill -9 $gpid 2>/dev/null; kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
if [ -z "${PAD_PLAY_DISPLAY:-}" ]; then
  source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
  start_xvfb 1280x720
else
  export DISPLAY="$PAD_PLAY_DISPLAY"; xpid=""
fi
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
# A game directory of its own: the build's content, a fresh settings.json.
mkdir -p "$work/game"
ln -s "$game_dir/assets" "$work/game/assets"
ln -s "$game_dir/data" "$work/game/data"
fail() { echo "FAIL: $*"; cat "$work/log.txt"; exit 1; }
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
    sleep 0.4
    import -window root "$shots/$name.png" || fail "screenshot $name"
    sd=$(convert "$shots/$name.png" -colorspace Gray -format '%[fx:standard_deviation]' info:)
    awk -v s="$sd" 'BEGIN { exit !(s > 0.02) }' || fail "screen blank at $name (deviation $sd)"
    echo "ok: $name (deviation $sd)"
  fi
  sleep 0.05
done
wait $gpid; status=$?
grep '^\[PAD\]' "$work/log.txt" | grep -v '^\[PAD\] shot'
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$taken" -ge 8 ] || fail "only $taken steps photographed"
grep -q '"master_volume": 45' "$work/game/settings.json" || fail "volume not saved: $(cat "$work/game/settings.json")"
echo "ok: played with the pad alone, quit with status 0"
