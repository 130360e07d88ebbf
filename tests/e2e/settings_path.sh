#!/usr/bin/env bash
# The settings screen in a real window, started over a settings file nested too
# deep to read: change the volume, full screen and the MOVE UP binding, RESUME,
# check the saved file (which replaces the deep one), then check that the next game
# moves the player with the new key. Runs from a game directory of its own so
# the build's own settings stay untouched. Skips (77) without an X server.
# In English, whatever the machine's language: the saved file names it.
export LANGUAGE=en
game_dir="$1"
source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh"
e2e_begin compare
stop_on_exit gpid
on_exit() { [ -n "${KEEP_SHOTS:-}" ] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null; }
game_folder "$game_dir" copy
# A file nested 100,000 levels deep (200 KB) in place: the game starts with the
# defaults and one line, and the file stays as it is until the screen saves.
python3 -c 'import sys; n = 100000; sys.stdout.write("{\"x\": " + "[" * n + "]" * n + "}")' \
  >"$work/deep.json"
cp "$work/deep.json" "$work/game/settings.json"
use_display 1280x720

start_game "$work/game/mirelune"
click_settle=0.3
sleep 1
[ "$(grep -c '^\[SETTINGS\] settings.json ignor' "$work/log.txt")" = 1 ] \
  || fail "not one line about the deep settings file"
cmp -s "$work/deep.json" "$work/game/settings.json" || fail "the deep settings file was changed"
echo "ok: a deep settings file gives the defaults and stays until saved"

click 640 500                    # Settings (window height // 2 + 140)
sleep 1.5
# AUDIO: drag the master volume knob to 75 % (control 560..1220 on a 1280-wide window).
xdotool mousemove 600 116 mousedown 1; sleep 0.2
xdotool mousemove 900 116; sleep 0.2
xdotool mousemove 1055 116; sleep 0.2
xdotool mouseup 1; sleep 0.3
click 160 238                    # VIDEO tab
click 700 116                    # FULLSCREEN: ON half
sleep 1                          # full screen applies at once: the window is rebuilt
click 160 320                    # CONTROLS tab
click 890 116                    # MOVE UP key field: listen
xdotool key w; sleep 0.3
import -window root "$work/settings.png"
click 160 630                    # RESUME
for _ in $(seq 50); do cmp -s "$work/deep.json" "$work/game/settings.json" || break; sleep 0.1; done
sleep 1
expected='{
  "master_volume": 75,
  "music_enabled": true,
  "resolution": "1536x864",
  "fullscreen": true,
  "controls": {
    "MOVE UP": 119,
    "MOVE DOWN": 115,
    "MOVE LEFT": 113,
    "MOVE RIGHT": 100,
    "RELOAD": 114,
    "INTERACT": 101,
    "PREVIOUS WEAPON": 97,
    "NEXT WEAPON": 102,
    "PAUSE": 32,
    "DEBUG OVERLAY": 1073741882
  },
  "music_volume": 100,
  "effects_volume": 100,
  "window_size": "1280x720",
  "language": "en"
}'
[ -f "$work/game/settings.json" ] || fail "no settings.json after RESUME"
saved_as_expected() { [ "$(cat "$work/game/settings.json"; printf x)" = "${expected}x" ]; }
within 5 saved_as_expected || fail "settings.json is: $(cat "$work/game/settings.json")"
echo "ok: settings.json holds the written form"

click 640 230                    # Maps
click 640 270                    # the first map
sleep 4
moved() {  # share of pixels that changed while $1 was held
  import -window root "$work/a.png"
  xdotool keydown "$1"; sleep 0.7; xdotool keyup "$1"; sleep 0.1
  import -window root "$work/b.png"
  ae=$(compare -metric AE -fuzz 5% "$work/a.png" "$work/b.png" null: 2>&1 | awk '{print int($1)}')
  echo $(( ae * 100 / (1280 * 720) ))
}
still=$(moved z)
walked=$(moved w)
echo "changed with Z: ${still}%, with W: ${walked}%"
[ "$walked" -gt 20 ] || fail "the player did not move with the new MOVE UP key"
[ "$still" -lt "$walked" ] || fail "the old key Z still moves the player as much"
echo "ok: the next game obeys the new binding"
xdotool key Escape; sleep 1
kill $gpid 2>/dev/null; wait $gpid 2>/dev/null
exit 0
