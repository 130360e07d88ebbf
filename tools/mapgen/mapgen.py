#!/usr/bin/env python3
"""Writes the game's maps (assets/map/<code>/map.tmx and tiles.tsx) from their layouts.

Usage: tools/mapgen/mapgen.py [code ...]   (all three maps by default)
Prints, for every spawn point, buy zone and extractor spot, whether the zombies' path search
reaches the player's start within its budget, and fails when a spawn point does not.
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import dotb  # noqa: E402
import gdt  # noqa: E402
import jnt  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILDERS = {"gdt": gdt.build, "dotb": dotb.build, "jnt": jnt.build}


def main(argv):
    with open(os.path.join(ROOT, "data", "weapons.json")) as f:
        table = json.load(f)
    weapons = {row["id"]: name for name, row in table.items()}
    codes = argv or list(BUILDERS)
    failed = False
    for code in codes:
        m = BUILDERS[code](weapons)
        m.autotile()
        ok, report = m.write(os.path.join(ROOT, "assets", "map", code))
        sold = {o["props"]["weapons"] for o in m.objects if o["type"] == "buy_zone"}
        missing = set(weapons) - sold
        print("%s: %dx%d tiles of %d px, %s" % (code, m.w, m.h, m.T, "ok" if ok else "FAILED"))
        for line in report:
            print("  " + line)
        if missing:
            print("  weapons without a crate: %s" % sorted(missing))
            ok = False
        failed |= not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
