#include "engine/map_renderer.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

namespace mirelune {

namespace {

// Chunks are composed the first time the view comes near them, so they are small: one costs
// a fraction of a millisecond, and the first frame composes only those it shows.
constexpr int CHUNK = 256;
// Chunks composed a frame beyond those the view needs now: the ring just outside the view,
// ready before it scrolls in.
constexpr int AHEAD_PER_FRAME = 2;
// Composed chunks kept per range of layers; beyond that the least recently seen are dropped
// (and composed again if seen again), so a large map's memory stays bounded.
constexpr size_t KEPT_CHUNKS = 160;
// Each chunk is drawn in pieces of whole cells of this size: empty cells are
// skipped, fully opaque runs are copied without blending (much cheaper on the
// software renderer), only the rest is blended.
constexpr int CELL = 32;

enum class Fill { Empty, Opaque, Mixed };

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
        uint32_t* d = pixel_row(dst, yy);
        const uint32_t* s = pixel_row(src, yy - y);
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
        const uint32_t* r = pixel_row(s, yy);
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
    // What composing a chunk reads, prepared once per range: every tile image the layers use
    // (flipped, as ARGB, classified) and how far a tile reaches beyond its cell.
    struct Sources {
        struct Src {
            const SDL_Surface* s;
            int ox, oy;
            Fill fill;
        };
        const TmxImageMap* map = nullptr;
        int first = 0, last = -1;
        std::unordered_map<uint32_t, Image> tiles;
        std::vector<std::unique_ptr<ArgbView>> views;
        std::unordered_map<uint32_t, Src> srcs;
        int reach_left = 0, reach_right = 0, reach_up = 0, reach_down = 0;
    };
    struct Slot {
        // Queued: the worker was asked for it.
        enum class State : uint8_t { Unknown, Queued, Empty, Ready } state = State::Unknown;
        Chunk chunk;
        uint64_t seen = 0;  // frame it was last drawn or composed
    };
    struct Range {
        int first = 0, last = -1;
        std::unique_ptr<Sources> sources;
        int left = 0, top = 0, cols = 0, rows = 0;  // the chunk grid over the map
        std::vector<Slot> slots;
        size_t ready = 0;
    };
    // Composes the chunks it is asked for on a thread of its own, in the order asked. It reads
    // only a range's sources, which never change once prepared; the slots are the drawing
    // thread's, which installs what the worker hands back.
    class Worker {
      public:
        struct Job {
            size_t range;
            int col, row;
            const Sources* src;
            int cx, cy, w, h;
        };
        struct Done {
            size_t range;
            int col, row;
            std::optional<Chunk> chunk;
        };
        Worker() : thread_([this] { run(); }) {}
        ~Worker() {
            {
                std::lock_guard<std::mutex> lock(m_);
                stop_ = true;
            }
            cv_.notify_one();
            thread_.join();
        }
        Worker(const Worker&) = delete;
        Worker& operator=(const Worker&) = delete;
        void post(const Job& job) {
            {
                std::lock_guard<std::mutex> lock(m_);
                jobs_.push_back(job);
            }
            cv_.notify_one();
        }
        // Takes back a job not started yet (the drawing thread needs the chunk now).
        void cancel(size_t range, int col, int row) {
            std::lock_guard<std::mutex> lock(m_);
            std::erase_if(jobs_, [&](const Job& j) {
                return j.range == range && j.col == col && j.row == row;
            });
        }
        std::vector<Done> take() {
            std::lock_guard<std::mutex> lock(m_);
            return std::exchange(done_, {});
        }

      private:
        void run() {
            // Below the drawing thread: on one core it takes only the time frames leave.
            SDL_SetThreadPriority(SDL_THREAD_PRIORITY_LOW);
            for (;;) {
                Job j{};
                {
                    std::unique_lock<std::mutex> lock(m_);
                    cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
                    if (stop_) return;
                    j = jobs_.front();
                    jobs_.pop_front();
                }
                std::optional<Chunk> c = compose_chunk(*j.src, j.cx, j.cy, j.w, j.h);
                std::lock_guard<std::mutex> lock(m_);
                done_.push_back({j.range, j.col, j.row, std::move(c)});
            }
        }
        std::mutex m_;
        std::condition_variable cv_;
        std::deque<Job> jobs_;
        std::vector<Done> done_;
        bool stop_ = false;
        std::thread thread_;  // last: started once the rest exists
    };

