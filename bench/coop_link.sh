#!/usr/bin/env bash
# Co-op over a link that delays and loses: two network namespaces of our own, joined through a
# vde2 hub and a wirefilter that delays (and drops) what crosses, with a host and a client of the
# co-op soak (bench/coop_soak.cpp) in them. Runs a few minutes at each line of the table, then a
# stall of each side (SIGSTOP, SIGCONT), and prints the table: connected the whole time, the gaps
# between the client frames in which "state" messages arrived, and the host's sprite on the
# client sampled 30 times a second while the host walks (jumps: a step over twice the median
# step; holds: no step at all), with the display delay the client chose.
#
# Usage (as root; not part of the test suite):
#   bench/coop_link.sh [seconds per line, 180 (0: only the stalls)] [stall seconds, 20] [build dir]
# A stall of 20 s ends the session only when the keep-alive's ping falls in its first half
# (a ping every 20 s, 10 s for its answer); from 31 s on it always does.
# Needs iproute2, and vde2 (installed with apt-get when missing). Traffic goes only between the
# two addresses given inside the namespaces it makes; everything it made goes at the end, also
# after a failure or Ctrl-C.
set -u
seconds="${1:-180}"
stall="${2:-20}"
build="$(realpath "${3:-$(dirname "${BASH_SOURCE[0]}")/../build}")"
soak="$build/bench/coop_soak"
[ -x "$soak" ] || { echo "no $soak: build the benchmarks first"; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "run as root: network namespaces and tap devices need it"; exit 2; }
if ! command -v vde_switch >/dev/null || ! command -v wirefilter >/dev/null; then
  echo "installing vde2"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q vde2 >/dev/null || { echo "vde2 could not be installed"; exit 2; }
fi

tag="ml$$"                 # every name this run makes starts with it
nh="${tag}h" nc="${tag}c"  # the host's and the client's namespaces
host_ip=10.224.24.1 client_ip=10.224.24.2
work="$(mktemp -d)"
hpid="" cpid=""

cleanup() {
  trap - EXIT INT TERM
  [ -n "$hpid" ] && kill -CONT "$hpid" 2>/dev/null && kill "$hpid" 2>/dev/null
  [ -n "$cpid" ] && kill -CONT "$cpid" 2>/dev/null && kill "$cpid" 2>/dev/null
  stop_filter
  [ -s "$work/vde.pid" ] && kill "$(cat "$work/vde.pid")" 2>/dev/null
  for n in "$nh" "$nc"; do ip netns del "$n" 2>/dev/null; done
  for l in "${tag}hv" "${tag}cv" "${tag}bh" "${tag}bc" "${tag}ta" "${tag}tb"; do
    ip link del "$l" 2>/dev/null
  done
  rm -rf "$work"
}
stop_filter() {
  # The filter's shell leads a session of its own: its group is the shell, sleep and wirefilter.
  if [ -s "$work/wf.pid" ]; then kill -- -"$(cat "$work/wf.pid")" 2>/dev/null; rm -f "$work/wf.pid"; fi
}
trap cleanup EXIT
trap 'echo "interrupted"; exit 130' INT TERM

die() { echo "$*"; exit 1; }
run() { "$@" || die "failed: $*"; }

make_link() {
  run ip netns add "$nh"
  run ip netns add "$nc"
  for side in h c; do
    run ip link add "${tag}${side}v" type veth peer name "${tag}${side}p"
    run ip link set "${tag}${side}p" netns "${tag}${side}"
    run ip link add "${tag}b${side}" type bridge
    run ip link set "${tag}${side}v" master "${tag}b${side}"
  done
  run ip tuntap add dev "${tag}ta" mode tap
  run ip tuntap add dev "${tag}tb" mode tap
  run ip link set "${tag}ta" master "${tag}bh"
  run ip link set "${tag}tb" master "${tag}bc"
  for l in "${tag}hv" "${tag}cv" "${tag}bh" "${tag}bc" "${tag}ta" "${tag}tb"; do run ip link set "$l" up; done
  run ip -n "$nh" addr add "$host_ip/24" dev "${tag}hp"
  run ip -n "$nc" addr add "$client_ip/24" dev "${tag}cp"
  for n in h c; do
    run ip -n "${tag}${n}" link set lo up
    run ip -n "${tag}${n}" link set "${tag}${n}p" up
  done
  vde_switch --daemon --hub --tap "${tag}ta" --sock "$work/vde" --pidfile "$work/vde.pid" \
    </dev/null >"$work/vde.log" 2>&1 || die "vde_switch did not start: $(cat "$work/vde.log")"
  for _ in $(seq 50); do [ -s "$work/vde.pid" ] && break; sleep 0.1; done
}

