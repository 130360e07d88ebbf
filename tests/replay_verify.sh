#!/usr/bin/env bash
# A shipped replay plays to its expected end: `mirelune --replay FILE --verify` exits 0 (every
# hash in the file matched the game's) and prints the final tick and world hash that
# tests/data/replays/expected.txt gives for the file. When a change alters the rules on purpose,
# the replays are recorded again (see the file's head) in the same commit, which says why.
# Usage: replay_verify.sh MIRELUNE REPLAYS_DIR NAME
set -uo pipefail
mirelune="$1" dir="$2" name="$3"
expected="$(awk -v n="$name" '$1 == n { print "tick " $2 " .* hash " $3 }' "$dir/expected.txt")"
if [ -z "$expected" ]; then
  echo "no expected line for $name in $dir/expected.txt"; exit 1
fi
# Without a display or SDL's dummy drivers: the world alone needs neither.
out="$(env -u DISPLAY -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER "$mirelune" --replay "$dir/$name" --verify)"
status=$?
echo "$out"
if [ "$status" -ne 0 ]; then
  echo "verify failed with status $status"; exit 1
fi
if ! grep -Eq "^$expected\$" <<<"$out"; then
  echo "expected: $expected"; exit 1
fi
