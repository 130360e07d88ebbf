#!/usr/bin/env bash
# The play harness replays to the same world: two runs with the same seed and map print the same
# world hashes, every 300 ticks and at the end; another seed ends elsewhere. Shown at 30, 60 or
# 144 frames a second, the same ticks on the same input give the same hashes.
# Usage: playtest_hashes.sh PLAYTEST
set -euo pipefail
playtest="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
run() { # SEED NAME ARGS...
  local seed="$1" name="$2"
  shift 2
  "$playtest" --map gdt --rounds 4 --seed "$seed" --hash-every 300 "$@" >"$out/$name.txt"
  grep '^hash ' "$out/$name.txt" >"$out/$name.hashes"
}
run 5 first
run 5 second
if [ "$(wc -l <"$out/first.hashes")" -lt 5 ]; then
  echo "too few hash lines:"; cat "$out/first.txt"; exit 1
fi
if ! cmp -s "$out/first.hashes" "$out/second.hashes"; then
  echo "two runs with seed 5 differ:"; diff "$out/first.hashes" "$out/second.hashes" | head -20
  exit 1
fi
for fps in 30 144; do
  run 5 "fps$fps" --fps "$fps"
  if ! cmp -s "$out/first.hashes" "$out/fps$fps.hashes"; then
    echo "at $fps frames a second the world differs from 60:"
    diff "$out/first.hashes" "$out/fps$fps.hashes" | head -20
    exit 1
  fi
done
run 6 other
if [ "$(tail -1 "$out/first.hashes")" = "$(tail -1 "$out/other.hashes")" ]; then
  echo "seeds 5 and 6 end on the same hash: the hash misses the world"; exit 1
fi
echo "same hashes at 30, 60 and 144 frames a second: $(wc -l <"$out/first.hashes") lines, end $(tail -1 "$out/first.hashes")"
