#!/usr/bin/env bash
# The co-op soak: two processes, a host and a client, play a co-op game on loopback for a given
# time (default 30 minutes) with scripted input at 20 Hz while the host's waves cycle. Prints
# both sides' memory at the 5th minute and at the end, their worst frame and worst gap between
# frames, and whether the connection ever dropped; exits non-zero when a figure misses its bound
# (end memory within 5 % of the 5th minute, no stall over 50 ms, no drop).
# Usage: bench/coop_soak.sh [seconds] [build dir]   (not part of the test suite)
set -u
seconds="${1:-1800}"
build="$(realpath "${2:-$(dirname "${BASH_SOURCE[0]}")/../build}")"
soak="$build/bench/coop_soak"
[ -x "$soak" ] || { echo "no $soak: build the benchmarks first"; exit 2; }
work="$(mktemp -d)"
hpid="" cpid=""
trap 'kill $hpid $cpid 2>/dev/null; rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

"$soak" host "$seconds" "$work/port" >"$work/host.log" 2>&1 &
hpid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "the host did not start"; cat "$work/host.log"; exit 1; }
"$soak" client "$seconds" "$(cat "$work/port")" >"$work/client.log" 2>&1 &
cpid=$!
wait $cpid; cstatus=$?
wait $hpid; hstatus=$?
hpid="" cpid=""
[ -n "${SOAK_KEEP_LOGS:-}" ] && cp "$work"/*.log "$SOAK_KEEP_LOGS/"

ok=0
for side in host client; do
  line=$(grep '^SUMMARY' "$work/$side.log")
  [ -n "$line" ] || { echo "$side: no summary"; tail -20 "$work/$side.log"; ok=1; continue; }
  echo "$line"
  get() { echo "$line" | sed -n "s/.* $1 \([^ ]*\).*/\1/p"; }
  rss5=$(get rss5_kib) rss_end=$(get rss_end_kib) stall=$(get worst_gap_after10s_ms) drops=$(get drops)
  [ "$seconds" -lt 300 ] && rss5=$(grep '^T ' "$work/$side.log" | sed -n '5p' | awk '{print $4}')
  awk -v a="$rss5" -v b="$rss_end" -v s="$stall" -v d="$drops" -v side="$side" 'BEGIN {
    growth = (b - a) * 100.0 / a
    printf "%s: memory %.1f MiB at the reference minute, %.1f MiB at the end (%+.2f %%), worst stall %.1f ms, drops %d\n", side, a / 1024, b / 1024, growth, s, d
    exit !(growth <= 5 && growth >= -5 && s < 50 && d == 0)
  }' || ok=1
  grep -c '\[NET\].*connexion fermee\|session WS terminee' "$work/$side.log" | sed "s/^/$side: closing log lines /"
done
[ $cstatus -eq 0 ] && [ $hstatus -eq 0 ] || ok=1
exit $ok
