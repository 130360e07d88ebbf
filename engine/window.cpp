#include "engine/window.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "engine/log.h"

namespace mirelune {

// ---------------------------------------------------------------- textures

struct Canvas::TextureCache {
    struct Entry {
        std::weak_ptr<void> owner;  // the image's state: tells a dead image from a new one
        uint64_t content_version = 0;
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    };
    struct ScaledKey {
        const void* id;
        int w, h;
        bool operator==(const ScaledKey&) const = default;
    };
    struct ScaledHash {
        size_t operator()(const ScaledKey& k) const {
            return std::hash<const void*>()(k.id) ^ (size_t(k.w) << 20) ^ size_t(k.h);
        }
    };
    std::unordered_map<const void*, Entry> entries;
    // Pre-scaled copies of small images drawn scaled with blending (sprites at
    // the map's zoom), software renderer only.
    std::unordered_map<ScaledKey, Entry, ScaledHash> scaled;
    // Large images drawn with an overall opacity (a fading full-screen flash):
    // the opacity is baked into the pixels, since SDL's software blend with an
    // alpha modulation is its slow path. `base` holds the keyed pixels.
    struct Faded {
        Entry e;
        uint8_t alpha = 255;
        std::vector<uint32_t> base;
        // Runs (offset, length) of pixels whose alpha is not 0: after the first
        // bake only they change with the opacity.
        std::vector<std::pair<uint32_t, uint32_t>> runs;
        bool baked = false;
    };
    std::unordered_map<const void*, Faded> faded;
    // Keyed opaque images (every sprite sheet frame) as run-length encoded
    // surfaces in the screen's format: SDL blits those as copies of the opaque
    // runs, about ten times faster than blending a texture's alpha.
    struct Rle {
        std::weak_ptr<void> owner;
        uint64_t content_version = 0;
        SDL_Surface* surf = nullptr;
    };
    std::unordered_map<ScaledKey, Rle, ScaledHash> rle;
    size_t rle_sweep_at = 64;
    size_t sweep_at = 64, scaled_sweep_at = 64;
    bool software = false;
    SDL_Texture* scratch = nullptr;  // render target for large scaled blends
    int scratch_w = 0, scratch_h = 0;
    SDL_Texture* solid = nullptr;  // one colour, for large translucent fills
    int solid_w = 0, solid_h = 0;
    uint32_t solid_rgb = 0xFFFFFFFFu;  // colour in the texture (none yet)

    TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    // The RLE surfaces are plain memory, not the renderer's: they go with the
    // cache even when the window was never closed (textures go with the renderer).
    ~TextureCache() {
        for (auto& [k, r] : rle)
            if (r.surf) SDL_FreeSurface(r.surf);
    }

