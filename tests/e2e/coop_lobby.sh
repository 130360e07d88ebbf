#!/usr/bin/env bash
# Two real games on one virtual X server, side by side: the first clicks
# "Host" and shows a code, the second clicks "Join", types the code of the
# host's port on 127.0.0.1 and connects; the host sees the second player
# ready. The joiner leaves with "Retour": the host's slot waits again with
# START unlit; he joins again with the same code, the host presses START and
# picks a map; the joining game receives the start message and both leave
# their lobbies for the co-op game, still connected. The host then leaves
# with Escape: the joining game shows the lost-partner panel and, nobody
# running its world, its game-over screen a few seconds later; it leaves with
# Escape and both quit from the main menu.
# Traffic stays on loopback: the code typed is made for 127.0.0.1, never for
# the LAN address the host shows.
# Usage: coop_lobby.sh <game binary> <join-code helper> [screenshot folder]
# Skips (exit 77) where no X server can be started.
source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh"
begin_two_games "$@"

# ---- the host
open_host_lobby
wait_log "$work/host.log" "en ecoute sur ws://0.0.0.0:$port" || fail "the host does not listen"
echo "ok: host lobby, port $port"

# ---- the joining game
open_join_lobby
waiting_shown() {
  shot_sides lobbies_waiting
  has_colour "$work/lobbies_waiting_host.png" 600x70+340+168 255,255,255 || { why="no code shown"; return 1; }
  [ "$(pixel "$work/lobbies_waiting_host.png" 384 404)" = "80,80,80" ] || { why="second row not waiting"; return 1; }
}
within 5 waiting_shown || fail "$why"
echo "ok: join lobby"

code=$("$join_code" 127.0.0.1 "$port") || fail "no code for port $port"
# The code field has the focus on entry; keys go to the window under the pointer.
type_code() {  # the n-th connection expected
  xdotool mousemove 1940 150
  xdotool windowfocus "$jwin" 2>/dev/null
  xdotool type --delay 60 "$code"
  xdotool key Return
  wait_count "$work/join.log" "handshake WebSocket reussi" "$1" || fail "the joining game did not connect"
  wait_count "$work/host.log" "client connecte depuis 127.0.0.1" "$1" || fail "the host saw no client"
  sleep 0.5
}
type_code 1
# "Connecté au salon !" in green on the joining side; "PRÊT" and a green dot on the host's second row.
connected_shown() {
  shot_sides lobbies_connected
  has_colour "$work/lobbies_connected_join.png" 400x30+440+412 50,200,90 || { why="not shown as connected"; return 1; }
  [ "$(pixel "$work/lobbies_connected_host.png" 384 404)" = "50,200,90" ] || { why="host row 2 not ready"; return 1; }
  has_colour "$work/lobbies_connected_host.png" 120x40+790+384 50,200,90 || { why="no PRÊT on the host"; return 1; }
}
within 5 connected_shown || fail "$why"
echo "ok: connected, code $code typed"

# ---- the joiner leaves with Retour: the host's slot waits again, START unlit
click 1940 680                                  # Retour (window height - 40)
wait_log "$work/host.log" "le joueur 2 a quitte le salon" || fail "the host did not see the joiner leave"
jwin=$(window_of $jpid '^Mirelune$') || fail "the joining game is not back on its menu"
left_shown() {
  shot_sides joiner_left
  [ "$(pixel "$work/joiner_left_host.png" 384 404)" = "80,80,80" ] || { why="host row 2 still ready"; return 1; }
  [ "$(pixel "$work/joiner_left_host.png" 520 620)" = "50,50,50" ] || { why="START still lit"; return 1; }
}
within 5 left_shown || fail "$why"
click 640 620                                   # START does nothing now
window_of $hpid 'Salon Host' >/dev/null || fail "START left the lobby without a joiner"
echo "ok: the joiner left, the host waits again"

# ---- he joins again with the same code
click 1940 410                                  # Join
jwin=$(window_of $jpid 'Rejoindre une partie') || fail "the join lobby did not open again"
sleep 0.5
type_code 2
rejoined_shown() {
  shot_sides lobbies_rejoined
  [ "$(pixel "$work/lobbies_rejoined_host.png" 384 404)" = "50,200,90" ] || { why="host row 2 not ready again"; return 1; }
  [ "$(pixel "$work/lobbies_rejoined_host.png" 520 620)" = "255,255,255" ] || { why="START not lit again"; return 1; }
}
within 5 rejoined_shown || fail "$why"
echo "ok: joined again with the same code"

# ---- START, then a map: both games go on into the co-op game
click 640 620                                   # START (window height - 100)
window_of $hpid '^Mirelune$' >/dev/null || fail "no map selection after START"
sleep 0.5
click 640 420                                   # "Varir Ur Idu Rizav"
window_of $jpid '^Mirelune$' >/dev/null || fail "the joining game did not leave its lobby"
sleep 3
for side in host join; do
  grep -qF "seau non disponible" "$work/$side.log" && fail "$side: code 6 without a connection"
  # One session ended on each side: the first joiner's.
  [ "$(grep -cF "session WS terminee" "$work/$side.log")" -eq 1 ] || fail "$side: the connection ended"
done
kill -0 $hpid 2>/dev/null && kill -0 $jpid 2>/dev/null || fail "a game ended"
coop_shown() {
  shot_sides coop
  for side in host join; do
    not_blank "$work/coop_$side.png" || { why="$side: blank co-op screen"; return 1; }
  done
}
within 5 coop_shown || fail "$why"
echo "ok: start received, both lobbies left for the co-op game"

# ---- the host leaves: the joining game is told, then its game is over
escape() {  # window
  xdotool windowfocus "$1" 2>/dev/null
  xdotool keydown Escape; sleep 0.2; xdotool keyup Escape
}
hwin=$(window_of $hpid '^Mirelune$') && jwin=$(window_of $jpid '^Mirelune$') || fail "a window is gone"
xdotool mousemove 640 360
escape "$hwin"
wait_log "$work/join.log" "connexion perdue avec l'autre joueur" || fail "the joining game did not see the host leave"
sleep 0.5
shot_sides host_gone
# The panel's red title at the top centre, on its dark backing.
has_colour "$work/host_gone_join.png" 640x40+320+106 255,110,90 || fail "no lost-partner panel"
wait_log "$work/join.log" "plus personne ne peut jouer : partie terminee" 80 || fail "no game over after the host left"
sleep 0.5
shot_sides host_gone_over
# "GAME OVER" in the HUD's red below the panel, which stays.
has_colour "$work/host_gone_over_join.png" 500x90+390+205 187,10,30 || fail "no game-over screen"
has_colour "$work/host_gone_over_join.png" 640x40+320+106 255,110,90 || fail "the panel left the game-over screen"
echo "ok: the host left; the joining game said so, then its game was over"

xdotool mousemove 1940 360
escape "$jwin"
sleep 1.5
click 640 590
click 1940 590                                  # Quit (window height // 2 + 230)
for pid in $hpid $jpid; do
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "game $pid did not quit"
  wait "$pid"; status=$?
  [ "$status" -eq 0 ] || fail "game $pid exit status $status"
done
hpid="" jpid=""
echo "ok: both quit with status 0"
