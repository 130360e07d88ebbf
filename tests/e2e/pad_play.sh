#!/usr/bin/env bash
# Plays the game's screen loop under a virtual X server with only a virtual
# game controller (tests/e2e/pad_play.cpp): menu, map, walk, aim, buy, fire,
# reload, switch slots, held Start, settings volume, Quit. Photographs each
# step the player marks, checks that none is blank, and the exit status.
# Usage: pad_play.sh PLAYER GAME_DIR [SHOTS_DIR]. Skips (77) without an X server.
# E2E_DISPLAY uses a running X server instead.
source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh"
begin_driver "$@"
# The player's last line is written after its screen loop; it must exit soon after.
exit_within=20
follow_driver PAD
[ "$taken" -ge 8 ] || fail "only $taken steps photographed"
grep -q '"master_volume": 45' "$work/game/settings.json" || fail "volume not saved: $(cat "$work/game/settings.json")"
echo "ok: played with the pad alone, quit with status 0"
