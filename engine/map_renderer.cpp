#include "engine/map_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace mirelune {

namespace {

// Baked chunks stay well inside every renderer's texture limit.
constexpr int CHUNK = 1024;
// Each chunk is drawn in pieces of whole cells of this size: empty cells are
// skipped, fully opaque runs are copied without blending (much cheaper on the
// software renderer), only the rest is blended.
constexpr int CELL = 32;

enum class Fill { Empty, Opaque, Mixed };

inline uint32_t* row_of(SDL_Surface* s, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
}

// Source pixels as ARGB8888 (the images' own format, so usually no copy).
struct ArgbView {
    SDL_Surface* s = nullptr;
    SDL_Surface* owned = nullptr;
    explicit ArgbView(SDL_Surface* src) {
        if (src->format->format == SDL_PIXELFORMAT_ARGB8888) {
            s = src;
        } else {
            owned = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
            s = owned;
        }
    }
    ~ArgbView() {
        if (owned) SDL_FreeSurface(owned);
    }
    ArgbView(const ArgbView&) = delete;
    ArgbView& operator=(const ArgbView&) = delete;
};

// Porter-Duff "over" of straight-alpha ARGB pixels, the source scaled by
// `opacity` (0..255). SDL's own surface blend would darken translucent pixels
// when blending onto the transparent chunk, so we compose ourselves.
inline uint32_t over(uint32_t dst, uint32_t src, uint32_t opacity) {
    uint32_t sa = (src >> 24) * opacity;
    sa = (sa + 1 + (sa >> 8)) >> 8;  // / 255
    if (sa == 0) return dst;
    if (sa == 255) return src;
    const uint32_t da = dst >> 24;
    if (da == 0) return (sa << 24) | (src & 0xFFFFFFu);
    const uint32_t dw = da * (255 - sa) / 255;  // destination's remaining weight
    const uint32_t oa = sa + dw;
    const auto ch = [&](int shift) {
        const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
        return ((s * sa + d * dw + oa / 2) / oa) << shift;
    };
    return (oa << 24) | ch(16) | ch(8) | ch(0);
}

// `opaque`: every source pixel has alpha 255, so at full opacity rows are copied.
void compose(SDL_Surface* dst, const SDL_Surface* src, int x, int y, uint32_t opacity,
             bool opaque) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(dst->w, x + src->w), y1 = std::min(dst->h, y + src->h);
    if (x0 >= x1) return;
    for (int yy = y0; yy < y1; ++yy) {
        uint32_t* d = row_of(dst, yy);
        const uint32_t* s = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(src->pixels) + (yy - y) * src->pitch);
        if (opaque && opacity == 255) {
            std::memcpy(d + x0, s + (x0 - x), size_t(x1 - x0) * 4);
            continue;
        }
        for (int xx = x0; xx < x1; ++xx) d[xx] = over(d[xx], s[xx - x], opacity);
    }
}

Fill classify(const SDL_Surface* s, int x, int y, int w, int h) {
    bool any = false, all = true;
    for (int yy = y; yy < y + h; ++yy) {
        const uint32_t* r = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(s->pixels) + yy * s->pitch);
        for (int xx = x; xx < x + w; ++xx) {
            const uint32_t a = r[xx] >> 24;
            any |= a != 0;
            all &= a == 255;
        }
    }
    return !any ? Fill::Empty : all ? Fill::Opaque : Fill::Mixed;
}

}  // namespace

struct MapRenderer::Baked {
    struct Piece {
        SDL_Rect src;  // in the chunk image
        bool opaque;
    };
    struct Chunk {
        Image image;
        int x = 0, y = 0;  // map-pixel position of the chunk's top-left
        std::vector<Piece> pieces;
    };
    struct Range {
        int first = 0, last = -1;
        std::vector<Chunk> chunks;
    };
    std::vector<Range> ranges;

    // Tile layers first..last composed into chunk images covering the map.
    static std::vector<Chunk> bake(const TmxMap& map, int first, int last, int left, int top,
                                   int width, int height);
};

