#!/usr/bin/env bash
# The Debian package as a player gets it: built from this build tree by cpack,
# unpacked with dpkg-deb -x, its files read-only, HOME a fresh folder. The game
# opens its menu, the settings screen saves into the player's directory (not
# the game directory), and Quit ends with status 0.
# Usage: installed_package.sh <cpack> <build dir>. Skips (77) without the tools.
cpack="$1"
build="$2"
source "$(dirname "${BASH_SOURCE[0]}")/prelude.sh"
# The unpacked files are made read-only below: the clean-up gives them back first.
e2e_begin dpkg-deb dpkg-shlibdeps
stop_on_exit gpid

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.txt" 2>&1 \
  || { cat "$work/cpack.txt"; fail "cpack failed"; }
debs=("$work"/pkg/mirelune_*_amd64.deb)
[ -f "${debs[0]}" ] || { cat "$work/cpack.txt"; fail "no mirelune_<version>_amd64.deb"; }
echo "ok: built $(basename "${debs[0]}")"
dpkg-deb -f "${debs[0]}" Depends | grep -q 'libsdl2' || fail "Depends lacks the SDL libraries"

root="$work/root"
dpkg-deb -x "${debs[0]}" "$root" || fail "dpkg-deb -x"
for f in usr/games/mirelune usr/lib/games/mirelune/mirelune usr/share/games/mirelune/data \
  usr/share/games/mirelune/assets/font/rubik.ttf usr/share/applications/mirelune.desktop \
  usr/share/man/man6/mirelune.6.gz usr/share/doc/mirelune/copyright \
  usr/share/icons/hicolor/{32x32,64x64,128x128,256x256}/apps/mirelune.png; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
for size in 32 64 128 256; do
  got=$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/mirelune.png")
  [ "$got" = "${size}x${size}" ] || fail "icon ${size}x${size} is $got"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/mirelune.desktop" || fail "desktop entry"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null \
    || fail "metainfo: $(appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml)"
fi
echo "ok: files in place"

chmod -R a-w "$root/usr"
game_dir="$root/usr/lib/games/mirelune"
export HOME="$work/home"
mkdir -p "$HOME"
unset XDG_DATA_HOME
player_file="$HOME/.local/share/mirelune/settings.json"

version=$("$root/usr/games/mirelune" --version) || fail "--version"
echo "ok: --version says '$version'"
"$root/usr/games/mirelune" --no-such-option >/dev/null 2>"$work/err.txt"
status=$?
[ "$status" -eq 2 ] && grep -q '^Usage: mirelune' "$work/err.txt" || fail "unknown option: status $status"

use_display 1280x720
cd "$work"
start_game "$root/usr/games/mirelune"
click_settle=0.3
sleep 1.5
menu_shown() { import -window root "$work/menu.png" && not_blank "$work/menu.png"; }
within 5 menu_shown || fail "the menu is blank"
within 5 grep -qF "[SETTINGS] Fichier des réglages : $player_file" "$work/log.txt" \
  || fail "no [SETTINGS] line naming $player_file"
echo "ok: menu shown, settings in $player_file"

click 640 500                    # Settings (window height // 2 + 140)
sleep 1.5
click 160 630                    # RESUME saves and goes back to the menu
for _ in $(seq 50); do [ -f "$player_file" ] && break; sleep 0.1; done
[ -f "$player_file" ] || fail "no settings.json in the player's directory"
within 5 grep -q '"master_volume": 25' "$player_file" || fail "settings.json is: $(cat "$player_file")"
[ -e "$game_dir/settings.json" ] && fail "settings.json appeared in the game directory"
echo "ok: the settings screen saved into the player's directory only"

sleep 1.5
click 640 590                    # Quit (window height // 2 + 230)
for _ in $(seq 50); do kill -0 $gpid 2>/dev/null || break; sleep 0.1; done
kill -0 $gpid 2>/dev/null && fail "the game did not quit"
wait $gpid; status=$?
gpid=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "ok: quit with status 0"
