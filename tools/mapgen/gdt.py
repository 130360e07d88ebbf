"""The ruined village: a river with three bridges, a plaza with its well, burnt houses, a
church with its graveyard, a farm and an orchard, all inside a hedge."""

import math

import tiles as TL
from builder import Map, rnd

GRASS, DIRT, COBBLE, PLANKS = 0, 1, 2, 3
PATH, STONE, PATCH = 0, 1, 2
MASONRY, HEDGE, WATER = 0, 1, 2


def build(weapons):
    m = Map("gdt", 120, 84, 16)
    W, H = m.w, m.h

    # the hedge around the village
    m.wall_rect(0, 0, W, 2, HEDGE)
    m.wall_rect(0, H - 2, W, 2, HEDGE)
    m.wall_rect(0, 0, 2, H, HEDGE)
    m.wall_rect(W - 2, 0, 2, H, HEDGE)

    # the river, meandering north to south, crossed by three railed timber bridges
    bridges = [(11, 7), (37, 8), (63, 7)]
    river_x = {}
    for y in range(2, H - 2):
        river_x[y] = 52 + int(round(2.2 * math.sin(y / 8.0)))
    for b, n in bridges:
        for y in range(b, b + n):
            river_x[y] = river_x[b]
    for y in range(2, H - 2):
        x0 = river_x[y]
        bridge = [(b, n) for b, n in bridges if b <= y < b + n]
        for x in range(x0, x0 + 4):
            if bridge:
                m.ground[y][x] = PLANKS
            else:
                m.wall[y][x] = WATER
        if bridge:
            b, n = bridge[0]
            for x in (x0 - 1, x0 + 4):  # the ramps either side of the deck
                m.ground[y][x] = PLANKS
                m.ground_var[(x, y)] = 1
            if y in (b, b + n - 1):
                for x in range(x0 - 1, x0 + 5):
                    m.prop(x, y, TL.P_POST if x in (x0 - 1, x0 + 4) else TL.P_RAIL)
    for y in range(2, H - 2):  # muddy banks
        for x in range(river_x[y] - 2, river_x[y] + 6):
            if m.wall[y][x] < 0 and m.ground[y][x] != PLANKS and rnd(x, y, 3) < 0.75:
                m.overlay[PATH][y][x] = True

    # roads
    m.overlay_path(PATH, [(2, 40), (30, 41), (50, 41), (60, 41), (84, 41), (117, 40)], 5)
    m.overlay_path(PATH, [(86, 2), (86, 30), (86, 52), (84, 81)], 5)
    m.overlay_path(PATH, [(30, 41), (28, 28), (22, 22)], 4)
    m.overlay_path(PATH, [(40, 41), (40, 60), (30, 72), (10, 76)], 4)
    m.overlay_path(PATH, [(50, 14), (30, 14), (8, 8)], 4)
    m.overlay_path(PATH, [(60, 14), (80, 14), (86, 18)], 4)
    m.overlay_path(PATH, [(60, 66), (80, 66), (86, 60)], 4)
    m.overlay_path(PATH, [(94, 66), (110, 72)], 3)

    # the plaza
    m.overlay_blob(STONE, 86, 41, 12, 9, seed=3)
    m.stamp("big_mark", 80, 43, "decals_ground")
    m.stamp("big_b", 85, 38, "props", blocking=True,
            block_cells=[(0, 0), (1, 0), (2, 0), (0, 1), (1, 1), (2, 1), (0, 2), (1, 2), (2, 2)])

    # grass growing back over the roads' edges
    for i in range(14):
        m.overlay_blob(PATCH, 8 + rnd(i, 1, 40) * 104, 6 + rnd(i, 2, 40) * 72,
                       2 + rnd(i, 3, 40) * 3, 1.5 + rnd(i, 4, 40) * 2, seed=i)

    # --- east bank: houses around the plaza
    # house A (north-west of the plaza), part of its roof still up
    m.room(64, 22, 15, 11, MASONRY, PLANKS, doors=[("s", 5, 5), ("e", 3, 4)])
    m.roof(64, 22, 15, 5, broken=True)
    m.prop(66, 28, TL.P_BARREL)
    m.prop(76, 30, TL.P_CRATE)
    m.prop(67, 30, TL.P_RUBBLE)
    m.crate(71, 29, 2, weapons[2])

    # house B (north-east): two rooms
    m.room(94, 20, 18, 13, MASONRY, PLANKS, doors=[("s", 3, 5), ("w", 6, 4)])
    m.wall_rect(103, 20, 1, 13, MASONRY)
    m.clear_wall(103, 24, 1, 5)
    m.roof(103, 20, 9, 5)
    m.prop(96, 22, TL.P_CRATE)
    m.prop(97, 22, TL.P_CRATE)
    m.prop(110, 30, TL.P_BARREL)
    m.prop(110, 29, TL.P_BARREL)
    m.stamp("platform", 96, 35, "overhead")  # a pergola in the garden of house B

    # the shop, its east wall blown out
    m.room(64, 50, 15, 12, MASONRY, PLANKS, doors=[("n", 5, 5), ("e", 2, 8)])
    m.prop(66, 52, TL.P_RUBBLE)
    m.prop(67, 52, TL.P_RUBBLE)
    m.prop(66, 59, TL.P_BOX)
    m.crate(69, 56, 32, weapons[32])

    # the church and its graveyard
    m.room(92, 48, 20, 16, MASONRY, COBBLE, doors=[("w", 5, 6), ("s", 8, 5)], thick=2)
    m.roof(92, 48, 20, 6, broken=True)
    for y in (58, 60):  # pews either side of the aisle
        for x in (96, 97, 98, 99, 104, 105, 106, 107):
            m.prop(x, y, TL.P_RAIL)
    m.crate(106, 55, 36, weapons[36])
    for gy in (72, 76):  # the graves keep clear of the corner the dead climb out of, and of the church door
        for gx in range(96, 114, 4):
            if rnd(gx, gy, 9) < 0.8 and (gx < 106 or gy == 68):
                m.prop(gx, gy, TL.P_STONE)
    m.crate(92, 66, 5, weapons[5])

    # market stalls on the plaza: awnings the sprites walk under
    m.stamp("over_a", 74, 34, "overhead")
    m.prop(75, 36, TL.P_BOX)
    m.prop(76, 36, TL.P_CRATE)
    m.stamp("over_a", 94, 43, "overhead")
    m.prop(96, 45, TL.P_BARREL)

    # crates near the start
    m.crate(78, 38, 1, weapons[1])
    m.crate(91, 38, 31, weapons[31])
    for x, y in ((80, 36), (93, 46), (80, 47)):
        m.prop(x, y, TL.P_LAMP)

    # --- west bank: the farm
    m.ground_rect(8, 46, 26, 10, DIRT)  # fields
    for y in range(47, 55, 2):
        for x in range(9, 33):
            if rnd(x, y, 11) < 0.8:
                m.put("decals_growth", x, y, TL.DECAL + TL.D_TUFT + (x + y) % 4)
    m.room(10, 14, 16, 12, MASONRY, PLANKS, doors=[("s", 6, 5), ("e", 2, 4)])
    m.roof(10, 14, 16, 5, broken=True)
    m.prop(12, 22, TL.P_BARREL)
    m.prop(23, 22, TL.P_CRATE)
    m.crate(14, 19, 38, weapons[38])
    m.room(32, 6, 14, 14, MASONRY, PLANKS, doors=[("s", 4, 6), ("w", 4, 4)])  # barn
    m.roof(32, 6, 14, 4, broken=True)
    m.stamp("big_d", 41, 15, "props", blocking=True)
    m.stamp("big_c", 34, 10, "props", blocking=True)
    m.crate(39, 11, 37, weapons[37])
    m.stamp("long", 36, 27, "props", blocking=True)  # logs stacked south of the barn
    for x, y in ((30, 22), (31, 22), (47, 18), (36, 23), (8, 44), (20, 44)):
        m.prop(x, y, TL.P_EXTRA)  # hay bales
    m.stamp("big_a", 26, 36, "props", blocking=True)  # a burnt-out car on the road
    m.put("decals_litter", 25, 38, TL.DECAL + TL.D_SCORCH)
    m.put("decals_litter", 30, 39, TL.DECAL + TL.D_SCORCH)
    m.crate(18, 43, 6, weapons[6])

    # a burnt cottage south of the road
    m.room(14, 60, 12, 10, MASONRY, PLANKS, doors=[("n", 3, 5), ("e", 5, 4)])
    m.clear_wall(14, 63, 1, 2)  # holes burnt through, too small to squeeze past
    m.prop(16, 62, TL.P_RUBBLE)
    m.prop(22, 67, TL.P_RUBBLE)
    for i in range(10):
        m.put("decals_litter", 15 + int(rnd(i, 1, 60) * 10), 61 + int(rnd(i, 2, 60) * 8),
              TL.DECAL + TL.D_SCORCH)

    # trees: an orchard, the woods in the corners, some along the river
    for gy in range(62, 80, 6):
        for gx in range(32, 48, 5):
            m.tree(gx + (gy // 6) % 2, gy)
    trees = [(8, 30), (6, 50), (44, 28), (46, 52), (62, 8), (70, 6), (100, 8), (110, 12),
             (114, 30), (62, 74), (74, 78), (116, 44), (10, 70), (48, 76), (60, 46), (106, 40)]
    for i, (x, y) in enumerate(trees):
        m.tree(x, y, big=i % 3 == 0)
    for x, y in ((6, 58), (92, 4), (116, 60), (58, 32), (70, 40)):
        m.prop(x, y, TL.P_BUSH)
    for x, y in ((20, 32), (48, 62), (108, 44), (72, 70)):
        m.prop(x, y, TL.P_STUMP)

    # fences round the fields and the graveyard
    m.fence_h(7, 34, 45, gaps=[(18, 5)])
    m.fence_h(7, 34, 56, gaps=[(24, 5)])
    m.fence_v(7, 46, 55, gaps=[(48, 5)])
    m.fence_v(34, 46, 55, gaps=[(47, 5)])
    m.fence_h(94, 117, 66, gaps=[(99, 7)])
    m.fence_v(94, 67, 81, gaps=[(71, 5)])

    # objects
    m.player(84, 44)
    m.tool(37, 12)
    m.tool(108, 26)
    m.tool(101, 57)
    m.tool(24, 58)
    for x, y in ((4, 39), (86, 3), (115, 39), (83, 79), (5, 5), (112, 79), (5, 78), (58, 3)):
        m.spawner(x, y)

    # woods in the corners and along the edges
    reserved = [(o["x"] // 16, o["y"] // 16) for o in m.objects]
    reserved += [(20, 66), (100, 79)]  # where the extractor and a crate once lay: kept open
    m.woods(3, 3, 30, 12, 60, 101, reserved=reserved)
    m.woods(92, 3, 118, 18, 70, 102, reserved=reserved)
    m.woods(60, 70, 92, 82, 50, 103, reserved=reserved)
    m.woods(110, 30, 118, 66, 40, 104, reserved=reserved)
    m.woods(2, 24, 9, 76, 40, 105, reserved=reserved)
    m.woods(42, 20, 50, 70, 40, 106, big=0.1, reserved=reserved)
    m.woods(58, 2, 90, 12, 40, 107, reserved=reserved)
    for i in range(40):  # bushes and stumps in the open
        x, y = 3 + int(rnd(i, 1, 110) * 114), 3 + int(rnd(i, 2, 110) * 78)
        if m.free_area(x, y, 1) and all(abs(x - a) > 3 or abs(y - b) > 3 for a, b in reserved):
            m.prop(x, y, (TL.P_BUSH, TL.P_BUSH, TL.P_STUMP, TL.P_STONE)[i % 4] if i % 4 != 3
                   else TL.P_BUSH)

    # decals
    grass = lambda x, y: m.ground[y][x] == GRASS and not any(m.overlay[k][y][x] for k in (0, 1))
    m.scatter("decals_growth", [TL.D_TUFT, TL.D_TUFT + 1, TL.D_TUFT + 2, TL.D_TUFT + 3,
                                TL.D_FLOWER, TL.D_FLOWER + 1], 0.09, 21, grass)
    m.scatter("decals_ground", [TL.D_PEBBLE, TL.D_PEBBLE + 1], 0.05, 22,
              lambda x, y: m.overlay[PATH][y][x])
    m.scatter("decals_litter", [TL.D_DEBRIS, TL.D_LEAVES, TL.D_PEBBLE], 0.1, 23,
              lambda x, y: m.ground[y][x] == PLANKS and m.wall[y][x] < 0)
    m.scatter("decals_blood", [TL.D_BLOOD, TL.D_BLOOD + 1, TL.D_BONES], 0.006, 24)
    m.scatter("decals_litter", [TL.D_PUDDLE], 0.01, 25, lambda x, y: m.overlay[PATH][y][x])
    return m
