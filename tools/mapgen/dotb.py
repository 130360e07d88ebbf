"""The military bunker: a fenced compound in the sand, a concrete blockhouse with four gates,
its armory, laboratory, barracks and command room around a central hall, a motor pool under
camouflage nets, a helipad and a fuel depot, with sandbag emplacements for cover."""

import tiles as TL
from builder import Map, rnd

CONCRETE, PLATE, SAND, TILES = 0, 1, 2, 3
SANDOV, CONCOV, PLATEOV = 0, 1, 2  # overlays: sand drifts, concrete aprons, plates
WALL, SANDBAGS, FENCE = 0, 1, 2


def sandbag_u(m, x, y, w, opening):
    """A U of sandbags, open towards `opening` ('n' or 's')."""
    if opening == "s":
        m.wall_rect(x, y, w, 1, SANDBAGS)
        m.wall_rect(x, y, 1, 3, SANDBAGS)
        m.wall_rect(x + w - 1, y, 1, 3, SANDBAGS)
    else:
        m.wall_rect(x, y + 2, w, 1, SANDBAGS)
        m.wall_rect(x, y, 1, 3, SANDBAGS)
        m.wall_rect(x + w - 1, y, 1, 3, SANDBAGS)


def pipe_h(m, x0, x1, y):
    for x in range(x0, x1 + 1):
        m.put("overhead", x, y, TL.OVER + TL.O_PIPE_H)


def pipe_v(m, x, y0, y1):
    for y in range(y0, y1 + 1):
        m.put("overhead", x, y, TL.OVER + TL.O_PIPE_V)