# The wirefilter between the hub and tap B, with `$@` as its impairments.
set_filter() {
  stop_filter
  setsid -f sh -c 'echo $$ > "$1"; shift; sleep infinity | wirefilter "$@"' sh "$work/wf.pid" \
    -v "$work/vde:tap://${tag}tb" "$@" </dev/null >"$work/wf.log" 2>&1
  # Tap B has a carrier once the filter holds it open.
  for _ in $(seq 100); do
    if ip link show "${tag}tb" | grep -q LOWER_UP && grep -q starting "$work/wf.log"; then
      sleep 1
      return 0
    fi
    sleep 0.1
  done
  die "no link through the filter: $(cat "$work/wf.log")"
}

# One run: host and client for `seconds`; `$1` names a side to stop for `stall` s at 30 s.
# Prints: connected(yes/no) gaps p50 p99 max over300 jumps holds delay outage backs
run_pair() {
  local stop_side="$1" secs="$2"
  rm -f "$work/port"
  ip netns exec "$nh" env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$soak" host "$secs" "$work/port" >"$work/host.log" 2>&1 &
  hpid=$!
  for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.1; done
  [ -s "$work/port" ] || die "the host did not start: $(tail -5 "$work/host.log")"
  ip netns exec "$nc" env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$soak" client "$secs" "$(cat "$work/port")" "$host_ip" >"$work/client.log" 2>&1 &
  cpid=$!
  if [ -n "$stop_side" ]; then
    local victim=$hpid
    [ "$stop_side" = client ] && victim=$cpid
    sleep 30
    kill -STOP "$victim"
    sleep "$stall"
    kill -CONT "$victim"
  fi
  wait "$cpid"; wait "$hpid"
  hpid="" cpid=""
  [ -n "${LINK_KEEP_LOGS:-}" ] && cp "$work/host.log" "$LINK_KEEP_LOGS/${stop_side:-none}-$RANDOM-host.log" \
    && cp "$work/client.log" "$LINK_KEEP_LOGS/${stop_side:-none}-$RANDOM-client.log"
  local link summary
  link=$(grep '^LINK' "$work/client.log")
  summary=$(grep '^SUMMARY' "$work/client.log")
  [ -n "$link" ] && [ -n "$summary" ] || { echo "no figures"; tail -20 "$work/client.log"; return 1; }
  get() { echo "$1" | sed -n "s/.* $2 \([^ ]*\).*/\1/p"; }
  # Seconds the client spent without its partner, from when it saw the loss to the return.
  local outage
  outage=$(awk -v ms="$(get "$summary" down_ms)" 'BEGIN { printf "%.1f", ms / 1000 }')
  local drops backs
  drops=$(get "$summary" drops) backs=$(get "$summary" backs)
  local connected=yes
  if [ "$drops" -gt 0 ]; then
    if [ "$(get "$summary" connected_at_end)" = 1 ] && [ "$backs" -ge "$drops" ]; then
      connected="back after ${outage} s"
    else
      connected=no
    fi
  fi
  printf '| %s | %s / %s / %s ms (%s gaps > 300 ms) | %s %% / %s %% (steps p99 %sx, max %sx the median) | +%s ms |\n' \
    "$connected" "$(get "$link" p50_ms)" "$(get "$link" p99_ms)" "$(get "$link" max_ms)" \
    "$(get "$link" over300)" "$(get "$link" jumps_pct)" "$(get "$link" holds_pct)" \
    "$(get "$link" p99_step_x)" "$(get "$link" max_step_x)" "$(get "$link" delay_ms)"
}

make_link
echo "| link | connected ${seconds} s | state gaps p50 / p99 / max | partner sprite on the client, moving: jumps > 2x / holds | display delay |"
echo "|---|---|---|---|---|"
if [ "$seconds" -gt 0 ]; then  # 0: the stalls alone
  set_filter
  printf '| no delay '; run_pair "" "$seconds"
  set_filter -d 40+20
  printf '| 40 ± 20 ms '; run_pair "" "$seconds"
  set_filter -d 40+20 -l 5
  printf '| 40 ± 20 ms, 5 %% loss '; run_pair "" "$seconds"
fi
set_filter -d 40+20
stall_secs=$((30 + stall + 60))
printf '| 40 ± 20 ms, host stopped %s s ' "$stall"; run_pair host "$stall_secs"
printf '| 40 ± 20 ms, client stopped %s s ' "$stall"; run_pair client "$stall_secs"