    void destroy_all() {
        for (auto& [id, e] : entries)
            if (e.tex) SDL_DestroyTexture(e.tex);
        for (auto& [k, e] : scaled)
            if (e.tex) SDL_DestroyTexture(e.tex);
        for (auto& [k, f] : faded)
            if (f.e.tex) SDL_DestroyTexture(f.e.tex);
        for (auto& [k, r] : rle)
            if (r.surf) SDL_FreeSurface(r.surf);
        entries.clear();
        scaled.clear();
        faded.clear();
        rle.clear();
        rle_sweep_at = 64;
        if (scratch) SDL_DestroyTexture(scratch);
        if (solid) SDL_DestroyTexture(solid);
        scratch = solid = nullptr;
        scratch_w = scratch_h = solid_w = solid_h = 0;
        solid_rgb = 0xFFFFFFFFu;
        sweep_at = scaled_sweep_at = 64;
    }
    // Drops the textures of images that no longer exist. Run when a map has
    // doubled since its last sweep, so the cost stays constant per insertion.
    template <class Map>
    static size_t sweep_map(Map& m) {
        for (auto it = m.begin(); it != m.end();) {
            if (it->second.owner.expired()) {
                if (it->second.tex) SDL_DestroyTexture(it->second.tex);
                it = m.erase(it);
            } else {
                ++it;
            }
        }
        return std::max<size_t>(64, m.size() * 2);
    }
    void sweep() {
        sweep_at = sweep_map(entries);
        for (auto it = faded.begin(); it != faded.end();) {
            if (it->second.e.owner.expired()) {
                if (it->second.e.tex) SDL_DestroyTexture(it->second.e.tex);
                it = faded.erase(it);
            } else {
                ++it;
            }
        }
    }
    void sweep_rle() {
        for (auto it = rle.begin(); it != rle.end();) {
            if (it->second.owner.expired()) {
                if (it->second.surf) SDL_FreeSurface(it->second.surf);
                it = rle.erase(it);
            } else {
                ++it;
            }
        }
        rle_sweep_at = std::max<size_t>(64, rle.size() * 2);
        if (rle.size() > 4096) {
            for (auto& [k, r] : rle)
                if (r.surf) SDL_FreeSurface(r.surf);
            rle.clear();
            rle_sweep_at = 64;
        }
    }
    void sweep_scaled() {
        scaled_sweep_at = sweep_map(scaled);
        if (scaled.size() > 4096) {  // many live sizes: start over rather than grow
            for (auto& [k, e] : scaled)
                if (e.tex) SDL_DestroyTexture(e.tex);
            scaled.clear();
            scaled_sweep_at = 64;
        }
    }
};

void Canvas::attach(SDL_Renderer* ren, int w, int h) {
    if (cache_) cache_->destroy_all();
    if (!cache_) cache_ = std::make_shared<TextureCache>();
    ren_ = ren;
    w_ = w;
    h_ = h;
    clip_.reset();
    SDL_RendererInfo info;
    cache_->software =
        ren && SDL_GetRendererInfo(ren, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

size_t Canvas::texture_cache_size() const {
    return cache_ ? cache_->entries.size() + cache_->scaled.size() + cache_->faded.size() +
                        cache_->rle.size()
                  : 0;
}

namespace {
constexpr int64_t kScaledCacheMaxArea = 256 * 256;

// Uploads the pixels with the colour key baked into alpha 0.
void upload(SDL_Texture* tex, const Image& img) {
    SDL_Surface* s = img.surface();
    const auto key = img.colorkey();
    if (!key) {
        SDL_UpdateTexture(tex, nullptr, s->pixels, s->pitch);
        return;
    }
    const uint32_t k = (uint32_t(key->r) << 16) | (uint32_t(key->g) << 8) | key->b;
    std::vector<uint32_t> buf(size_t(s->w) * size_t(s->h));
    for (int y = 0; y < s->h; ++y) {
        const uint32_t* src =
            reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        uint32_t* dst = buf.data() + size_t(y) * size_t(s->w);
        for (int x = 0; x < s->w; ++x) dst[x] = ((src[x] & 0xFFFFFFu) == k) ? 0u : src[x];
    }
    SDL_UpdateTexture(tex, nullptr, buf.data(), s->w * 4);
}
}  // namespace

SDL_Texture* Canvas::texture_for(const Image& img) {
    if (!ren_ || !img || img.width() <= 0 || img.height() <= 0) return nullptr;
    if (!cache_) cache_ = std::make_shared<TextureCache>();
    // Opaque images without a key go into a texture without alpha on the
    // software renderer: an overall opacity then blends on SDL's fast path.
    const Uint32 format = (cache_->software && img.is_opaque() && !img.colorkey())
                              ? SDL_PIXELFORMAT_RGB888
                              : SDL_PIXELFORMAT_ARGB8888;
    auto& entries = cache_->entries;
    auto it = entries.find(img.id());
    if (it != entries.end()) {
        auto& e = it->second;
        const bool same_owner = !e.owner.expired() && e.owner.lock().get() == img.state_.get();
        if (same_owner && e.content_version == img.content_version()) return e.tex;
        if (same_owner && e.w == img.width() && e.h == img.height() && e.format == format) {
            upload(e.tex, img);
            e.content_version = img.content_version();
            return e.tex;
        }
        if (e.tex) SDL_DestroyTexture(e.tex);
        entries.erase(it);
    }
    if (entries.size() >= cache_->sweep_at) cache_->sweep();
    SDL_Texture* tex =
        SDL_CreateTexture(ren_, format, SDL_TEXTUREACCESS_STATIC, img.width(), img.height());
    if (!tex) return nullptr;
    upload(tex, img);
    TextureCache::Entry e;
    e.owner = std::weak_ptr<void>(std::static_pointer_cast<void>(img.state_));
    e.content_version = img.content_version();
    e.tex = tex;
    e.w = img.width();
    e.h = img.height();
    e.format = format;
    entries.emplace(img.id(), e);
    return tex;
}

SDL_Texture* Canvas::scaled_texture_for(const Image& img, int w, int h) {
    auto& m = cache_->scaled;
    const TextureCache::ScaledKey key{img.id(), w, h};
    auto it = m.find(key);
    if (it != m.end()) {
        auto& e = it->second;
        const bool same_owner = !e.owner.expired() && e.owner.lock().get() == img.state_.get();
        if (same_owner && e.content_version == img.content_version()) return e.tex;
        if (same_owner) {  // same image, new pixels: refill the texture it has
            upload(e.tex, img.scaled(w, h));
            e.content_version = img.content_version();
            return e.tex;
        }
        if (e.tex) SDL_DestroyTexture(e.tex);
        m.erase(it);
    }
    if (m.size() >= cache_->scaled_sweep_at) cache_->sweep_scaled();
    Image big = img.scaled(w, h);
    SDL_Texture* tex =
        SDL_CreateTexture(ren_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!tex) return nullptr;
    upload(tex, big);
    TextureCache::Entry e;
    e.owner = std::weak_ptr<void>(std::static_pointer_cast<void>(img.state_));
    e.content_version = img.content_version();
    e.tex = tex;
    e.w = w;
    e.h = h;
    m.emplace(key, e);
    return tex;
}

SDL_Texture* Canvas::faded_texture_for(const Image& img) {
    auto& m = cache_->faded;
    auto it = m.find(img.id());
    if (it != m.end() &&
        (it->second.e.owner.expired() || it->second.e.owner.lock().get() != img.state_.get() ||
         it->second.e.w != img.width() || it->second.e.h != img.height())) {
        if (it->second.e.tex) SDL_DestroyTexture(it->second.e.tex);
        m.erase(it);
        it = m.end();
    }
    if (it == m.end()) {
        if (m.size() >= 8) cache_->sweep();  // a handful of such images at most
        SDL_Texture* tex = SDL_CreateTexture(
            ren_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, img.width(), img.height());
        if (!tex) return nullptr;
        TextureCache::Faded f;
        f.e.owner = std::weak_ptr<void>(std::static_pointer_cast<void>(img.state_));
        f.e.tex = tex;
        f.e.w = img.width();
        f.e.h = img.height();
        f.e.content_version = 0;  // forces the first bake
        it = m.emplace(img.id(), std::move(f)).first;
    }
    auto& f = it->second;
    const bool content_changed = !f.baked || f.e.content_version != img.content_version();
    if (content_changed) {
        SDL_Surface* s = img.surface();
        const auto key = img.colorkey();
        const uint32_t k = key ? ((uint32_t(key->r) << 16) | (uint32_t(key->g) << 8) | key->b) : 0;
        const size_t w = size_t(s->w);
        f.base.resize(w * size_t(s->h));
        f.runs.clear();
        for (int y = 0; y < s->h; ++y) {
            const uint32_t* src =
                reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
            uint32_t* dst = f.base.data() + size_t(y) * w;
            for (size_t x = 0; x < w; ++x) {
                dst[x] = (key && (src[x] & 0xFFFFFFu) == k) ? 0u : src[x];
                if ((dst[x] >> 24) == 0) continue;
                const uint32_t at = uint32_t(size_t(y) * w + x);
                if (x != 0 && !f.runs.empty() && f.runs.back().first + f.runs.back().second == at)
                    ++f.runs.back().second;
                else
                    f.runs.emplace_back(at, 1);
            }
        }
        f.e.content_version = img.content_version();
    }
    if (content_changed || f.alpha != img.alpha()) {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(f.e.tex, nullptr, &pixels, &pitch) != 0) return nullptr;
        uint32_t scale[256];  // alpha * opacity / 255, rounded, as shifted alpha bytes
        for (uint32_t a = 0; a < 256; ++a) scale[a] = ((a * img.alpha() + 127) / 255) << 24;
        const size_t w = size_t(f.e.w);
        auto out = [&](uint32_t at) {
            return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + (at / w) * pitch) +
                   at % w;
        };
        if (content_changed)  // every pixel once, transparent ones included
            for (int y = 0; y < f.e.h; ++y)
                std::memset(static_cast<uint8_t*>(pixels) + y * pitch, 0, w * 4);
        for (const auto& [at, len] : f.runs) {
            // Runs never cross a row. Only the software renderer comes here, whose
            // locked pixels are the texture itself: untouched pixels keep their values.
            const uint32_t* src = f.base.data() + at;
            uint32_t* dst = out(at);
            for (uint32_t i = 0; i < len; ++i) dst[i] = scale[src[i] >> 24] | (src[i] & 0xFFFFFFu);
        }
        SDL_UnlockTexture(f.e.tex);
        f.alpha = img.alpha();
        f.baked = true;
    }
    return f.e.tex;
}

bool Canvas::blit_keyed_direct(const Image& img, const SDL_Rect& dst) {
    // The software renderer draws into the window's surface: with nothing
    // queued and no render target, a blit onto that surface is a draw call.
    SDL_Window* win = SDL_RenderGetWindow(ren_);
    if (!win || SDL_GetRenderTarget(ren_) != nullptr) return false;
    SDL_Surface* screen = SDL_GetWindowSurface(win);
    if (!screen || screen->w != w_ || screen->h != h_) return false;
    auto& m = cache_->rle;
    const TextureCache::ScaledKey key{img.id(), dst.w, dst.h};
    auto it = m.find(key);
    if (it != m.end() &&
        (it->second.owner.expired() || it->second.owner.lock().get() != img.state_.get() ||
         it->second.content_version != img.content_version())) {
        if (it->second.surf) SDL_FreeSurface(it->second.surf);
        m.erase(it);
        it = m.end();
    }
    if (it == m.end()) {
        if (m.size() >= cache_->rle_sweep_at) cache_->sweep_rle();
        const bool same_size = dst.w == img.width() && dst.h == img.height();
        const Image sized = same_size ? img : img.scaled(dst.w, dst.h);
        SDL_Surface* s = SDL_ConvertSurfaceFormat(sized.surface(), screen->format->format, 0);
        if (!s) return false;
        const Color k = *img.colorkey();
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
        SDL_SetColorKey(s, SDL_TRUE, SDL_MapRGB(s->format, k.r, k.g, k.b));
        SDL_SetSurfaceRLE(s, 1);
        TextureCache::Rle r;
        r.owner = std::weak_ptr<void>(std::static_pointer_cast<void>(img.state_));
        r.content_version = img.content_version();
        r.surf = s;
        it = m.emplace(key, r).first;
    }
    SDL_RenderFlush(ren_);  // what was drawn before lands first
    SDL_Rect clip = clip_ ? clip_->sdl() : SDL_Rect{0, 0, w_, h_};
    if (clip.w <= 0 || clip.h <= 0) return true;
    SDL_SetClipRect(screen, &clip);
    SDL_Rect d = dst;
    SDL_BlitSurface(it->second.surf, nullptr, screen, &d);
    SDL_SetClipRect(screen, nullptr);  // the renderer sets its own clip per command
    return true;
}

bool Canvas::draw_large_scaled(const Image& img, SDL_Texture* tex, const SDL_Rect& dst) {
    // Only whole-number zooms: cropping then samples exactly as the full copy would.
    if (dst.w % img.width() != 0 || dst.h % img.height() != 0) return false;
    const int zx = dst.w / img.width(), zy = dst.h / img.height();
    SDL_Rect bounds{0, 0, w_, h_};
    if (clip_) {
        SDL_Rect c = clip_->sdl();
        if (!SDL_IntersectRect(&bounds, &c, &bounds)) return true;
    }
    SDL_Rect vis;
    if (!SDL_IntersectRect(&dst, &bounds, &vis)) return true;  // nothing on screen
    const int sx0 = (vis.x - dst.x) / zx, sy0 = (vis.y - dst.y) / zy;
    const int sx1 = (vis.x + vis.w - dst.x + zx - 1) / zx;
    const int sy1 = (vis.y + vis.h - dst.y + zy - 1) / zy;
    const SDL_Rect src{sx0, sy0, sx1 - sx0, sy1 - sy0};
    const int cw = src.w * zx, ch = src.h * zy;
    const SDL_Rect out{dst.x + sx0 * zx, dst.y + sy0 * zy, cw, ch};
    if (img.is_opaque() && !img.colorkey() && img.alpha() == 255) {
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
        return SDL_RenderCopy(ren_, tex, &src, &out) == 0;
    }
    auto& c = *cache_;
    if (!c.scratch || c.scratch_w < cw || c.scratch_h < ch) {
        if (c.scratch) SDL_DestroyTexture(c.scratch);
        c.scratch_w = std::max(cw, c.scratch_w);
        c.scratch_h = std::max(ch, c.scratch_h);
        c.scratch = SDL_CreateTexture(ren_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      c.scratch_w, c.scratch_h);
        if (!c.scratch) {
            c.scratch_w = c.scratch_h = 0;
            return false;
        }
    }
    // Step one: a plain stretch of the visible part into the scratch target.
    const SDL_Rect sd{0, 0, cw, ch};
    SDL_SetRenderTarget(ren_, c.scratch);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(tex, 255);
    SDL_RenderCopy(ren_, tex, &src, &sd);
    SDL_SetRenderTarget(ren_, nullptr);
    set_clip(clip_);
    // Step two: an unscaled blend, which SDL does on its fast path.
    SDL_SetTextureBlendMode(c.scratch, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(c.scratch, img.alpha());
    return SDL_RenderCopy(ren_, c.scratch, &sd, &out) == 0;
}

bool Canvas::fill_translucent(const Rect& r, Color col) {
    SDL_Rect bounds{0, 0, w_, h_}, want = r.sdl(), vis;
    if (!SDL_IntersectRect(&want, &bounds, &vis)) return true;
    auto& c = *cache_;
    // A texture without alpha and an alpha modulation: SDL's fast blend, and a
    // fade only changes the modulation.
    const uint32_t rgb = (uint32_t(col.r) << 16) | (uint32_t(col.g) << 8) | col.b;
    if (!c.solid || c.solid_w != w_ || c.solid_h != h_) {
        if (c.solid) SDL_DestroyTexture(c.solid);
        c.solid = SDL_CreateTexture(ren_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC, w_, h_);
        c.solid_w = w_;
        c.solid_h = h_;
        c.solid_rgb = 0xFFFFFFFFu;
        if (!c.solid) return false;
    }
    if (c.solid_rgb != rgb) {
        std::vector<uint32_t> px(size_t(w_) * size_t(h_), rgb);
        SDL_UpdateTexture(c.solid, nullptr, px.data(), w_ * 4);
        c.solid_rgb = rgb;
    }
    SDL_SetTextureBlendMode(c.solid, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(c.solid, col.a);
    const SDL_Rect src{0, 0, vis.w, vis.h};
    return SDL_RenderCopy(ren_, c.solid, &src, &vis) == 0;
}

// ---------------------------------------------------------------- drawing

namespace {
void set_draw_color(SDL_Renderer* ren, Color c) {
    SDL_SetRenderDrawBlendMode(ren, c.a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(ren, c.r, c.g, c.b, c.a);
}

// Columns cut off row `i` (0 = top) of a w x h rectangle by corners of radius r:
// a pixel is kept when its centre lies inside the corner's circle.
int corner_inset(int i, int h, int r) {
    if (r <= 0) return 0;
    double yy;
    if (i < r)
        yy = r - i - 0.5;
    else if (i >= h - r)
        yy = i + 0.5 - (h - r);
    else
        return 0;
    const double in = r * r - yy * yy;
    if (in <= 0) return r;
    return std::max(0, int(std::ceil(r - std::sqrt(in) - 0.5)));
}
}  // namespace

void Canvas::draw_spans(const std::vector<SDL_Rect>& spans, Color c) {
    if (!ren_ || spans.empty()) return;
    set_draw_color(ren_, c);
    SDL_RenderFillRects(ren_, spans.data(), int(spans.size()));
}

void Canvas::fill(Color c) {
    if (!ren_) return;
    SDL_SetRenderDrawBlendMode(ren_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(ren_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(ren_);  // ignores the clip rectangle
}

void Canvas::draw_rect(const Rect& r, Color c, int border, int radius) {
    if (!ren_ || r.w <= 0 || r.h <= 0) return;
    radius = std::clamp(radius, 0, std::min(r.w, r.h) / 2);
    border = std::max(0, border);
    const bool filled = border == 0 || border * 2 >= std::min(r.w, r.h);
    std::vector<SDL_Rect> spans;
    if (radius == 0) {
        // SDL blends a filled rectangle pixel by pixel; a texture blends on its fast path.
        if (filled && c.a < 255 && cache_ && cache_->software && int64_t(r.w) * r.h > 4096 &&
            fill_translucent(r, c))
            return;
        if (filled) {
            spans.push_back(r.sdl());
        } else {
            // Four bands that never overlap, so a translucent outline blends once.
            spans.push_back({r.x, r.y, r.w, border});
            spans.push_back({r.x, r.y + r.h - border, r.w, border});
            spans.push_back({r.x, r.y + border, border, r.h - 2 * border});
            spans.push_back({r.x + r.w - border, r.y + border, border, r.h - 2 * border});
        }
        draw_spans(spans, c);
        return;
    }
    const int inner_r = std::max(0, radius - border);
    const int iw = r.w - 2 * border, ih = r.h - 2 * border;
    for (int i = 0; i < r.h; ++i) {
        const int in = corner_inset(i, r.h, radius);
        const int ox0 = r.x + in, ox1 = r.x + r.w - in;
        if (ox1 <= ox0) continue;
        const int ii = i - border;
        if (filled || ii < 0 || ii >= ih) {
            // Straight middle rows merge into one rectangle.
            if (!spans.empty() && spans.back().x == ox0 && spans.back().w == ox1 - ox0 &&
                spans.back().y + spans.back().h == r.y + i)
                spans.back().h += 1;
            else
                spans.push_back({ox0, r.y + i, ox1 - ox0, 1});
            continue;
        }
        const int iin = corner_inset(ii, ih, inner_r);
        const int ix0 = r.x + border + iin, ix1 = r.x + border + iw - iin;
        if (ix1 <= ix0) {
            spans.push_back({ox0, r.y + i, ox1 - ox0, 1});
            continue;
        }
        spans.push_back({ox0, r.y + i, ix0 - ox0, 1});
        spans.push_back({ix1, r.y + i, ox1 - ix1, 1});
    }
    draw_spans(spans, c);
}

void Canvas::draw_circle(int cx, int cy, int radius, Color c, int width) {
    if (!ren_ || radius <= 0) return;
    // A pixel belongs to the disc when its distance to the centre is below r + 0.5.
    const double outer = (radius + 0.5) * (radius + 0.5);
    const int ir = radius - width;
    const bool ring = width > 0 && ir >= 0;
    const double inner = (ir + 0.5) * (ir + 0.5);
    std::vector<SDL_Rect> spans;
    spans.reserve(size_t(radius) * 4 + 2);
    for (int dy = -radius; dy <= radius; ++dy) {
        const double o = outer - double(dy) * dy;
        if (o <= 0) continue;
        const int ow = int(std::ceil(std::sqrt(o))) - 1;  // last dx with dx^2 < o
        if (!ring || double(dy) * dy >= inner) {
            spans.push_back({cx - ow, cy + dy, 2 * ow + 1, 1});
            continue;
        }
        const int iw = int(std::ceil(std::sqrt(inner - double(dy) * dy))) - 1;
        spans.push_back({cx - ow, cy + dy, ow - iw, 1});
        spans.push_back({cx + iw + 1, cy + dy, ow - iw, 1});
    }
    draw_spans(spans, c);
}

void Canvas::draw_line(int x1, int y1, int x2, int y2, Color c, int width) {
    if (!ren_ || width <= 0) return;
    set_draw_color(ren_, c);
    if (width == 1) {
        SDL_RenderDrawLine(ren_, x1, y1, x2, y2);
        return;
    }
    // Thick lines: parallel copies shifted along the minor axis, which cover
    // disjoint pixels (a translucent line blends once).
    const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
    for (int k = 0; k < width; ++k) {
        const int off = k - (width - 1) / 2;
        if (steep)
            SDL_RenderDrawLine(ren_, x1 + off, y1, x2 + off, y2);
        else
            SDL_RenderDrawLine(ren_, x1, y1 + off, x2, y2 + off);
    }
}

bool Canvas::draw_image(const Image& img, const SDL_Rect* dst, double degrees, bool flip_h) {
    if (!ren_) return false;
    if (cache_ && cache_->software && degrees == 0.0 && !flip_h && img.is_opaque() &&
        img.colorkey() && img.alpha() == 255 && int64_t(dst->w) * dst->h <= kScaledCacheMaxArea &&
        blit_keyed_direct(img, *dst))
        return true;
    SDL_Texture* tex = texture_for(img);
    if (!tex) return false;
    const bool plain = img.is_opaque() && !img.colorkey() && img.alpha() == 255;
    const bool scaled = dst->w != img.width() || dst->h != img.height();
    if (cache_->software && scaled) {
        // Small images (zoomed sprites) are scaled once and kept; large ones
        // (a baked map layer) are stretched then blended, cropped to the screen.
        // Plain small copies SDL stretches fast: nothing to cache for them.
        if (int64_t(dst->w) * dst->h <= kScaledCacheMaxArea) {
            if (!plain)
                if (SDL_Texture* st = scaled_texture_for(img, dst->w, dst->h)) tex = st;
        } else if (degrees == 0.0 && !flip_h && draw_large_scaled(img, tex, *dst)) {
            return true;
        }
    }
    uint8_t alpha_mod = img.alpha();
    const bool has_alpha = !img.is_opaque() || img.colorkey();
    if (cache_->software && has_alpha && !scaled && alpha_mod < 255 && degrees == 0.0 && !flip_h &&
        int64_t(dst->w) * dst->h > kScaledCacheMaxArea) {
        if (SDL_Texture* ft = faded_texture_for(img)) {
            tex = ft;
            alpha_mod = 255;
        }
    }
    SDL_SetTextureBlendMode(tex, plain ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(tex, alpha_mod);
    if (degrees == 0.0 && !flip_h) return SDL_RenderCopy(ren_, tex, nullptr, dst) == 0;
    // SDL turns clockwise; our angles are counter-clockwise on screen.
    return SDL_RenderCopyEx(ren_, tex, nullptr, dst, -degrees, nullptr,
                            flip_h ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE) == 0;
}

void Canvas::blit(const Image& img, int x, int y) {
    if (!img) return;
    SDL_Rect dst{x, y, img.width(), img.height()};
    draw_image(img, &dst, 0.0, false);
}

void Canvas::blit_scaled(const Image& img, const Rect& dst) {
    if (!img || dst.w <= 0 || dst.h <= 0) return;
    SDL_Rect d = dst.sdl();
    draw_image(img, &d, 0.0, false);
}

void Canvas::blit_ex(const Image& img, const Rect& dst, double degrees, bool flip_h) {
    if (!img || dst.w <= 0 || dst.h <= 0) return;
    SDL_Rect d = dst.sdl();
    draw_image(img, &d, degrees, flip_h);
}

void Canvas::set_clip(std::optional<Rect> clip) {
    clip_ = clip;
    if (!ren_) return;
    if (!clip) {
        SDL_RenderSetClipRect(ren_, nullptr);
        return;
    }
    SDL_Rect r = clip->sdl();
    // An empty clip hides everything; SDL would read a zero-sized rect as "off".
    if (r.w <= 0 || r.h <= 0) r = SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(ren_, &r);
}

Color Canvas::read_pixel(int x, int y) {
    if (!ren_ || x < 0 || y < 0 || x >= w_ || y >= h_) return Color(0, 0, 0, 0);
    uint32_t p = 0;
    SDL_Rect r{x, y, 1, 1};
    if (SDL_RenderReadPixels(ren_, &r, SDL_PIXELFORMAT_ARGB8888, &p, 4) != 0)
        return Color(0, 0, 0, 0);
    return Color(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255);
}

Image Canvas::read_pixels() {
    if (!ren_ || w_ <= 0 || h_ <= 0) return Image();
    Image out = Image::create(w_, h_, false);
    SDL_Surface* s = out.surface();
    SDL_RenderReadPixels(ren_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch);
    // The screen has no alpha: whatever the driver left there reads as opaque.
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) row[x] |= 0xFF000000u;
    }
    out.mark_changed();
    return out;
}

// ---------------------------------------------------------------- window

Window& Window::instance() {
    static Window w;
    return w;
}

namespace {
bool g_media_ready = false;
bool g_audio_ready = false;

SDL_Renderer* create_renderer(SDL_Window* win) {
    const char* drv = SDL_GetCurrentVideoDriver();
    const bool headless =
        drv && (std::strcmp(drv, "dummy") == 0 || std::strcmp(drv, "offscreen") == 0);
    SDL_Renderer* ren = nullptr;
    if (!headless) ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED);
    if (!ren) ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    return ren;
}
}  // namespace

void Window::open(int w, int h, bool fullscreen, const std::string& caption) {
    if (!g_media_ready && !init_media())
        throw std::runtime_error(std::string("[ERROR] SDL : ") + SDL_GetError());
    caption_ = caption;
    if (win_ && fullscreen == fullscreen_ && (fullscreen || (w == req_w_ && h == req_h_))) {
        SDL_SetWindowTitle(win_, caption_.c_str());
        return;
    }
    // A change of size or mode builds a new window and renderer: the same on
    // every video driver, and the texture cache refills itself on the next draw.
    close();
    int cw = std::max(1, w), ch = std::max(1, h);
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (fullscreen) {
        std::tie(cw, ch) = desktop_size();
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    win_ = SDL_CreateWindow(caption_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, cw,
                            ch, flags);
    if (!win_) throw std::runtime_error(std::string("[ERROR] fenêtre : ") + SDL_GetError());
    SDL_Renderer* ren = create_renderer(win_);
    if (!ren) {
        SDL_DestroyWindow(win_);
        win_ = nullptr;
        throw std::runtime_error(std::string("[ERROR] rendu : ") + SDL_GetError());
    }
    if (!fullscreen) SDL_GetWindowSize(win_, &cw, &ch);
    fullscreen_ = fullscreen;
    req_w_ = w;
    req_h_ = h;
    canvas_.attach(ren, cw, ch);
    if (icon_) set_icon(icon_);
    SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
    SDL_RenderClear(ren);
}

void Window::close() {
    SDL_Renderer* ren = canvas_.ren_;
    canvas_.attach(nullptr, 0, 0);  // textures go before their renderer
    if (ren) SDL_DestroyRenderer(ren);
    if (win_) SDL_DestroyWindow(win_);
    win_ = nullptr;
    canvas_.ren_ = nullptr;
    canvas_.w_ = canvas_.h_ = 0;
}

void Window::set_caption(const std::string& caption) {
    caption_ = caption;
    if (win_) SDL_SetWindowTitle(win_, caption_.c_str());
}

std::string Window::caption() const {
    return caption_;
}

void Window::set_icon(const Image& icon) {
    icon_ = icon;
    if (!win_ || !icon) return;
    // SDL takes a plain surface: bake key and opacity into its alpha.
    Image baked = Image::create(icon.width(), icon.height(), true);
    baked.blit(icon, 0, 0);
    SDL_SetWindowIcon(win_, baked.surface());
}

void Window::present() {
    if (canvas_.ren_) SDL_RenderPresent(canvas_.ren_);
}

std::pair<int, int> Window::desktop_size() {
    static std::optional<std::pair<int, int>> cached;
    if (cached) return *cached;
    if (!g_media_ready) init_media();
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) return {1280, 720};
    cached = std::make_pair(m.w, m.h);
    return *cached;
}

namespace {
// SDL falls back to its invisible "offscreen" driver when no display answers.
bool shows_a_window() {
    const char* d = SDL_GetCurrentVideoDriver();
    return d && std::strcmp(d, "offscreen") != 0 && std::strcmp(d, "dummy") != 0;
}
}  // namespace

bool init_media() {
    if (g_media_ready) return true;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        log_line(std::string("[WARN] Impossible d'initialiser la vidéo : ") + SDL_GetError());
        return false;
    }
    // Unless a driver was asked for, a game without a display would run on with no window at
    // all: give a display that is still starting two seconds, then stop with a clear line.
    if (!SDL_getenv("SDL_VIDEODRIVER")) {
        for (int attempt = 0; attempt < 10 && !shows_a_window(); ++attempt) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_Delay(200);
            SDL_InitSubSystem(SDL_INIT_VIDEO);
        }
        if (!shows_a_window()) {
            log_line("[ERROR] Aucun affichage disponible : lancez le jeu dans une session graphique "
                     "(ou sous Xvfb, voir le README).");
            SDL_Quit();
            return false;
        }
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour: pixel art
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");          // the frame limiter paces us
    g_audio_ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!g_audio_ready)
        log_line(std::string("[WARN] Pas de périphérique audio, le jeu reste muet : ") +
                 SDL_GetError());
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
        log_line(std::string("[WARN] SDL_image sans PNG : ") + IMG_GetError());
    if (!TTF_WasInit() && TTF_Init() != 0)
        log_line(std::string("[WARN] SDL_ttf indisponible : ") + TTF_GetError());
    g_media_ready = true;
    return true;
}

bool audio_available() {
    return g_media_ready && g_audio_ready;
}

void shutdown_media() {
    if (!g_media_ready) return;
    Window::instance().close();
    if (TTF_WasInit()) TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    g_media_ready = g_audio_ready = false;
}

}  // namespace mirelune