    std::vector<Range> ranges;
    uint64_t frame = 0;
    uint64_t from_worker = 0;
    // Declared last, so it is stopped before the sources it reads go.
    std::unique_ptr<Worker> worker;

    static std::unique_ptr<Sources> prepare(const TmxImageMap& map, int first, int last);
    // The chunk whose top-left is (cx, cy), w x h, or nothing when no tile paints it.
    static std::optional<Chunk> compose_chunk(const Sources& src, int cx, int cy, int w, int h);
    // The chunk of slot (col, row): its top-left and size.
    static SDL_Rect chunk_area(const Range& r, int col, int row);
    // Composes the slot now if it never was (or was dropped), or takes it back from the
    // worker's queue and composes it now.
    void fill(size_t range, int col, int row);
    // Asks the worker for the slot if nobody made it yet.
    void queue(size_t range, int col, int row);
    // What the worker finished, into the slots still waiting for it.
    void install_done();
    void install(Range& r, Slot& slot, std::optional<Chunk> c);
    // Drops the least recently seen chunks beyond the bound.
    void trim(Range& r);
};

MapRenderer::MapRenderer(const TmxImageMap& map, int screen_w, int screen_h, Chunk_making making)
    : map_(map),
      screen_w_(std::max(1, screen_w)),
      screen_h_(std::max(1, screen_h)),
      making_(making),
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

uint64_t MapRenderer::chunks_from_worker() const {
    return baked_->from_worker;
}

std::pair<int, int> MapRenderer::to_screen(double x, double y) const {
    return {static_cast<int>((x - view_.x) * zoom_), static_cast<int>((y - view_.y) * zoom_)};
}

void MapRenderer::draw_layers(Canvas& canvas, int first, int last) {
    first = std::max(0, first);
    last = std::min(tile_layer_count() - 1, last);
    if (first > last || !canvas.renderer()) return;
    Baked& baked = *baked_;
    if (making_ == Chunk_making::worker && !baked.worker)
        baked.worker = std::make_unique<Baked::Worker>();
    baked.install_done();
    Baked::Range* range = nullptr;
    size_t index = 0;
    for (size_t i = 0; i < baked.ranges.size(); ++i)
        if (baked.ranges[i].first == first && baked.ranges[i].last == last) {
            range = &baked.ranges[i];
            index = i;
        }
    if (!range) {
        Baked::Range r;
        r.first = first;
        r.last = last;
        r.sources = Baked::prepare(map_, first, last);
        r.left = map_pixel_left();
        r.top = map_pixel_top();
        r.cols = std::max(0, (map_pixel_width() + CHUNK - 1) / CHUNK);
        r.rows = std::max(0, (map_pixel_height() + CHUNK - 1) / CHUNK);
        r.slots.resize(size_t(r.cols) * size_t(r.rows));
        baked.ranges.push_back(std::move(r));
        range = &baked.ranges.back();
        index = baked.ranges.size() - 1;
    }
    ++baked.frame;
    // The world area on screen; one map pixel more than the view when the
    // screen is not a multiple of the zoom, so the right and bottom edges are covered.
    const int vx0 = view_.x, vy0 = view_.y;
    const int vx1 = vx0 + (screen_w_ + zoom_ - 1) / zoom_;
    const int vy1 = vy0 + (screen_h_ + zoom_ - 1) / zoom_;
    const auto floordiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    // Chunks under the view, then the ring around them.
    const int c0 = floordiv(vx0 - range->left, CHUNK), c1 = floordiv(vx1 - 1 - range->left, CHUNK);
    const int r0 = floordiv(vy0 - range->top, CHUNK), r1 = floordiv(vy1 - 1 - range->top, CHUNK);
    SDL_Renderer* ren = canvas.renderer();
    for (int row = std::max(0, r0); row <= std::min(range->rows - 1, r1); ++row)
        for (int col = std::max(0, c0); col <= std::min(range->cols - 1, c1); ++col) {
            baked.fill(index, col, row);
            Baked::Slot& slot = range->slots[size_t(row) * size_t(range->cols) + size_t(col)];
            slot.seen = baked.frame;
            if (slot.state != Baked::Slot::State::Ready) continue;
            const Baked::Chunk& c = slot.chunk;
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
                // Straight onto the screen, opaque runs as plain copies: SDL's scaled copy and
                // blend cost several times more for the same pixels.
                if (p.opaque ? canvas.copy_scaled_opaque(c.image, src, dst)
                             : canvas.blend_scaled(c.image, src, dst))
                    continue;
                SDL_SetTextureBlendMode(tex, p.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_RenderCopy(ren, tex, &src, &dst);
            }
        }
    // The worker is asked for the whole ring at once; on this thread only a few a frame.
    int ahead = baked.worker ? (r1 - r0 + 3) * (c1 - c0 + 3) : AHEAD_PER_FRAME;
    for (int row = std::max(0, r0 - 1); row <= std::min(range->rows - 1, r1 + 1) && ahead > 0;
         ++row)
        for (int col = std::max(0, c0 - 1); col <= std::min(range->cols - 1, c1 + 1) && ahead > 0;
             ++col) {
            Baked::Slot& slot = range->slots[size_t(row) * size_t(range->cols) + size_t(col)];
            if (slot.state == Baked::Slot::State::Unknown) {
                if (baked.worker)
                    baked.queue(index, col, row);
                else
                    baked.fill(index, col, row);
                --ahead;
            }
            if (slot.state == Baked::Slot::State::Ready) {
                slot.seen = baked.frame;
                canvas.texture_for(slot.chunk.image);  // uploaded before it is needed, too
            }
        }
    baked.trim(*range);
}

SDL_Rect MapRenderer::Baked::chunk_area(const Range& r, int col, int row) {
    const TmxImageMap& map = *r.sources->map;
    const int width = map.width * map.tilewidth, height = map.height * map.tileheight;
    const int cx = r.left + col * CHUNK, cy = r.top + row * CHUNK;
    return {cx, cy, std::min(CHUNK, r.left + width - cx), std::min(CHUNK, r.top + height - cy)};
}

void MapRenderer::Baked::fill(size_t range, int col, int row) {
    Range& r = ranges[range];
    Slot& slot = r.slots[size_t(row) * size_t(r.cols) + size_t(col)];
    if (slot.state == Slot::State::Queued) {
        // Needed now: the worker's copy, should it be under way already, will find it made.
        worker->cancel(range, col, row);
        slot.state = Slot::State::Unknown;
    }
    if (slot.state != Slot::State::Unknown) return;
    const SDL_Rect a = chunk_area(r, col, row);
    install(r, slot, compose_chunk(*r.sources, a.x, a.y, a.w, a.h));
}

void MapRenderer::Baked::queue(size_t range, int col, int row) {
    Range& r = ranges[range];
    Slot& slot = r.slots[size_t(row) * size_t(r.cols) + size_t(col)];
    if (slot.state != Slot::State::Unknown) return;
    const SDL_Rect a = chunk_area(r, col, row);
    worker->post({range, col, row, r.sources.get(), a.x, a.y, a.w, a.h});
    slot.state = Slot::State::Queued;
}

void MapRenderer::Baked::install_done() {
    if (!worker) return;
    for (Worker::Done& d : worker->take()) {
        Range& r = ranges[d.range];
        Slot& slot = r.slots[size_t(d.row) * size_t(r.cols) + size_t(d.col)];
        if (slot.state != Slot::State::Queued) continue;  // made here meanwhile
        install(r, slot, std::move(d.chunk));
        ++from_worker;
    }
}

void MapRenderer::Baked::install(Range& r, Slot& slot, std::optional<Chunk> c) {
    slot.seen = frame;
    if (!c) {
        slot.state = Slot::State::Empty;  // costs nothing to keep
        return;
    }
    slot.chunk = std::move(*c);
    slot.state = Slot::State::Ready;
    ++r.ready;
}

void MapRenderer::Baked::trim(Range& r) {
    while (r.ready > KEPT_CHUNKS) {
        Slot* oldest = nullptr;
        for (Slot& s : r.slots)
            if (s.state == Slot::State::Ready && s.seen != frame &&
                (!oldest || s.seen < oldest->seen))
                oldest = &s;
        if (!oldest) return;  // all in view: kept, whatever the bound
        oldest->chunk = Chunk{};
        oldest->state = Slot::State::Unknown;
        --r.ready;
    }
}

std::unique_ptr<MapRenderer::Baked::Sources> MapRenderer::Baked::prepare(const TmxImageMap& map,
                                                                         int first, int last) {
    auto out = std::make_unique<Sources>();
    out->map = &map;
    out->first = first;
    out->last = last;
    const int tw = map.tilewidth, th = map.tileheight;
    for (int li = first; li <= last; ++li) {
        const TmxTileLayer& l = map.tile_layers[li];
        if (!l.visible || l.opacity <= 0) continue;
        for (uint32_t gid : l.gids) {
            if (gid == 0 || out->tiles.count(gid)) continue;
            Image img = map.tile_image(gid);
            const TmxTileset* ts = map.tileset_for(gid);
            if (img && ts) {
                const int ox = ts->offset_x + static_cast<int>(std::floor(l.offset_x));
                const int oy = ts->offset_y + static_cast<int>(std::floor(l.offset_y));
                out->reach_left = std::max(out->reach_left, -ox);
                out->reach_right = std::max(out->reach_right, img.width() - tw + ox);
                out->reach_up = std::max(out->reach_up, img.height() - th - oy);
                out->reach_down = std::max(out->reach_down, oy);
            }
            out->tiles.emplace(gid, std::move(img));
        }
    }
    for (auto& [gid, img] : out->tiles) {
        if (!img) continue;
        out->views.push_back(std::make_unique<ArgbView>(img.surface()));
        const TmxTileset* ts = map.tileset_for(gid);
        SDL_Surface* v = out->views.back()->s;
        const Fill fill = classify(v, 0, 0, v->w, v->h);
        if (fill != Fill::Empty)
            out->srcs.emplace(gid, Sources::Src{v, ts->offset_x, ts->offset_y, fill});
    }
    return out;
}

std::optional<MapRenderer::Baked::Chunk> MapRenderer::Baked::compose_chunk(const Sources& src,
                                                                           int cx, int cy, int w,
                                                                           int h) {
    if (w <= 0 || h <= 0) return std::nullopt;
    const TmxImageMap& map = *src.map;
    const int tw = map.tilewidth, th = map.tileheight;
    // Tiled's render order only matters where tiles overlap.
    const bool up = map.render_order == "right-up" || map.render_order == "left-up";
    const bool leftward = map.render_order == "left-down" || map.render_order == "left-up";

    Image chunk = Image::create(w, h, true);
    SDL_Surface* dst = chunk.surface();
    if (!dst) return std::nullopt;
    SDL_FillRect(dst, nullptr, 0);
    bool painted = false;
    for (int li = src.first; li <= src.last; ++li) {
        const TmxTileLayer& l = map.tile_layers[li];
        if (!l.visible || l.opacity <= 0 || l.width == 0) continue;
        const uint32_t opacity =
            static_cast<uint32_t>(std::lround(std::clamp(l.opacity, 0.0, 1.0) * 255));
        const int lox = static_cast<int>(std::floor(l.offset_x));
        const int loy = static_cast<int>(std::floor(l.offset_y));
        // Cells whose tiles can touch this chunk.
        const auto floordiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
        const int c0 = std::max(l.x0, floordiv(cx - src.reach_right, tw) - 1);
        const int c1 = std::min(l.x0 + l.width - 1, floordiv(cx + w + src.reach_left, tw) + 1);
        const int r0 = std::max(l.y0, floordiv(cy - src.reach_down, th) - 1);
        const int r1 = std::min(l.y0 + l.height - 1, floordiv(cy + h + src.reach_up, th) + 1);
        for (int ri = 0; ri <= r1 - r0; ++ri) {
            const int row = up ? r1 - ri : r0 + ri;
            for (int ci = 0; ci <= c1 - c0; ++ci) {
                const int col = leftward ? c1 - ci : c0 + ci;
                const uint32_t gid = l.gid_at(col, row);
                if (gid == 0) continue;
                auto it = src.srcs.find(gid);
                if (it == src.srcs.end()) continue;
                const Sources::Src& s = it->second;
                // Tiles sit on the bottom-left corner of their cell.
                const int px = col * tw + lox + s.ox - cx;
                const int py = (row + 1) * th - s.s->h + loy + s.oy - cy;
                compose(dst, s.s, px, py, opacity, s.fill == Fill::Opaque);
                painted = true;
            }
        }
    }
    if (!painted) return std::nullopt;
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
            const Fill f = i < ncols ? classify(dst, x, y, std::min(CELL, w - x), ch) : Fill::Empty;
            if (i > 0 && (f != run || i == ncols)) {
                if (run != Fill::Empty)
                    c.pieces.push_back(
                        {SDL_Rect{run_x, y, std::min(x, w) - run_x, ch}, run == Fill::Opaque});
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
    return c;
}

// ------------------------------------------------------------------ sprites

SpriteGroup::SpriteGroup(MapRenderer& renderer, int default_layer)
    : renderer_(renderer), layer_(default_layer), order_(&own_) {}

SpriteGroup::SpriteGroup(MapRenderer& renderer, int default_layer, Sprite_order& order)
    : renderer_(renderer), layer_(default_layer), order_(&order) {}

void SpriteGroup::draw_sprite(Canvas& canvas, const Sprite& s, const Image& image) {
    const int zoom = renderer_.zoom();
    const auto [x, y] = renderer_.to_screen(s.rect.x, s.rect.y);
    const Rect dst(x, y, image.width() * zoom, image.height() * zoom);
    if (dst.right() <= 0 || dst.bottom() <= 0 || dst.x >= canvas.width() ||
        dst.y >= canvas.height())
        return;
    canvas.blit_scaled(image, dst);
}

const Image& SpriteGroup::faint_copy(const Image& image) {
    for (const Faint& f : faint_)
        if (f.id == image.id() && f.version == image.content_version()) return f.image;
    // Walk frames come and go with the weapon and the facing: start over past a bound.
    static constexpr size_t MAX_FAINT = 64;
    if (faint_.size() >= MAX_FAINT) faint_.clear();
    Image copy = image.copy();
    copy.set_alpha(SEEN_THROUGH_ALPHA);
    faint_.push_back(Faint{image.id(), image.content_version(), std::move(copy)});
    return faint_.back().image;
}

void SpriteGroup::draw(Canvas& canvas) {
    renderer_.draw_layers(canvas, 0, layer_);
    for (const Sprite_order* list : {order_, &shown_}) {
        for (const auto& s : list->sprites()) {
            const Image* image = pictures_ ? pictures_(*s) : nullptr;
            if (image && *image) draw_sprite(canvas, *s, *image);
        }
    }
    const int last = renderer_.tile_layer_count() - 1;
    renderer_.draw_layers(canvas, layer_ + 1, last);
    if (!seen_through_ || layer_ + 1 > last) return;
    for (const Sprite_order* list : {order_, &shown_}) {
        for (const auto& s : list->sprites()) {
            if (!seen_through_(*s)) continue;
            const Image* image = pictures_ ? pictures_(*s) : nullptr;
            if (image && *image) draw_sprite(canvas, *s, faint_copy(*image));
        }
    }
}

}  // namespace mirelune
