"""Tile indices of the generated map sheets (tools/assetgen/tilesets.cpp draws them).

Every map sheet has the same layout, 16 tiles a row; keep both files in step.
"""

COLS = 16
ROWS = 70

GROUND = 0  # kind * 8 + variant, 4 kinds
OVERLAY = 32  # kind * 16 + corner mask (1 NW, 2 NE, 4 SW, 8 SE), 3 kinds
WALL = 80  # type * 256 + neighbour mask (1 N, 2 E, 4 S, 8 W, 16 NE, 32 SE, 64 SW, 128 NW)
DECAL = 848
SHADOW = 880  # bit 1 wall north, 2 wall west, 4 wall north-west
PROP = 896
OVER = 912
STAMP_ROW = 58

# Decal slots.
D_TUFT = 0  # 0-3
D_FLOWER = 4  # 4-5
D_PEBBLE = 6  # 6-7
D_BLOOD = 8  # 8-9
D_BONES = 10
D_LEAVES = 11
D_PUDDLE = 12
D_DEBRIS = 13
D_SPAWN = 14
D_SCORCH = 15
D_WIRE = 16
D_CRATER = 17
D_TRACKS_H = 18
D_TRACKS_V = 19

# Prop slots (1x1, blocking).
P_TRUNK = 0
P_BIG_TRUNK_L = 1
P_BIG_TRUNK_R = 2
P_BARREL = 3
P_CRATE = 4
P_RUBBLE = 5
P_BUSH = 6
P_STONE = 7  # tombstone / rock
P_LAMP = 8
P_STUMP = 9
P_BARRIER = 10
P_BOX = 11
P_RAIL = 12  # railing, runs east-west
P_POST = 13  # the post at the end of a railing
P_RAIL_V = 14  # railing, runs north-south
P_EXTRA = 15  # tank trap / hay bale / fern

# Overhead slots (1x1, above the sprites).
O_PIPE_H = 0
O_PIPE_V = 1
O_PIPE_X = 2
O_BEAM_H = 3
O_BEAM_V = 4
O_VINES = 5
O_LAMP = 6
O_ROOF_L = 7
O_ROOF_M = 8
O_ROOF_R = 9
O_EAVE = 10
O_RIDGE = 11
O_ROOF_DL = 12
O_ROOF_DM = 13
O_ROOF_DR = 14
O_EAVE_BROKEN = 15

# Multi-tile stamps: (col, row, w, h) in the stamp area.
STAMPS = {
    "crate": (0, 0, 2, 1),
    "canopy_s": (2, 0, 3, 3),
    "canopy_l": (5, 0, 4, 4),
    "big_a": (9, 0, 4, 3),
    "big_b": (13, 0, 3, 3),
    "over_a": (0, 4, 4, 2),
    "big_c": (4, 4, 2, 2),
    "big_d": (6, 4, 3, 2),
    "mosaic": (0, 1, 2, 2),
    "shadow_s": (9, 3, 3, 3),
    "shadow_l": (0, 6, 4, 4),
    "canopy_s2": (4, 6, 3, 3),
    "canopy_l2": (7, 6, 4, 4),
    "big_mark": (11, 6, 4, 4),
    "long": (0, 10, 6, 2),
    "platform": (12, 3, 3, 3),
}


def stamp_tile(name, dx, dy):
    col, row, w, h = STAMPS[name]
    assert 0 <= dx < w and 0 <= dy < h
    return (STAMP_ROW + row + dy) * COLS + col + dx
