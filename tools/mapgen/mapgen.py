#!/usr/bin/env python3
"""Writes the game's maps (assets/map/<code>/map.tmx and tiles.tsx) from their layouts.

Usage: tools/mapgen/mapgen.py [--out DIR] [code ...]   (all three maps by default)

The output is deterministic: run on an unchanged layout it rewrites the committed files byte for
byte (a test checks it). Whether zombies can walk the result is checked by the game's own code:
the test suite's map checks (tests/test_map_reach.cpp) and the play harness (tools/playtest).
"""

import argparse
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
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(ROOT, "assets", "map"),
                    help="folder that receives <code>/map.tmx and <code>/tiles.tsx")
    ap.add_argument("codes", nargs="*", choices=[[]] + list(BUILDERS), default=[])
    args = ap.parse_args(argv)
    with open(os.path.join(ROOT, "data", "weapons.json")) as f:
        table = json.load(f)
    weapons = {row["id"]: name for name, row in table.items()}
    failed = False
    for code in args.codes or list(BUILDERS):
        m = BUILDERS[code](weapons)
        m.autotile()
        m.write(os.path.join(args.out, code))
        sold = {o["props"]["weapons"] for o in m.objects if o["type"] == "buy_zone"}
        missing = set(weapons) - sold
        print("%s: %dx%d tiles of %d px" % (code, m.w, m.h, m.T))
        if missing:
            print("  weapons without a crate: %s" % sorted(missing))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