MapRenderer::MapRenderer(const TmxMap& map, int screen_w, int screen_h)
    : map_(map),
      screen_w_(std::max(1, screen_w)),
      screen_h_(std::max(1, screen_h)),
      baked_(std::make_unique<Baked>()) {
    cx_ = map_pixel_left() + map_pixel_width() / 2.0;
    cy_ = map_pixel_top() + map_pixel_height() / 2.0;
    recompute_view();
}

MapRenderer::~MapRenderer() = default;

int MapRenderer::map_pixel_width() const {
    return map_.width * map_.tilewidth;
}
int MapRenderer::map_pixel_height() const {
    return map_.height * map_.tileheight;
}
int MapRenderer::map_pixel_left() const {
    return map_.x0 * map_.tilewidth;
}
int MapRenderer::map_pixel_top() const {
    return map_.y0 * map_.tileheight;
}
int MapRenderer::tile_layer_count() const {
    return static_cast<int>(map_.tile_layers.size());
}

void MapRenderer::set_zoom(int zoom) {
    zoom_ = std::max(1, zoom);
    recompute_view();
}

void MapRenderer::center(double x, double y) {
    cx_ = x;
    cy_ = y;
    recompute_view();
}

void MapRenderer::recompute_view() {
    Rect v(0, 0, std::max(1, screen_w_ / zoom_), std::max(1, screen_h_ / zoom_));
    v.set_center(cx_, cy_);
    const auto hold = [](int pos, int size, int map_pos, int map_size) {
        if (map_size > size) return std::clamp(pos, map_pos, map_pos + map_size - size);
        return map_pos + (map_size - size) / 2;  // smaller than the view: centred
    };
    v.x = hold(v.x, v.w, map_pixel_left(), map_pixel_width());
    v.y = hold(v.y, v.h, map_pixel_top(), map_pixel_height());
    view_ = v;
}

std::pair<int, int> MapRenderer::to_screen(double x, double y) const {
    return {static_cast<int>((x - view_.x) * zoom_), static_cast<int>((y - view_.y) * zoom_)};
}

