#!/usr/bin/env bash
# Two real games on one virtual X server, side by side, in a co-op game over loopback. The host
# process is stopped (SIGSTOP) long enough for the joining game's keep-alive to give up: it shows
# "Connexion perdue — reconnexion…" and tries again; the host goes on (SIGCONT), lets the partner
# back in and both HUDs read "Online" again. Then the connection itself is cut under both games
# (its sockets destroyed, no goodbye): the joining game comes back at once.
# Traffic stays on loopback: the code typed is made for 127.0.0.1.
# Usage: coop_rejoin.sh <game binary> <join-code helper> [screenshot folder]
# Skips (exit 77) where no X server can be started. E2E_DISPLAY uses a running X server instead.
source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh"
begin_two_games "$@"
log_lines=40

# "Online" (green) or "Disconnected" (red) at the HUD's top right.
both_online() {
  shot_sides "$1"
  for side in host join; do
    has_colour "$work/$1_$side.png" 200x32+1060+46 50,220,80 || { why="$side: not Online"; return 1; }
    has_colour "$work/$1_$side.png" 200x32+1060+46 220,50,50 && { why="$side: Disconnected"; return 1; }
  done
  return 0
}

# ---- host lobby, join lobby, start: a co-op game on "Varir Ur Idu Rizav"
open_host_lobby
open_join_lobby
code=$("$join_code" 127.0.0.1 "$port") || fail "no code for port $port"
xdotool mousemove 1940 150
xdotool windowfocus "$jwin" 2>/dev/null
xdotool type --delay 60 "$code"
xdotool key Return
wait_count "$work/host.log" "client connecte depuis 127.0.0.1" 1 || fail "the host saw no client"
sleep 1
click 640 620                                   # START
sleep 0.5
click 640 420                                   # the second map
window_of $jpid '^Mirelune$' >/dev/null || fail "the joining game did not leave its lobby"
within 10 both_online coop || fail "$why"
echo "ok: a co-op game, both Online"
# The joiner steps aside, so that each game shows the other player beside its own.
xdotool mousemove 1940 360
xdotool windowfocus "$jwin" 2>/dev/null
xdotool keydown d; sleep 0.7; xdotool keyup d
sleep 0.5

# ---- the host stops for longer than the keep-alive allows: the joining game tries again
kill -STOP $hpid
wait_count "$work/join.log" "connexion perdue avec l'autre joueur" 1 400 || fail "the joining game did not lose the host"
wait_count "$work/join.log" "nouvelle tentative vers 127.0.0.1:$port" 1 || fail "no new attempt"
sleep 1
shot_sides reconnecting
# The panel's title at the top centre of the joining game, and its HUD's "Disconnected".
has_colour "$work/reconnecting_join.png" 640x40+320+106 255,110,90 || fail "no reconnecting panel"
has_colour "$work/reconnecting_join.png" 200x32+1060+46 220,50,50 || fail "the joining game is not Disconnected"
echo "ok: Connexion perdue — reconnexion… on the joining game"
sleep 3
kill -CONT $hpid
wait_count "$work/host.log" "partenaire revenu depuis 127.0.0.1" 1 300 || fail "the host did not take the partner back"
wait_count "$work/join.log" "l'autre joueur est revenu" 1 || fail "the joining game is not back"
wait_count "$work/host.log" "l'autre joueur est revenu" 1 || fail "the host's game did not put the avatar back"
within 10 both_online back_after_stall || fail "$why"
echo "ok: the partner is back after the host's stall, both Online"

# ---- the link is cut under both games: the joining game comes back by itself
if command -v ss >/dev/null && ss -K dst 127.0.0.1 dport = ":$port" >/dev/null 2>&1; then
  wait_count "$work/join.log" "connexion perdue avec l'autre joueur" 2 100 || fail "the cut was not seen"
  wait_count "$work/host.log" "partenaire revenu depuis 127.0.0.1" 2 100 || fail "no return after the cut"
  within 10 both_online back_after_cut || fail "$why"
  echo "ok: the partner is back after a cut link, both Online"
else
  echo "note: no socket killing here (ss -K): the cut link is not tried"
fi
for pid in $hpid $jpid; do kill -0 "$pid" 2>/dev/null || fail "a game ended"; done
echo "ok: both games still running"
