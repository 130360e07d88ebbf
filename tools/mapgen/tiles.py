"""Tile indices of the generated map sheets, from tools/tile_layout.json: the one description of
the sheet layout, which tools/assetgen reads too when it draws the sheets.

Exposes COLS, ROWS, the section bases (GROUND, OVERLAY, WALL, DECAL, SHADOW, PROP, OVER),
STAMP_ROW, the slot names (D_*, P_*, O_*) and STAMPS: name -> (col, row, w, h).
"""

import json
import os

_LAYOUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tile_layout.json")
with open(_LAYOUT) as _f:
    _L = json.load(_f)

COLS = _L["columns"]
ROWS = _L["rows"]
_S = _L["sections"]
GROUND, OVERLAY, WALL = _S["ground"], _S["overlay"], _S["wall"]
DECAL, SHADOW, PROP, OVER = _S["decal"], _S["shadow"], _S["prop"], _S["overhead"]
STAMP_ROW = _L["stamp_row"]
for _prefix, _key in (("D_", "decal_slots"), ("P_", "prop_slots"), ("O_", "overhead_slots")):
    for _name, _slot in _L[_key].items():
        globals()[_prefix + _name] = _slot
STAMPS = {s["name"]: (s["col"], s["row"], s["w"], s["h"]) for s in _L["stamps"]}


def stamp_tile(name, dx, dy):
    col, row, w, h = STAMPS[name]
    assert 0 <= dx < w and 0 <= dy < h
    return (STAMP_ROW + row + dy) * COLS + col + dx
