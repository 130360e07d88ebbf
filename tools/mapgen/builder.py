"""Map builder: a layout drawn in cells, auto-tiled and written as a Tiled TMX map.

Walls are auto-tiled from their neighbours, overlays get corner transitions, shadows fall
south and east of walls, and collision rectangles are merged from the blocking cells, so
what blocks is exactly what is drawn.
"""

import os
from xml.sax.saxutils import quoteattr

import tiles as TL

# The tile layers under the sprites, bottom first; maps with a higher player layer get the
# optional ones and then sparse detail layers, smaller ones fold the optional ones in.
LAYERS_BELOW = [
    "ground", "ground_paths", "ground_stone", "ground_patches", "decals_ground",
    "decals_litter", "shadows", "walls", "wall_decor", "props", "props_top",
]
OPTIONAL = {"decals_growth": "decals_ground", "decals_blood": "decals_litter"}


def map_row(code):
    """The game's row for a map code (tools/maps.tsv): zoom, sprite scale, player layer."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "maps.tsv")
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            c, name, zoom, scale, layer = line.rstrip("\n").split("\t")
            if c == code:
                return {"name": name, "zoom": int(zoom), "sprite_scale": float(scale),
                        "player_layer": int(layer)}
    raise KeyError("no map %r in %s" % (code, path))


def h32(x, y, s=0):
    v = (x * 374761393 + y * 668265263 + s * 2246822519) & 0xFFFFFFFF
    v = ((v ^ (v >> 13)) * 1274126177) & 0xFFFFFFFF
    return v ^ (v >> 16)


def rnd(x, y, s=0):
    return (h32(x, y, s) & 0xFFFFFF) / float(0x1000000)


class Map:
    def __init__(self, code, w, h, tile):
        self.code, self.w, self.h, self.T = code, w, h, tile
        row = map_row(code)
        self.P = row["player_layer"]
        self.sprite = int(32 * row["sprite_scale"])  # sprite size in map pixels
        self.ground = [[0] * w for _ in range(h)]
        self.ground_var = {}  # (x, y) -> forced variant
        self.overlay = [[[False] * w for _ in range(h)] for _ in range(3)]
        self.wall = [[-1] * w for _ in range(h)]
        self.block = [[False] * w for _ in range(h)]  # props that block
        self.crates = []  # (x, y, w, h) in cells: each gets a collision of its own
        self.layers = {}  # name -> {(x, y): tile}
        self.objects = []  # dicts: name, type, x, y, w, h, props
        self.no_decor = [[False] * w for _ in range(h)]
        self.shadow_types = {0, 1}  # wall types that cast shadows
        self.second_trees = 0.25  # share of trees of the tile set's second kind

    # ------------------------------------------------------------ painting
    def inb(self, x, y):
        return 0 <= x < self.w and 0 <= y < self.h

    def put(self, layer, x, y, tile):
        if layer in OPTIONAL and self.P + 1 < len(LAYERS_BELOW) + len(OPTIONAL):
            layer = OPTIONAL[layer]
        if self.inb(x, y):
            self.layers.setdefault(layer, {})[(x, y)] = tile

    def ground_rect(self, x, y, w, h, kind):
        for j in range(y, y + h):
            for i in range(x, x + w):
                if self.inb(i, j):
                    self.ground[j][i] = kind

    def overlay_rect(self, k, x, y, w, h, on=True):
        for j in range(y, y + h):
            for i in range(x, x + w):
                if self.inb(i, j):
                    self.overlay[k][j][i] = on

    def overlay_blob(self, k, cx, cy, rx, ry, seed=0):
        for j in range(int(cy - ry - 2), int(cy + ry + 3)):
            for i in range(int(cx - rx - 2), int(cx + rx + 3)):
                d = ((i - cx) / rx) ** 2 + ((j - cy) / ry) ** 2
                if d < 0.75 + 0.5 * rnd(i // 2, j // 2, seed) and self.inb(i, j):
                    self.overlay[k][j][i] = True

    def overlay_path(self, k, pts, width):
        """A path of the given width through the points (straight segments)."""
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
            for s in range(n + 1):
                t = s / max(1, n)
                cx, cy = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
                r = width / 2.0
                for j in range(int(cy - r - 1), int(cy + r + 2)):
                    for i in range(int(cx - r - 1), int(cx + r + 2)):
                        wob = 0.6 * rnd(i, j, 77 + k)
                        if (i - cx) ** 2 + (j - cy) ** 2 <= (r + wob) ** 2 and self.inb(i, j):
                            self.overlay[k][j][i] = True

    def wall_rect(self, x, y, w, h, t=0):
        for j in range(y, y + h):
            for i in range(x, x + w):
                if self.inb(i, j):
                    self.wall[j][i] = t

    def clear_wall(self, x, y, w, h):
        for j in range(y, y + h):
            for i in range(x, x + w):
                if self.inb(i, j):
                    self.wall[j][i] = -1

    def room(self, x, y, w, h, t=0, floor=None, doors=(), thick=1):
        """A walled room; doors are (side, offset, width) with side in 'nsew'."""
        self.wall_rect(x, y, w, thick, t)
        self.wall_rect(x, y + h - thick, w, thick, t)
        self.wall_rect(x, y, thick, h, t)
        self.wall_rect(x + w - thick, y, thick, h, t)
        if floor is not None:
            self.ground_rect(x + thick, y + thick, w - 2 * thick, h - 2 * thick, floor)
            for k in range(3):
                self.overlay_rect(k, x, y, w, h, False)
        for side, off, dw in doors:
            if side == "n":
                self.clear_wall(x + off, y, dw, thick)
            elif side == "s":
                self.clear_wall(x + off, y + h - thick, dw, thick)
            elif side == "w":
                self.clear_wall(x, y + off, thick, dw)
            elif side == "e":
                self.clear_wall(x + w - thick, y + off, thick, dw)
            if floor is not None:  # the threshold takes the floor of the room
                if side in "ns":
                    yy = y if side == "n" else y + h - thick
                    self.ground_rect(x + off, yy, dw, thick, floor)
                else:
                    xx = x if side == "w" else x + w - thick
                    self.ground_rect(xx, y + off, thick, dw, floor)

    def prop(self, x, y, slot, layer="props", blocking=True):
        self.put(layer, x, y, TL.PROP + slot)
        if blocking:
            self.block[y][x] = True
        self.no_decor[y][x] = True

    def stamp(self, name, x, y, layer, blocking=False, block_cells=None):
        _, _, w, h = TL.STAMPS[name]
        for dy in range(h):
            for dx in range(w):
                self.put(layer, x + dx, y + dy, TL.stamp_tile(name, dx, dy))
                if layer in ("props", "decals_ground"):
                    if self.inb(x + dx, y + dy):
                        self.no_decor[y + dy][x + dx] = True
        if blocking:
            cells = block_cells or [(dx, dy) for dy in range(h) for dx in range(w)]
            for dx, dy in cells:
                self.block[y + dy][x + dx] = True

    def tree(self, x, y, big=False):
        second = rnd(x, y, 17) < self.second_trees  # the other kind of tree
        if big:
            self.prop(x, y, TL.P_BIG_TRUNK_L)
            self.prop(x + 1, y, TL.P_BIG_TRUNK_R)
            self.stamp("canopy_l2" if second else "canopy_l", x - 1, y - 3, "canopy")
            self.stamp("shadow_l", x - 1, y - 2, "wall_decor")
        else:
            self.prop(x, y, TL.P_TRUNK)
            self.stamp("canopy_s2" if second else "canopy_s", x - 1, y - 2, "canopy")
            self.stamp("shadow_s", x - 1, y - 1, "wall_decor")

    def clump(self, x, y, seed):
        """Extra crowns leaning over a tree, so the wood reads as one canopy."""
        for k in range(2):
            if rnd(x, y, seed + k) < 0.6:
                dx = -2 + int(rnd(x, y, seed + 10 + k) * 5)
                dy = -3 + int(rnd(x, y, seed + 20 + k) * 3)
                name = "canopy_s2" if rnd(x, y, seed + 30 + k) < self.second_trees else "canopy_s"
                self.stamp(name, x - 1 + dx, y - 2 + dy, "canopy_high")

    def free_area(self, x, y, r, keep_clear=(0, 1)):
        """True when the square of radius r around (x, y) holds no wall, prop, stamp, or any
        of the given overlays (roads and paving stay clear of trees)."""
        for j in range(y - r, y + r + 1):
            for i in range(x - r, x + r + 1):
                if not self.inb(i, j) or self.wall[j][i] >= 0 or self.block[j][i]:
                    return False
                if self.no_decor[j][i]:
                    return False
                near = abs(i - x) <= 1 and abs(j - y) <= 1
                if near and any(self.overlay[k][j][i] for k in keep_clear):
                    return False
        return True

    def woods(self, x0, y0, x1, y1, tries, seed, big=0.3, keep_clear=(0, 1), reserved=(),
              spacing=4):
        """Scatters trees over a region wherever they fit, `spacing` cells clear of anything
        that blocks, so the wood never closes into pockets the zombies cannot leave."""
        placed = 0
        for i in range(tries):
            x = x0 + int(rnd(i, 1, seed) * (x1 - x0))
            y = y0 + int(rnd(i, 2, seed) * (y1 - y0))
            if any(abs(x - rx) <= 4 and abs(y - ry) <= 5 for rx, ry in reserved):
                continue
            is_big = rnd(i, 3, seed) < big
            if is_big and self.free_area(x, y, spacing, keep_clear) and \
                    self.free_area(x + 1, y, spacing, keep_clear):
                self.tree(x, y, big=True)
                placed += 1
            elif not is_big and self.free_area(x, y, spacing, keep_clear):
                self.tree(x, y)
                placed += 1
        return placed

    def fence_h(self, x0, x1, y, gaps=()):
        for x in range(x0, x1 + 1):
            if any(g <= x < g + w for g, w in gaps):
                continue
            end = x in (x0, x1) or any(x + 1 == g or x == g + w for g, w in gaps)
            self.prop(x, y, TL.P_POST if end else TL.P_RAIL)

    def fence_v(self, x, y0, y1, gaps=()):
        for y in range(y0, y1 + 1):
            if any(g <= y < g + w for g, w in gaps):
                continue
            end = y in (y0, y1) or any(y + 1 == g or y == g + w for g, w in gaps)
            self.prop(x, y, TL.P_POST if end else TL.P_RAIL_V)

    def roof(self, x, y, w, h, broken=False):
        """A roof (or what is left of it) that sprites pass under: the ridge along the top, the
        slope lit above and shaded below, the eave (ragged where it fell in) along the bottom."""
        for j in range(y, y + h):
            dark = j >= y + (h + 1) // 2
            for i in range(x, x + w):
                if j == y:
                    t = TL.O_RIDGE
                elif j == y + h - 1:
                    t = TL.O_EAVE_BROKEN if broken and rnd(i, j, 7) < 0.7 else TL.O_EAVE
                elif i == x:
                    t = TL.O_ROOF_DL if dark else TL.O_ROOF_L
                elif i == x + w - 1:
                    t = TL.O_ROOF_DR if dark else TL.O_ROOF_R
                else:
                    t = TL.O_ROOF_DM if dark else TL.O_ROOF_M
                self.put("overhead", i, j, TL.OVER + t)

    # ------------------------------------------------------------ objects
    def obj(self, name, typ, x, y, w, h, props=None):
        self.objects.append(dict(name=name, type=typ, x=x, y=y, w=w, h=h, props=props or {}))

    def player(self, cx, cy):
        s = self.sprite
        self.obj("player", "", cx * self.T, cy * self.T, s, s)
        self.player_cell = (cx, cy)

    def tool(self, cx, cy):
        self.obj("tool", "", cx * self.T, cy * self.T, self.T, self.T)

    def spawner(self, cx, cy):
        self.obj("spawner", "spawners", cx * self.T, cy * self.T, self.sprite, self.sprite)
        self.put("decals_ground", cx, cy, TL.DECAL + TL.D_SPAWN)
        self.no_decor[cy][cx] = True

    def crate(self, cx, cy, weapon_id, weapon_name):
        # The crate stands on a collision of its own: its cells and the ring around them leave
        # the zombies' grid, so no path leads through the crate (crates alone do not mark it).
        self.stamp("crate", cx, cy, "props", blocking=True)
        _, _, w, h = TL.STAMPS["crate"]
        self.crates.append((cx, cy, w, h))
        self.obj(weapon_name, "buy_zone", cx * self.T, cy * self.T, 2 * self.T, self.T,
                 {"weapons": weapon_id})

    # ------------------------------------------------------------ auto-tiling
    def is_wall(self, x, y, t):
        if not self.inb(x, y):
            return True
        return self.wall[y][x] == t

    def autotile(self):
        T = TL
        for y in range(self.h):
            for x in range(self.w):
                t = self.wall[y][x]
                if t < 0:
                    continue
                bits = [(0, -1, 1), (1, 0, 2), (0, 1, 4), (-1, 0, 8),
                        (1, -1, 16), (1, 1, 32), (-1, 1, 64), (-1, -1, 128)]
                m = 0
                for dx, dy, b in bits:
                    if self.is_wall(x + dx, y + dy, t):
                        m |= b
                self.put("walls", x, y, T.WALL + t * 256 + m)
        # shadows fall south and east of masonry and hedges
        casts = lambda x, y: self.inb(x, y) and self.wall[y][x] in self.shadow_types
        for y in range(self.h):
            for x in range(self.w):
                if self.wall[y][x] >= 0:
                    continue
                b = (1 if casts(x, y - 1) else 0) | (2 if casts(x - 1, y) else 0)
                if not b and casts(x - 1, y - 1):
                    b = 4
                if b:
                    self.put("shadows", x, y, T.SHADOW + b)
        # ground with variants
        for y in range(self.h):
            for x in range(self.w):
                k = self.ground[y][x]
                r = rnd(x, y, 5)
                v = self.ground_var.get((x, y))
                if v is None:
                    v = int(r * 5) if r < 0.86 else 5 + int((r - 0.86) / 0.14 * 3)
                self.put("ground", x, y, T.GROUND + k * 8 + min(v, 7))
        # overlays with corner transitions
        names = ["ground_paths", "ground_stone", "ground_patches"]
        for k in range(3):
            ov = self.overlay[k]
            vert = [[False] * (self.w + 1) for _ in range(self.h + 1)]
            for j in range(self.h + 1):
                for i in range(self.w + 1):
                    for dx, dy in ((-1, -1), (0, -1), (-1, 0), (0, 0)):
                        xx, yy = i + dx, j + dy
                        if 0 <= xx < self.w and 0 <= yy < self.h and ov[yy][xx]:
                            vert[j][i] = True
            for y in range(self.h):
                for x in range(self.w):
                    m = (vert[y][x] and 1) | (vert[y][x + 1] and 2) | (vert[y + 1][x] and 4) | \
                        (vert[y + 1][x + 1] and 8)
                    if m:
                        self.put(names[k], x, y, T.OVERLAY + k * 16 + m)

    def scatter(self, layer, slots, density, seed, where=None):
        """Sprinkles decals over open ground."""
        for y in range(self.h):
            for x in range(self.w):
                if self.wall[y][x] >= 0 or self.block[y][x] or self.no_decor[y][x]:
                    continue
                if where and not where(x, y):
                    continue
                if rnd(x, y, seed) < density:
                    s = slots[h32(x, y, seed + 1) % len(slots)]
                    self.put(layer, x, y, TL.DECAL + s)

    # ------------------------------------------------------------ collisions
    def blocked_cells(self):
        # Crate cells are left out: their collisions are written apart (crate_collisions).
        crate = set((x + dx, y + dy) for (x, y, w, h) in self.crates
                    for dy in range(h) for dx in range(w))
        return [[self.wall[y][x] >= 0 or (self.block[y][x] and (x, y) not in crate)
                 for x in range(self.w)] for y in range(self.h)]

    # A player walking into a crate must touch the crate itself before its collision: the frame
    # checks walls first and then the buy zone, so a collision flush with the crate would stop
    # him short of the zone. The inset is more than a player's step (3.5 px with the speed
    # perk) and less than half a cell, so the grid cells it blocks are those of the whole crate.
    CRATE_COLLISION_INSET = 4

    def crate_collisions(self):
        T, k = self.T, self.CRATE_COLLISION_INSET
        return [(x * T + k, y * T + k, w * T - 2 * k, h * T - 2 * k) for (x, y, w, h) in self.crates]

    def collision_rects(self):
        b = self.blocked_cells()
        used = [[False] * self.w for _ in range(self.h)]
        rects = []
        for y in range(self.h):
            x = 0
            while x < self.w:
                if not b[y][x] or used[y][x]:
                    x += 1
                    continue
                x1 = x
                while x1 < self.w and b[y][x1] and not used[y][x1]:
                    x1 += 1
                y1 = y + 1
                while y1 < self.h and all(b[y1][i] and not used[y1][i] for i in range(x, x1)):
                    y1 += 1
                for j in range(y, y1):
                    for i in range(x, x1):
                        used[j][i] = True
                rects.append((x, y, x1 - x, y1 - y))
                x = x1
        return rects

    # ------------------------------------------------------------ writing
    def layer_names(self, need):
        below = list(LAYERS_BELOW)
        if self.P + 1 >= len(below) + len(OPTIONAL):
            below[5:5] = ["decals_growth"]
            below[7:7] = ["decals_blood"]
        k = 1
        while len(below) < self.P + 1:
            below.insert(len(below) - 2, "detail_%d" % k)
            k += 1
        assert len(below) == self.P + 1, (self.code, len(below))
        return below + ["overhead", "canopy", "canopy_high"]

    def write(self, out_dir):
        os.makedirs(out_dir, exist_ok=True)
        T = self.T
        sheet_w, sheet_h = TL.COLS * T, TL.ROWS * T
        tsx = ('<?xml version="1.0" encoding="UTF-8"?>\n'
               '<tileset version="1.8" tiledversion="1.8.2" name="%s_tiles" tilewidth="%d" '
               'tileheight="%d" tilecount="%d" columns="%d">\n'
               ' <image source="tiles.png" width="%d" height="%d"/>\n'
               '</tileset>\n') % (self.code, T, T, TL.COLS * TL.ROWS, TL.COLS, sheet_w, sheet_h)
        with open(os.path.join(out_dir, "tiles.tsx"), "w") as f:
            f.write(tsx)
        rects = [(x * T, y * T, w * T, h * T) for (x, y, w, h) in self.collision_rects()]
        rects += self.crate_collisions()
        names = self.layer_names(self.P + 3)
        out = ['<?xml version="1.0" encoding="UTF-8"?>',
               '<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" '
               'renderorder="right-down" width="%d" height="%d" tilewidth="%d" tileheight="%d" '
               'infinite="0" nextlayerid="%d" nextobjectid="%d">' % (
                   self.w, self.h, T, T, len(names) + 3,
                   len(self.objects) + len(rects) + 1),
               ' <tileset firstgid="1" source="tiles.tsx"/>']
        lid = 1
        for name in names:
            cells = self.layers.get(name, {})
            out.append(' <layer id="%d" name="%s" width="%d" height="%d">' % (lid, name, self.w, self.h))
            out.append('  <data encoding="csv">')
            rows = []
            for y in range(self.h):
                rows.append(",".join(str(cells[(x, y)] + 1) if (x, y) in cells else "0"
                                     for x in range(self.w)))
            out.append(",\n".join(rows))
            out.append('</data>')
            out.append(' </layer>')
            lid += 1
        oid = 1
        out.append(' <objectgroup id="%d" name="collision">' % lid)
        lid += 1
        for (x, y, w, h) in rects:
            out.append('  <object id="%d" type="collision" x="%d" y="%d" width="%d" height="%d"/>' % (
                oid, x, y, w, h))
            oid += 1
        out.append(' </objectgroup>')
        out.append(' <objectgroup id="%d" name="entities">' % lid)
        for o in self.objects:
            attrs = 'id="%d"' % oid
            if o["name"]:
                attrs += ' name=%s' % quoteattr(o["name"])
            if o["type"]:
                attrs += ' type=%s' % quoteattr(o["type"])
            attrs += ' x="%d" y="%d" width="%d" height="%d"' % (o["x"], o["y"], o["w"], o["h"])
            if o["props"]:
                out.append('  <object %s>' % attrs)
                out.append('   <properties>')
                for k, v in o["props"].items():
                    out.append('    <property name=%s type="int" value="%d"/>' % (quoteattr(k), v))
                out.append('   </properties>')
                out.append('  </object>')
            else:
                out.append('  <object %s/>' % attrs)
            oid += 1
        out.append(' </objectgroup>')
        out.append('</map>')
        with open(os.path.join(out_dir, "map.tmx"), "w") as f:
            f.write("\n".join(out) + "\n")
