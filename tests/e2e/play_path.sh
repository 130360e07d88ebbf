#!/usr/bin/env bash
# Starts the real game under a virtual X server and plays the first path a
# player takes: Maps (a long press) -> a map (an instant click) -> walk and fire
# -> Escape -> Quit. Checks the window title and size, that no step shows a
# blank screen, that each click lands on the screen it was made on, and exit
# status 0.
# Skips (exit 77) where no X server can be started.
game="$1"
source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh"
e2e_begin
stop_on_exit gpid
use_display 1280x720

cd "$work"
start_game "$game"
geom=$(xdotool getwindowgeometry "$wid" | awk '/Geometry/ {print $2}')
[ "$geom" = "1280x720" ] || fail "window is $geom, expected 1280x720"

# The menus are white on black, a map is not: tells the map list from a game.
mean() { convert "$work/$1.png" -colorspace Gray -format '%[fx:mean]' info:; }
menu_like() { awk -v m="$(mean "$1")" 'BEGIN { exit !(m < 0.08) }' || fail "$1 is not a menu screen (mean $(mean "$1"))"; }

shot menu 1.5
# A long press on the lower part of Maps, which lies over the first map's button: the map list
# must not take the press still held when it comes up.
click 640 255 0.45     # Maps (window height // 2 - 130)
shot maps
menu_like maps
xdotool mousemove 640 270 click 1   # the first map (window height // 2 - 90), press and release at once
shot game 3
awk -v m="$(mean game)" 'BEGIN { exit !(m >= 0.08) }' || fail "no game after the map's click (mean $(mean game))"
xdotool mousemove 900 300
xdotool keydown d; sleep 0.8; xdotool keyup d
xdotool keydown z; sleep 0.5; xdotool keyup z
for _ in 1 2 3; do click 900 300; sleep 0.2; done
shot fight 0.5
kill -0 $gpid 2>/dev/null || fail "the game ended during play"
xdotool keydown Escape; sleep 0.2; xdotool keyup Escape
shot back_to_menu 1.5
click 640 590          # Quit (window height // 2 + 230)
for _ in $(seq 50); do kill -0 $gpid 2>/dev/null || break; sleep 0.1; done
kill -0 $gpid 2>/dev/null && fail "the game did not quit"
wait $gpid; status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
echo "ok: quit with status 0"
