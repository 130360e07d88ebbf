#!/usr/bin/env bash
# Every attack of a hostile co-op peer, run against the real game under a virtual X server: the
# peer (bench/hostile_peer.js, on loopback) joins a real host or hosts the real client, plays its
# part of the protocol, then attacks. For each attack it prints the game's memory before the
# attack and its peak during it, the worst time between two frames during the attack (from the
# game's own frame statistics, MIRELUNE_FRAME_STATS), whether two screenshots taken during the
# attack differ, and how the connection ended.
# Usage: bench/hostile_acceptance.sh [build dir] [attack ...]   (not part of the test suite)
#   attacks: host:none client:none (no attack: the machine's own figures), host:big host:inputs host:bullets host:bullet_flood host:binary host:escape
#            host:rejoin client:deaths client:bonuses client:zombies client:binary client:escape
#            host:siege_slow host:siege_silent (the peer drops its link, a stranger holds 1,100
#            slow HTTP upgrades or 200 silent WebSockets, the partner comes back with his token:
#            the game runs with a descriptor limit of GAME_NOFILE, 1024 by default, and the line
#            gives the time until he is back, the game's descriptors, log bytes and failed accepts)
# DISPLAY_HOST / DISPLAY_CLIENT choose the X displays (default :92 and :82).
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(realpath "${1:-$here/../build}")"
shift || true
attacks=("$@")
[ ${#attacks[@]} -gt 0 ] || attacks=(host:big host:inputs host:bullets host:bullet_flood host:binary
  host:escape host:rejoin host:siege_slow host:siege_silent client:deaths client:bonuses
  client:zombies client:binary client:escape)
game="$build/game/mirelune"
join_code="$build/tests/e2e_join_code"
export NODE_PATH="$here/../build/deps/node/node_modules"
work="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; }
trap 'cleanup; rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy MIRELUNE_FRAME_STATS=1
unset SDL_VIDEODRIVER
dh="${DISPLAY_HOST:-:92}" dc="${DISPLAY_CLIENT:-:82}"
for d in "$dh" "$dc"; do
  Xvfb "$d" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
done
sleep 1

rss_mib() { awk '/VmRSS/ {printf "%d", $2 / 1024}' "/proc/$1/status" 2>/dev/null; }
wait_line() {  # file text [tenths]
  for _ in $(seq "${3:-100}"); do grep -qF -- "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}
click() { xdotool mousemove "$1" "$2" mousedown 1 sleep 0.12 mouseup 1; }
window_up() {  # pid
  for _ in $(seq 100); do xdotool search --pid "$1" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

run_attack() {  # side attack
  local side="$1" name="$2" glog="$work/$1_$2.log" plog="$work/$1_$2_peer.log" gpid ppid port
  : >"$glog"
  if [ "$side" = host ]; then
    export DISPLAY="$dh"
    if [ "${name#siege}" != "$name" ]; then
      bash -c "ulimit -n ${GAME_NOFILE:-1024} && exec \"$game\"" >"$glog" 2>&1 & gpid=$!
    else
      "$game" >"$glog" 2>&1 & gpid=$!
    fi
    window_up $gpid || { echo "$side:$name no window"; kill $gpid; return; }
    sleep 1.5
    click 640 320                                    # Host
    wait_line "$glog" "serveur WS demarre sur le port" || { echo "no port"; kill $gpid; return; }
    port=$(sed -n 's/.*serveur WS demarre sur le port \([0-9]*\).*/\1/p' "$glog" | head -1)
    wait_line "$glog" "en ecoute sur ws://0.0.0.0:$port"
    local peer_attack="$name"; [ "$name" = rejoin ] && peer_attack=binary
    (ulimit -n "$(ulimit -Hn)"; exec node "$here/hostile_peer.js" client "$port" "$peer_attack" 6) >"$plog" 2>&1 & ppid=$!
    wait_line "$glog" "client connecte depuis" || { echo "peer did not connect"; }
    sleep 0.5
    click 640 620                                    # START
    sleep 1
    [ "$name" != big ] && click 640 420              # a map: the co-op game
  else
    export DISPLAY="$dc"
    node "$here/hostile_peer.js" server "$name" 6 >"$plog" 2>&1 & ppid=$!
    wait_line "$plog" "PORT " || { echo "no peer port"; kill $ppid; return; }
    port=$(sed -n 's/^PORT //p' "$plog")
    "$game" >"$glog" 2>&1 & gpid=$!
    window_up $gpid || { echo "$side:$name no window"; kill $gpid $ppid; return; }
    sleep 1.5
    click 640 410                                    # Join
    sleep 0.8
    xdotool mousemove 640 150
    xdotool type --delay 40 "$("$join_code" 127.0.0.1 "$port")"
    xdotool key Return
  fi
  wait_line "$plog" "ATTACK" 150 || { echo "$side:$name: the attack never started"; cat "$plog"; kill $gpid $ppid 2>/dev/null; return; }
  local before; before=$(rss_mib $gpid)
  local from; from=$(wc -l <"$glog")
  local peak=$before r fds fds_peak=0 log_from; log_from=$(stat -c %s "$glog")
  local t_attack; t_attack=$(date +%s.%N)
  # Four seconds of attack measured first; the screenshots come after, since grabbing the X
  # server's screen holds every client of it up for a moment.
  for _ in $(seq 40); do
    r=$(rss_mib $gpid); [ -n "$r" ] && [ "$r" -gt "$peak" ] && peak=$r
    fds=$(ls "/proc/$gpid/fd" 2>/dev/null | wc -l); [ "$fds" -gt "$fds_peak" ] && fds_peak=$fds
    sleep 0.1
  done
  local upto; upto=$(wc -l <"$glog")
  # The held weapon follows the mouse: a game that still draws shows it turned.
  xdotool mousemove 900 200
  sleep 0.2
  import -window root "$work/a.png"
  xdotool mousemove 300 600
  sleep 0.3
  import -window root "$work/b.png"
  wait_line "$plog" "DONE" 150
  for _ in $(seq 10); do r=$(rss_mib $gpid); [ -n "$r" ] && [ "$r" -gt "$peak" ] && peak=$r; sleep 0.1; done
  local alive=yes; kill -0 $gpid 2>/dev/null || alive=NO
  local changed; changed=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1 | awk '{print int($1)}')
  local calm; calm=$(head -n "$from" "$glog" | sed -n 's/.*frame_stats.*worst_gap_ms=\([0-9.]*\).*/\1/p' | tail -3 | sort -g | tail -1)
  local worst; worst=$(sed -n "${from},${upto}p" "$glog" | sed -n 's/.*frame_stats.*worst_gap_ms=\([0-9.]*\).*/\1/p' | sort -g | tail -1)
  local frames; frames=$(sed -n "${from},${upto}p" "$glog" | sed -n 's/.*frame_stats \([a-z]*\) frames=\([0-9]*\).*/\1:\2/p' | tr '\n' ' ')
  local closed; closed=$(grep -h '^CLOSED' "$plog" | head -1)
  local extra=""
  if [ "$name" = rejoin ]; then
    sleep 4  # the first peer has left: nobody may take its place
    extra="rejoin: $(node "$here/hostile_peer.js" rejoin "$port" 2>&1 | tr '\n' ' ')"
    grep -c "client connecte depuis" "$glog" | sed 's/^/accepted peers: /' | tr '\n' ' '
  fi
  if [ "$name" = escape ]; then
    if grep -qP '\x1b' "$glog"; then extra="ESCAPE CHARACTERS IN THE LOG"; else extra="log free of control characters"; fi
  fi
  [ "$name" = binary ] && extra="$(grep -c 'trame binaire ignoree' "$glog") binary-frame line(s)"
  if [ "${name#siege}" != "$name" ]; then
    local log_bytes secs
    log_bytes=$(( $(stat -c %s "$glog") - log_from ))
    secs=$(echo "$(date +%s.%N) - $t_attack" | bc)
    extra="$(grep -h '^BACK\|^SIEGE' "$plog" | tr '\n' ' ') game_fds_peak=$fds_peak (limit ${GAME_NOFILE:-1024}) log_bytes=$log_bytes in ${secs%.*} s failed_accepts=$(grep -c 'accept echoue :' "$glog") (+$( (echo 0; sed -n 's/.*accept echoue \.\.\. et \([0-9]*\) de plus.*/\1/p' "$glog") | paste -sd+ | bc) counted)"
  fi
  echo "$side:$name  alive=$alive  rss_before=${before}MiB  rss_peak=${peak}MiB  (+$((peak - before)))  worst_frame_gap=${worst:-?}ms (before the attack ${calm:-?}ms)  screenshot_pixels_changed=${changed:-?}  frames/s=[${frames}]  peer:${closed:-open}  ${extra}"
  grep -h '\[NET\]' "$glog" | grep -v 'ws_\|session WS\|IP locale\|serveur WS\|en ecoute\|client connecte\|event loop\|stop()\|handshake' | sort | uniq -c | sort -rn | head -4 | sed 's/^/      /'
  kill $gpid $ppid 2>/dev/null
  wait $gpid $ppid 2>/dev/null
  [ -n "${ACCEPTANCE_KEEP:-}" ] && cp "$glog" "$plog" "$ACCEPTANCE_KEEP/"
}

for a in "${attacks[@]}"; do run_attack "${a%%:*}" "${a#*:}"; done