void MapRenderer::draw_layers(Canvas& canvas, int first, int last) {
    first = std::max(0, first);
    last = std::min(tile_layer_count() - 1, last);
    if (first > last || !canvas.renderer()) return;
    Baked::Range* range = nullptr;
    for (Baked::Range& r : baked_->ranges)
        if (r.first == first && r.last == last) range = &r;
    if (!range) {
        baked_->ranges.push_back(
            Baked::Range{first, last,
                         Baked::bake(map_, first, last, map_pixel_left(), map_pixel_top(),
                                     map_pixel_width(), map_pixel_height())});
        range = &baked_->ranges.back();
        // Every chunk's texture now, not when the view first reaches it: the memory the map
        // needs is taken at the start, and no frame of play pays for a chunk's upload.
        for (const Baked::Chunk& c : range->chunks) canvas.texture_for(c.image);
    }
    // The world area on screen; one map pixel more than the view when the
    // screen is not a multiple of the zoom, so the right and bottom edges are covered.
    const int vx0 = view_.x, vy0 = view_.y;
    const int vx1 = vx0 + (screen_w_ + zoom_ - 1) / zoom_;
    const int vy1 = vy0 + (screen_h_ + zoom_ - 1) / zoom_;
    SDL_Renderer* ren = canvas.renderer();
    for (const Baked::Chunk& c : range->chunks) {
        const int cw = c.image.width(), ch = c.image.height();
        if (c.x >= vx1 || c.y >= vy1 || c.x + cw <= vx0 || c.y + ch <= vy0) continue;
        SDL_Texture* tex = canvas.texture_for(c.image);
        if (!tex) continue;
        SDL_SetTextureAlphaMod(tex, 255);
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        for (const Baked::Piece& p : c.pieces) {
            const int x0 = std::max(c.x + p.src.x, vx0), y0 = std::max(c.y + p.src.y, vy0);
            const int x1 = std::min(c.x + p.src.x + p.src.w, vx1);
            const int y1 = std::min(c.y + p.src.y + p.src.h, vy1);
            if (x0 >= x1 || y0 >= y1) continue;
            const SDL_Rect src{x0 - c.x, y0 - c.y, x1 - x0, y1 - y0};
            const SDL_Rect dst{(x0 - vx0) * zoom_, (y0 - vy0) * zoom_, (x1 - x0) * zoom_,
                               (y1 - y0) * zoom_};
            SDL_SetTextureBlendMode(tex, p.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_RenderCopy(ren, tex, &src, &dst);
        }
    }
}

std::vector<MapRenderer::Baked::Chunk> MapRenderer::Baked::bake(const TmxMap& map, int first,
                                                                int last, int left, int top,
                                                                int width, int height) {
    std::vector<Chunk> chunks;
    if (width <= 0 || height <= 0) return chunks;
    const int tw = map.tilewidth, th = map.tileheight;

    // Every tile image the layers use, flipped once, and how far any tile can
    // reach beyond its own cell (larger tiles grow up and right; offsets move them).
    std::unordered_map<uint32_t, Image> tiles;
    int reach_left = 0, reach_right = 0, reach_up = 0, reach_down = 0;
    for (int li = first; li <= last; ++li) {
        const TmxTileLayer& l = map.tile_layers[li];
        if (!l.visible || l.opacity <= 0) continue;
        for (uint32_t gid : l.gids) {
            if (gid == 0 || tiles.count(gid)) continue;
            Image img = map.tile_image(gid);
            const TmxTileset* ts = map.tileset_for(gid);
            if (img && ts) {
                const int ox = ts->offset_x + static_cast<int>(std::floor(l.offset_x));
                const int oy = ts->offset_y + static_cast<int>(std::floor(l.offset_y));
                reach_left = std::max(reach_left, -ox);
                reach_right = std::max(reach_right, img.width() - tw + ox);
                reach_up = std::max(reach_up, img.height() - th - oy);
                reach_down = std::max(reach_down, oy);
            }
            tiles.emplace(gid, std::move(img));
        }
    }
    struct Src {
        const SDL_Surface* s;
        int ox, oy;
        Fill fill;
    };
    std::vector<std::unique_ptr<ArgbView>> views;
    std::unordered_map<uint32_t, Src> srcs;
    for (auto& [gid, img] : tiles) {
        if (!img) continue;
        views.push_back(std::make_unique<ArgbView>(img.surface()));
        const TmxTileset* ts = map.tileset_for(gid);
        SDL_Surface* v = views.back()->s;
        const Fill fill = classify(v, 0, 0, v->w, v->h);
        if (fill != Fill::Empty) srcs.emplace(gid, Src{v, ts->offset_x, ts->offset_y, fill});
    }

    // Tiled's render order only matters where tiles overlap.
    const bool up = map.render_order == "right-up" || map.render_order == "left-up";
    const bool leftward = map.render_order == "left-down" || map.render_order == "left-up";

    for (int cy = top; cy < top + height; cy += CHUNK)
        for (int cx = left; cx < left + width; cx += CHUNK) {
            const int w = std::min(CHUNK, left + width - cx),
                      h = std::min(CHUNK, top + height - cy);
            Image chunk = Image::create(w, h, true);
            SDL_Surface* dst = chunk.surface();
            if (!dst) continue;
            SDL_FillRect(dst, nullptr, 0);
            bool painted = false;
            for (int li = first; li <= last; ++li) {
                const TmxTileLayer& l = map.tile_layers[li];
                if (!l.visible || l.opacity <= 0 || l.width == 0) continue;
                const uint32_t opacity =
                    static_cast<uint32_t>(std::lround(std::clamp(l.opacity, 0.0, 1.0) * 255));
                const int lox = static_cast<int>(std::floor(l.offset_x));
                const int loy = static_cast<int>(std::floor(l.offset_y));
                // Cells whose tiles can touch this chunk.
                const auto floordiv = [](int a, int b) {
                    return a >= 0 ? a / b : -((-a + b - 1) / b);
                };
                const int c0 = std::max(l.x0, floordiv(cx - reach_right, tw) - 1);
                const int c1 = std::min(l.x0 + l.width - 1, floordiv(cx + w + reach_left, tw) + 1);
                const int r0 = std::max(l.y0, floordiv(cy - reach_down, th) - 1);
                const int r1 = std::min(l.y0 + l.height - 1, floordiv(cy + h + reach_up, th) + 1);
                for (int ri = 0; ri <= r1 - r0; ++ri) {
                    const int row = up ? r1 - ri : r0 + ri;
                    for (int ci = 0; ci <= c1 - c0; ++ci) {
                        const int col = leftward ? c1 - ci : c0 + ci;
                        const uint32_t gid = l.gid_at(col, row);
                        if (gid == 0) continue;
                        auto it = srcs.find(gid);
                        if (it == srcs.end()) continue;
                        const Src& s = it->second;
                        // Tiles sit on the bottom-left corner of their cell.
                        const int px = col * tw + lox + s.ox - cx;
                        const int py = (row + 1) * th - s.s->h + loy + s.oy - cy;
                        compose(dst, s.s, px, py, opacity, s.fill == Fill::Opaque);
                        painted = true;
                    }
                }
            }
            if (!painted) continue;
            chunk.mark_changed();
            Chunk c;
            c.x = cx;
            c.y = cy;
            // Row runs of cells of one kind, so a frame needs few copies.
            const int ncols = (w + CELL - 1) / CELL;
            for (int y = 0; y < h; y += CELL) {
                const int ch = std::min(CELL, h - y);
                int run_x = 0;
                Fill run = Fill::Empty;
                for (int i = 0; i <= ncols; ++i) {
                    const int x = i * CELL;
                    // One empty cell past the end closes the last run.
                    const Fill f =
                        i < ncols ? classify(dst, x, y, std::min(CELL, w - x), ch) : Fill::Empty;
                    if (i > 0 && (f != run || i == ncols)) {
                        if (run != Fill::Empty)
                            c.pieces.push_back({SDL_Rect{run_x, y, std::min(x, w) - run_x, ch},
                                                run == Fill::Opaque});
                        run_x = x;
                    }
                    if (i == 0 || f != run) run = f;
                }
            }
            // Merge identical runs of consecutive rows into taller pieces.
            std::vector<Piece> merged;
            for (const auto& p : c.pieces) {
                bool joined = false;
                for (auto& m : merged)
                    if (m.opaque == p.opaque && m.src.x == p.src.x && m.src.w == p.src.w &&
                        m.src.y + m.src.h == p.src.y) {
                        m.src.h += p.src.h;
                        joined = true;
                        break;
                    }
                if (!joined) merged.push_back(p);
            }
            c.pieces = std::move(merged);
            c.image = std::move(chunk);
            chunks.push_back(std::move(c));
        }
    return chunks;
}

// ------------------------------------------------------------------ sprites

SpriteGroup::SpriteGroup(MapRenderer& renderer, int default_layer)
    : renderer_(renderer), layer_(default_layer), order_(&own_) {}

SpriteGroup::SpriteGroup(MapRenderer& renderer, int default_layer, Sprite_order& order)
    : renderer_(renderer), layer_(default_layer), order_(&order) {}

void SpriteGroup::draw(Canvas& canvas) {
    renderer_.draw_layers(canvas, 0, layer_);
    const int zoom = renderer_.zoom();
    for (const auto& s : order_->sprites()) {
        const Image* image = pictures_ ? pictures_(*s) : nullptr;
        if (!image || !*image) continue;
        const auto [x, y] = renderer_.to_screen(s->rect.x, s->rect.y);
        const Rect dst(x, y, image->width() * zoom, image->height() * zoom);
        if (dst.right() <= 0 || dst.bottom() <= 0 || dst.x >= canvas.width() ||
            dst.y >= canvas.height())
            continue;
        canvas.blit_scaled(*image, dst);
    }
    renderer_.draw_layers(canvas, layer_ + 1, renderer_.tile_layer_count() - 1);
}

}  // namespace mirelune
