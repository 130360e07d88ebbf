"""The overgrown forest ruin: an old temple in a clearing, its courtyard, fountain and inner
sanctum, wayside shrines and ponds in a wood thick with hedges and old trees."""

import tiles as TL
from builder import Map, rnd

MOSS, LITTER, FLAGS, EARTH = 0, 1, 2, 3
PATH, STONE, MOSSOV = 0, 1, 2
RUIN, HEDGE, WATER = 0, 1, 2


def pond(m, cx, cy, rx, ry, seed):
    for y in range(int(cy - ry - 2), int(cy + ry + 3)):
        for x in range(int(cx - rx - 2), int(cx + rx + 3)):
            d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
            if d < 0.8 + 0.3 * rnd(x // 2, y // 2, seed) and m.inb(x, y):
                m.wall[y][x] = WATER
    m.overlay_blob(PATH, cx, cy, rx + 2.5, ry + 2.5, seed + 1)


def hedge_run(m, pts):
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        if x0 == x1:
            m.wall_rect(x0, min(y0, y1), 2, abs(y1 - y0) + 1, HEDGE)
        else:
            m.wall_rect(min(x0, x1), y0, abs(x1 - x0) + 1, 2, HEDGE)


def build(weapons):
    m = Map("jnt", 90, 70, 32)
    W, H = m.w, m.h
    m.shadow_types = {RUIN, HEDGE}

    # the wood's edge
    m.wall_rect(0, 0, W, 2, HEDGE)
    m.wall_rect(0, H - 2, W, 2, HEDGE)
    m.wall_rect(0, 0, 2, H, HEDGE)
    m.wall_rect(W - 2, 0, 2, H, HEDGE)

    # leaf litter under the deep wood, moss in the clearings
    m.ground_rect(0, 0, W, H, LITTER)
    m.second_trees = 0.35
    for i in range(22):
        m.overlay_blob(MOSSOV, 4 + rnd(i, 1, 50) * 82, 4 + rnd(i, 2, 50) * 62,
                       3 + rnd(i, 3, 50) * 6, 3 + rnd(i, 4, 50) * 5, seed=i + 50)

    # paths to the temple gates
    m.overlay_path(PATH, [(3, 34), (20, 33), (31, 34)], 5)
    m.overlay_path(PATH, [(59, 34), (72, 36), (87, 34)], 5)
    m.overlay_path(PATH, [(45, 3), (44, 12), (45, 21)], 5)
    m.overlay_path(PATH, [(45, 47), (42, 58), (44, 67)], 5)
    m.overlay_path(PATH, [(20, 33), (14, 18), (6, 6)], 4)
    m.overlay_path(PATH, [(72, 36), (78, 52), (84, 64)], 4)
    m.overlay_path(PATH, [(44, 12), (66, 10), (84, 5)], 4)
    m.overlay_path(PATH, [(42, 58), (24, 60), (6, 64)], 4)

    # --- the temple
    tx, ty, tw, th = 30, 20, 30, 28
    m.room(tx, ty, tw, th, RUIN, None,
           doors=[("n", 12, 6), ("s", 12, 6), ("w", 11, 6), ("e", 11, 6)], thick=2)
    m.overlay_rect(STONE, tx, ty, tw, th)
    m.ground_rect(tx + 2, ty + 2, tw - 4, th - 4, FLAGS)
    m.clear_wall(56, 20, 4, 2)  # the collapsed north-east corner
    m.clear_wall(58, 20, 2, 5)
    for x, y in ((55, 23), (57, 25), (53, 22)):
        m.prop(x, y, TL.P_RUBBLE)
    # stone arches over the gates (sprites pass under them)
    m.stamp("over_a", 42, 19, "overhead")
    m.stamp("over_a", 44, 19, "overhead")
    m.stamp("over_a", 42, 46, "overhead")
    m.stamp("over_a", 44, 46, "overhead")
    # the inner sanctum, entered from the south
    m.room(39, 24, 12, 9, RUIN, FLAGS, doors=[("s", 4, 4)])
    m.stamp("big_d", 43, 25, "props", blocking=True)
    m.crate(47, 30, 37, weapons[37])
    m.put("canopy", 40, 25, TL.OVER + TL.O_VINES)
    m.put("canopy", 49, 25, TL.OVER + TL.O_VINES)
    # courtyard: fountain, pillars, the start
    m.stamp("big_b", 44, 36, "props", blocking=True)
    for x, y in ((34, 25), (34, 31), (34, 39), (55, 31), (55, 39)):
        m.stamp("big_c", x, y, "props", blocking=True)
    m.player(41, 40)
    m.stamp("big_mark", 43, 41, "decals_ground")
    m.crate(37, 37, 1, weapons[1])
    m.crate(49, 37, 31, weapons[31])
    # vines spilling over the temple walls
    for i in range(40):
        x = tx + int(rnd(i, 1, 60) * tw)
        y = ty + int(rnd(i, 2, 60) * th)
        if m.wall[y][x] == RUIN:
            m.put("canopy", x, y, TL.OVER + TL.O_VINES)

    # --- wayside shrines
    def shrine(x, y, opening):
        m.room(x, y, 9, 8, RUIN, FLAGS, doors=[opening])
        m.overlay_rect(STONE, x - 1, y - 1, 11, 10)
    shrine(8, 8, ("s", 3, 4))
    m.crate(10, 11, 38, weapons[38])
    shrine(72, 8, ("w", 2, 4))
    m.crate(75, 10, 36, weapons[36])
    shrine(10, 52, ("e", 2, 4))
    m.crate(12, 54, 32, weapons[32])
    shrine(72, 54, ("n", 3, 4))
    m.crate(75, 58, 5, weapons[5])

    # ponds
    pond(m, 24, 46, 4.5, 3.5, 70)
    pond(m, 66, 22, 3.5, 3, 71)
    # the fallen statue by the east path, a hunters' camp in the south
    m.stamp("big_a", 64, 40, "props", blocking=True)
    m.crate(30, 58, 6, weapons[6])
    m.crate(58, 58, 2, weapons[2])

    # fallen trunks and vine bowers
    for x, y in ((14, 28), (60, 62), (70, 16), (22, 20), (50, 8)):
        m.stamp("long", x, y, "props", blocking=True)
    for x, y in ((19, 32), (71, 35), (43, 12), (41, 57)):
        m.stamp("platform", x, y, "overhead")

    # hedges that make the wood a maze with wide ways
    hedge_run(m, [(20, 14), (26, 14), (26, 24)])
    hedge_run(m, [(8, 24), (14, 24)])
    hedge_run(m, [(64, 12), (64, 17)])
    hedge_run(m, [(70, 28), (80, 28)])
    hedge_run(m, [(66, 46), (74, 46), (74, 50)])
    hedge_run(m, [(18, 40), (18, 50)])
    hedge_run(m, [(30, 52), (36, 52)])
    hedge_run(m, [(52, 52), (58, 52), (58, 56)])
    hedge_run(m, [(6, 40), (12, 40)])
    hedge_run(m, [(80, 40), (84, 40)])

    # moss creeping over the temple floor; the paths stay trodden bare
    for y in range(H):
        for x in range(W):
            if m.overlay[PATH][y][x] or (tx <= x < tx + tw and ty <= y < ty + th):
                m.overlay[MOSSOV][y][x] = False
    for i in range(9):
        m.overlay_blob(MOSSOV, tx + 3 + rnd(i, 1, 85) * (tw - 6), ty + 3 + rnd(i, 2, 85) * (th - 6),
                       1.5 + rnd(i, 3, 85) * 2.5, 1.2 + rnd(i, 4, 85) * 2, seed=i + 20)

    # the wood: old trees everywhere the paths and walls leave room
    reserved = [(o["x"] // 32, o["y"] // 32) for o in m.objects]
    reserved += [(3, 3), (44, 2), (85, 3), (2, 33), (86, 33), (3, 65), (44, 66), (85, 65)]
    m.woods(3, 3, W - 3, H - 3, 1500, 120, big=0.35, reserved=reserved, spacing=3)
    trunks = [(x, y) for (x, y), t in m.layers.get("props", {}).items()
              if t in (TL.PROP + TL.P_TRUNK, TL.PROP + TL.P_BIG_TRUNK_L)]
    for x, y in sorted(trunks):
        m.clump(x, y, 130)
    for i in range(90):
        x, y = 3 + int(rnd(i, 1, 90) * (W - 6)), 3 + int(rnd(i, 2, 90) * (H - 6))
        if m.free_area(x, y, 1) and all(abs(x - a) > 3 or abs(y - b) > 3 for a, b in reserved):
            slot = (TL.P_BUSH, TL.P_STONE, TL.P_STUMP, TL.P_BOX, TL.P_BUSH)[i % 5]
            m.prop(x, y, slot, blocking=slot != TL.P_BOX)

    m.tool(41, 28)
    m.tool(12, 10)
    m.tool(76, 56)
    m.tool(24, 62)
    m.tool(70, 6)
    for x, y in ((3, 3), (44, 2), (85, 3), (2, 33), (86, 33), (3, 65), (44, 66), (85, 65)):
        m.spawner(x, y)

    # decals
    m.scatter("decals_growth", [TL.D_TUFT, TL.D_TUFT + 1, TL.D_TUFT + 2, TL.D_TUFT + 3,
                                TL.D_FLOWER, TL.D_FLOWER + 1], 0.12, 41,
              lambda x, y: m.overlay[MOSSOV][y][x])
    m.scatter("decals_litter", [TL.D_LEAVES, TL.D_PEBBLE, TL.D_PEBBLE + 1], 0.1, 42,
              lambda x, y: m.ground[y][x] == LITTER and not m.overlay[MOSSOV][y][x])
    m.scatter("decals_ground", [TL.D_TUFT, TL.D_PEBBLE, TL.D_DEBRIS], 0.06, 43,
              lambda x, y: m.ground[y][x] == FLAGS)
    m.scatter("decals_blood", [TL.D_BLOOD, TL.D_BONES], 0.008, 44)
    return m
