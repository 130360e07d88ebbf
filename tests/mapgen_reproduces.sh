#!/usr/bin/env bash
# tools/mapgen writes exactly the committed maps: the TMX files are its output, not hand edits.
# Usage: mapgen_reproduces.sh SOURCE_DIR
set -euo pipefail
src="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
python3 "$src/tools/mapgen/mapgen.py" --out "$out" >/dev/null
status=0
for code in gdt dotb jnt; do
  for f in map.tmx tiles.tsx; do
    if ! cmp -s "$out/$code/$f" "$src/assets/map/$code/$f"; then
      echo "assets/map/$code/$f differs from what tools/mapgen writes:"
      diff "$src/assets/map/$code/$f" "$out/$code/$f" | head -20 || true
      status=1
    fi
  done
done
exit $status