def build(weapons):
    m = Map("dotb", 84, 64, 32)
    m.shadow_types = {WALL, SANDBAGS}
    W, H = m.w, m.h
    m.ground_rect(0, 0, W, H, SAND)

    # the fence around the compound
    m.wall_rect(0, 0, W, 1, FENCE)
    m.wall_rect(0, H - 1, W, 1, FENCE)
    m.wall_rect(0, 0, 1, H, FENCE)
    m.wall_rect(W - 1, 0, 1, H, FENCE)

    # concrete aprons and roads in the sand
    m.overlay_rect(CONCOV, 18, 12, 48, 38)
    m.overlay_path(CONCOV, [(2, 31), (22, 31)], 6)
    m.overlay_path(CONCOV, [(62, 31), (82, 31)], 6)
    m.overlay_path(CONCOV, [(42, 2), (42, 16)], 6)
    m.overlay_path(CONCOV, [(42, 46), (42, 62)], 6)
    m.overlay_rect(CONCOV, 5, 3, 17, 11)  # motor pool
    m.overlay_rect(CONCOV, 63, 3, 15, 11)  # helipad
    m.overlay_rect(CONCOV, 14, 51, 22, 9)  # fuel depot
    for i in range(10):
        m.overlay_blob(SANDOV, 4 + rnd(i, 1, 30) * 76, 4 + rnd(i, 2, 30) * 56,
                       2 + rnd(i, 3, 30) * 3, 1.5 + rnd(i, 4, 30) * 2, seed=i)

    # --- the blockhouse
    bx, by, bw, bh = 22, 16, 40, 30
    m.room(bx, by, bw, bh, WALL, CONCRETE,
           doors=[("n", 17, 6), ("s", 17, 6), ("w", 12, 6), ("e", 12, 6)], thick=2)
    # corridors from the west and east gates to the hall, rooms on either side
    for x0, x1 in ((24, 33), (50, 59)):
        m.wall_rect(x0, 26, x1 - x0 + 1, 1, WALL)
        m.wall_rect(x0, 35, x1 - x0 + 1, 1, WALL)
    for x in (33, 50):
        m.wall_rect(x, 18, 1, 9, WALL)
        m.wall_rect(x, 35, 1, 9, WALL)
    # doors: rooms to corridors and rooms to the hall
    m.clear_wall(27, 26, 4, 1)
    m.clear_wall(27, 35, 4, 1)
    m.clear_wall(53, 26, 4, 1)
    m.clear_wall(53, 35, 4, 1)
    m.clear_wall(33, 19, 1, 5)
    m.clear_wall(50, 19, 1, 5)
    m.clear_wall(33, 38, 1, 5)
    m.clear_wall(50, 38, 1, 5)
    m.ground_rect(24, 27, 10, 8, PLATE)  # corridors in tread plate
    m.ground_rect(50, 27, 10, 8, PLATE)
    m.ground_rect(51, 18, 9, 8, TILES)  # the laboratory
    m.ground_rect(37, 18, 10, 26, CONCRETE)
    m.ground_rect(38, 27, 8, 8, PLATE)
    for x in (22, 23, 60, 61):
        m.ground_rect(x, 28, 1, 6, PLATE)
    for y in (16, 17, 44, 45):
        m.ground_rect(39, y, 6, 1, PLATE)

    # painted guide lines down the corridors and across the hall
    for x in range(22, 62):
        if m.wall[31][x] < 0:
            m.put("detail_2", x, 31, TL.DECAL + TL.D_FLOWER + 1)
    # barracks bunks and lockers, armory racks, lab benches
    for x in (30, 31):
        m.prop(x, 43, TL.P_BOX)
    for x in (24, 25, 26):
        m.prop(x, 36, TL.P_BARREL)
    m.prop(59, 24, TL.P_BARREL)
    for y in (29, 33):
        m.prop(36, y, TL.P_BARREL)
        m.prop(47, y, TL.P_BARREL)

    # hall: pillars and the start
    for x, y in ((36, 21), (47, 21), (36, 40), (47, 40)):
        m.prop(x, y, TL.P_BARRIER)
    m.crate(38, 24, 1, weapons[1])
    m.crate(44, 24, 31, weapons[31])
    m.player(41, 30)
    for x, y in ((35, 19), (48, 19), (35, 42), (48, 42)):
        m.put("overhead", x, y, TL.OVER + TL.O_LAMP)
    pipe_h(m, 24, 59, 28)
    pipe_v(m, 42, 18, 27)
    m.put("overhead", 42, 28, TL.OVER + TL.O_PIPE_X)
    pipe_v(m, 29, 18, 25)
    m.put("overhead", 29, 28, TL.OVER + TL.O_PIPE_X)
    pipe_v(m, 29, 26, 27)

    # armory (north-west)
    m.crate(25, 20, 38, weapons[38])
    m.crate(25, 23, 37, weapons[37])
    for x in (30, 31):
        m.prop(x, 18, TL.P_BOX)
    m.prop(31, 19, TL.P_CRATE)
    # laboratory (north-east)
    m.crate(55, 18, 36, weapons[36])
    m.prop(58, 18, TL.P_BARREL)
    m.prop(52, 18, TL.P_BOX)
    m.prop(53, 18, TL.P_BOX)
    # barracks (south-west)
    for x in (24, 26, 28, 30):
        m.prop(x, 42, TL.P_CRATE if x % 4 else TL.P_BOX)
    m.crate(25, 38, 6, weapons[6])
    # command room (south-east)
    m.stamp("big_d", 57, 40, "props", blocking=True)
    m.crate(56, 37, 32, weapons[32])

    # --- outside
    # motor pool under camouflage nets
    m.stamp("big_a", 6, 5, "props", blocking=True)
    m.stamp("big_a", 13, 5, "props", blocking=True)
    for x in (5, 9, 13, 17):
        m.stamp("over_a", x, 3, "overhead")
        m.stamp("over_a", x, 5, "overhead")
    m.crate(9, 11, 5, weapons[5])
    m.prop(19, 11, TL.P_BARREL)
    m.prop(20, 11, TL.P_BARREL)
    # helipad
    m.stamp("big_mark", 68, 6, "decals_ground")
    m.crate(64, 11, 2, weapons[2])
    for x, y in ((64, 4), (76, 4), (64, 9), (76, 12)):
        m.prop(x, y, TL.P_LAMP)
    # fuel depot
    m.stamp("big_b", 15, 52, "props", blocking=True)
    m.stamp("big_c", 20, 53, "props", blocking=True)
    m.stamp("big_c", 24, 53, "props", blocking=True)
    m.stamp("big_d", 30, 56, "props", blocking=True)
    m.prop(28, 52, TL.P_BARREL)
    m.prop(29, 52, TL.P_BARREL)
    # sandbag emplacements at the gates and in the yard
    sandbag_u(m, 34, 8, 5, "n")
    sandbag_u(m, 46, 8, 5, "n")
    sandbag_u(m, 34, 50, 5, "s")
    sandbag_u(m, 46, 50, 5, "s")
    sandbag_u(m, 8, 22, 6, "s")
    sandbag_u(m, 8, 38, 6, "n")
    sandbag_u(m, 70, 22, 6, "s")
    sandbag_u(m, 70, 38, 6, "n")
    m.wall_rect(56, 54, 8, 1, SANDBAGS)
    m.wall_rect(66, 50, 1, 6, SANDBAGS)
    m.wall_rect(14, 18, 1, 6, SANDBAGS)
    m.wall_rect(69, 16, 1, 4, SANDBAGS)
    # shipping containers by the east road
    for x, y in ((72, 47), (72, 56), (56, 57)):
        m.stamp("long", x, y, "props", blocking=True)
    # watchtowers at the corners of the yard: legs below, the roof over the sprites
    for x, y in ((4, 14), (77, 14), (4, 47), (77, 46)):
        m.stamp("platform", x, y, "overhead")
        for dx, dy in ((0, 0), (2, 0), (0, 2), (2, 2)):
            m.prop(x + dx, y + dy, TL.P_POST)
    # tank traps in the yard
    for x, y in ((28, 10), (56, 10), (12, 28), (70, 34), (28, 50), (60, 49), (16, 44)):
        m.prop(x, y, TL.P_EXTRA)
    # tyre tracks along the roads
    for x in list(range(2, 21)) + list(range(63, 82)):
        m.put("decals_growth", x, 30, TL.DECAL + TL.D_TRACKS_H)
    for y in list(range(2, 15)) + list(range(47, 62)):
        m.put("decals_growth", 41, y, TL.DECAL + TL.D_TRACKS_V)
    # barbed wire along the fence, craters in the sand
    for x in range(6, 78):
        if x % 9 < 5:
            m.put("detail_3", x, 1, TL.DECAL + TL.D_WIRE)
            m.put("detail_3", x, H - 2, TL.DECAL + TL.D_WIRE)
    for x, y in ((30, 4), (60, 4), (8, 34), (74, 26), (50, 60), (20, 48)):
        m.put("detail_3", x, y, TL.DECAL + TL.D_CRATER)
    # scrub trees at the corners
    for x, y in ((4, 48), (79, 17), (60, 7), (6, 18), (78, 44)):
        m.tree(x, y)
    for x, y in ((28, 5), (56, 60), (3, 56), (80, 52)):
        m.prop(x, y, TL.P_BUSH)

    m.tool(30, 21)
    m.tool(57, 19)
    m.tool(12, 10)
    m.tool(34, 55)
    m.tool(52, 42)
    for x, y in ((2, 3), (40, 2), (79, 2), (2, 29), (80, 29), (2, 60), (44, 60), (79, 60)):
        m.spawner(x, y)

    # decals
    conc = lambda x, y: m.overlay[CONCOV][y][x] or m.ground[y][x] in (CONCRETE, PLATE)
    m.scatter("decals_ground", [TL.D_TUFT, TL.D_TUFT + 1, TL.D_TUFT + 2], 0.05, 31, conc)
    m.scatter("decals_litter", [TL.D_BONES, TL.D_LEAVES, TL.D_DEBRIS, TL.D_PEBBLE], 0.04, 32)
    m.scatter("decals_blood", [TL.D_BLOOD, TL.D_BLOOD + 1], 0.006, 33)
    m.scatter("decals_growth", [TL.D_TUFT + 3], 0.03, 34, lambda x, y: not conc(x, y))
    for x in range(39, 45):  # hazard paint at the gates
        m.put("detail_1", x, 17, TL.DECAL + TL.D_FLOWER)
        m.put("detail_1", x, 44, TL.DECAL + TL.D_FLOWER)
    m.put("detail_2", 70, 8, TL.DECAL + TL.D_SCORCH)
    return m
