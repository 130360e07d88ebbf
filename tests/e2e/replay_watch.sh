#!/usr/bin/env bash
# The real game under a virtual X server, played as a new player would: Maps -> the first map ->
# walk and fire, then stand until the wave kills him -> the game-over screen -> Back to menu ->
# Maps -> "Revoir la dernière partie": the same game plays again, sped up to x8, to the same
# game-over (round, kills); Escape leaves. Then `mirelune --replay FILE --verify` prints the same
# numbers, and `mirelune --replay FILE` opens the replay and quits with Escape.
# The game runs from a directory of its own (its replays, records and settings land there).
# Screenshots in $MIRELUNE_E2E_SHOTS when set. Skips (exit 77) where no X server can be started.
game_dir="$(cd "$1" && pwd)"
source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh"
e2e_begin
stop_on_exit gpid
use_display 1280x720

game_folder "$game_dir" copy
game="$work/game/mirelune"
shots="${MIRELUNE_E2E_SHOTS:-$work}"
mkdir -p "$shots"

cd "$work"
start_game "$game"

logged() { grep -q "$1" "$work/log.txt"; }
# "round R, K kills" of the first log line holding the text.
numbers() { grep -m1 "$1" "$work/log.txt" | sed -n 's/.*: round \([0-9]*\), \([0-9]*\) kills, \([0-9]*\) points, empreinte \([0-9a-f]*\).*/\1 \2 \3 \4/p'; }

shot menu 1.5
click 640 230          # Maps
shot maps
xdotool mousemove 640 270 click 1   # the first map
shot game 3
logged "Partie enregistrée dans" || fail "the game is not recorded"
file="$(sed -n 's/.*Partie enregistrée dans //p' "$work/log.txt" | head -1)"
case "$file" in "$work/game/replays/"*.mrep) ;; *) fail "replay file $file not in the game's replays/";; esac
# Some play, then the player stands in the wave.
xdotool mousemove 900 300
xdotool keydown d; sleep 0.6; xdotool keyup d
for _ in 1 2 3 4; do click 900 300; sleep 0.3; done
xdotool keydown z; sleep 0.4; xdotool keyup z
shot fight 0.5
within 240 logged "Fin de partie au tick" || fail "the player did not die within 4 minutes"
shot played_over 1
played="$(numbers 'Fin de partie au tick')"
[ -n "$played" ] || fail "no end line"
echo "ok: played to round/kills/points/hash $played"

click 640 470          # Back to menu
shot menu_again 1.5
click 640 230          # Maps
shot maps_with_replay
click 640 620          # Revoir la dernière partie
shot replay_x1 2
for _ in 1 2 3; do xdotool key Right; sleep 0.2; done
shot replay_x8 1
within 90 logged "Fin du replay" || fail "the replay did not end"
shot replay_over 1
watched="$(numbers 'Fin du replay')"
echo "ok: watched to round/kills/points/hash $watched"
[ "$played" = "$watched" ] || fail "the replay ended at $watched, the game at $played"
grep -q "diverge\|endommag\|coupé" "$work/log.txt" && fail "the replay reported a problem"
xdotool key Escape
shot maps_after_replay 1
xdotool key Escape
sleep 1
click 640 590          # Quit
for _ in $(seq 50); do kill -0 $gpid 2>/dev/null || break; sleep 0.1; done
kill -0 $gpid 2>/dev/null && fail "the game did not quit"
wait $gpid || fail "exit status $?"

# Without a window, as fast as it goes: the same numbers.
verified="$(SDL_VIDEODRIVER=dummy "$game" --replay "$file" --verify)" || fail "--verify failed: $verified"
echo "ok: --verify: $verified"
read -r round kills points hash <<<"$played"
tick="$(grep -m1 'Fin de partie au tick' "$work/log.txt" | sed -n 's/.*au tick \([0-9]*\) .*/\1/p')"
[ "$verified" = "tick $tick round $round kills $kills points $points hash $hash" ] ||
  fail "--verify printed '$verified'"

# The file on the command line: the replay opens, Escape quits.
"$game" --replay "$file" >"$work/log2.txt" 2>&1 &
gpid=$!
sleep 3
shot command_line_replay 0
xdotool key Escape
for _ in $(seq 50); do kill -0 $gpid 2>/dev/null || break; sleep 0.1; done
kill -0 $gpid 2>/dev/null && fail "--replay did not quit on Escape"
wait $gpid || fail "--replay exit status $?"
echo "ok: same game, same end, same numbers"
