#!/usr/bin/env bash
# Two players on one screen under a virtual X server (tests/e2e/couch_play.cpp): a virtual
# pad picks the map and brings in player 2, player 1 walks on the keyboard typed here with
# xdotool; photographs each marked moment, checks that none is blank, and the exit status.
# Usage: couch_play.sh PLAYER GAME_DIR [SHOTS_DIR]. Skips (77) without an X server.
# E2E_DISPLAY uses a running X server instead.
source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh"
begin_driver "$@"
follow_focus=yes
follow_driver COUCH
grep -q 'records mode: 2 joueurs, un écran' "$work/log.txt" || fail "not counted as two players"
echo "ok: two players on one screen, game over when both were down"
