// The canvas's textures: uploads, the cache of textures per image, scaled and faded copies.
#include "engine/texture_cache.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/sdl_rect.h"

namespace mirelune {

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

void Canvas::drop_dead_textures() {
    if (!cache_) return;
    cache_->sweep();
    cache_->sweep_scaled();
    cache_->sweep_rle();
    cache_->axes.clear();  // made again from SDL when next needed
}

namespace {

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
        const uint32_t* src = pixel_row(s, y);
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
    if (entries.size() >= cache_->sweep_at || cache_->made_bytes >= TextureCache::SWEEP_BYTES)
        cache_->sweep();
    SDL_Texture* tex =
        SDL_CreateTexture(ren_, format, SDL_TEXTUREACCESS_STATIC, img.width(), img.height());
    if (!tex) return nullptr;
    cache_->made_bytes += size_t(img.width()) * size_t(img.height()) * 4;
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
            const uint32_t* src = pixel_row(s, y);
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

namespace {

// SDL's blend of a colour-keyed pixel at one alpha onto a screen of 8-bit red, green and blue
// (its run-length blit's own arithmetic, so the picture is the same): red and blue side by
// side in one product, green in another. T: one pixel, or a vector of them (the same
// arithmetic lane by lane, wrapping alike).
template <class T>
T blend_888_pixel(T sp, T dp, uint32_t alpha) {
    const T s1 = sp & 0xff00ffu, d1 = dp & 0xff00ffu;
    const T rb = (d1 + ((s1 - d1) * alpha >> 8)) & 0xff00ffu;
    const T s2 = sp & 0xff00u, d2 = dp & 0xff00u;
    const T g = (d2 + ((s2 - d2) * alpha >> 8)) & 0xff00u;
    return rb | g;
}

void blend_888(uint32_t* d, const uint32_t* s, int n, uint32_t alpha) {
    int i = 0;
#if defined(__GNUC__)
    // Four pixels at a time: the damage flash blends a quarter of the screen a frame.
    using Pixels4 [[gnu::vector_size(16)]] = uint32_t;
    for (; i + 4 <= n; i += 4) {
        Pixels4 sp, dp;
        std::memcpy(&sp, s + i, sizeof sp);
        std::memcpy(&dp, d + i, sizeof dp);
        const Pixels4 out = blend_888_pixel(sp, dp, alpha);
        std::memcpy(d + i, &out, sizeof out);
    }
#endif
    for (; i < n; ++i) d[i] = blend_888_pixel(s[i], d[i], alpha);
}

}  // namespace

bool Canvas::TextureCache::blend_runs(Rle& r, SDL_Surface* screen, const SDL_Rect& dst,
                                      const SDL_Rect& clip_in, uint8_t alpha) {
    const SDL_PixelFormat* f = screen->format;
    if (f->BytesPerPixel != 4 || (f->Rmask | f->Gmask | f->Bmask) != 0xffffffu ||
        SDL_MUSTLOCK(screen))
        return false;
    if (!r.has_runs) {
        SDL_Surface* s = r.surf;
        Uint32 key = 0;
        if (SDL_GetColorKey(s, &key) != 0 || SDL_LockSurface(s) != 0) return false;
        // Shown pixels: those whose colour (alpha aside) is not the key, as SDL's encoding has it.
        const uint32_t mask = ~s->format->Amask;
        key &= mask;
        for (int y = 0; y < s->h; ++y) {
            const uint32_t* row = pixel_row(s, y);
            for (int x = 0; x < s->w;) {
                if ((row[x] & mask) == key) {
                    ++x;
                    continue;
                }
                const int x0 = x;
                while (x < s->w && (row[x] & mask) != key) ++x;
                r.runs.push_back({y, x0, x - x0, r.px.size()});
                r.px.insert(r.px.end(), row + x0, row + x);
            }
        }
        SDL_UnlockSurface(s);
        r.has_runs = true;
    }
    SDL_Rect clip;
    const SDL_Rect bounds{0, 0, screen->w, screen->h};
    if (!SDL_IntersectRect(&clip_in, &bounds, &clip)) return true;
    const int cx1 = clip.x + clip.w, cy1 = clip.y + clip.h;
    for (const auto& run : r.runs) {
        const int y = dst.y + run.y;
        if (y < clip.y || y >= cy1) continue;
        const int x0 = std::max(dst.x + run.x, clip.x);
        const int x1 = std::min(dst.x + run.x + run.len, cx1);
        if (x0 >= x1) continue;
        uint32_t* d = pixel_row(screen, y) + x0;
        blend_888(d, r.px.data() + run.at + (x0 - dst.x - run.x), x1 - x0, alpha);
    }
    return true;
}

bool Canvas::blit_keyed_direct(const Image& img, const SDL_Rect& dst, uint8_t alpha) {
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
        // NOLINTNEXTLINE(bugprone-unchecked-optional-access): draw_image checks colorkey()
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
    SDL_Rect clip = clip_ ? to_sdl(*clip_) : SDL_Rect{0, 0, w_, h_};
    if (clip.w <= 0 || clip.h <= 0) return true;
    if (alpha < 255 && dst.w == img.width() && dst.h == img.height() &&
        TextureCache::blend_runs(it->second, screen, dst, clip, alpha))
        return true;
    SDL_SetClipRect(screen, &clip);
    SDL_Rect d = dst;
    // The key's runs are skipped and the rest blended at one alpha: no per-pixel alpha to
    // make again when a fade changes it.
    SDL_SetSurfaceAlphaMod(it->second.surf, alpha);
    SDL_SetSurfaceBlendMode(it->second.surf,
                            alpha < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_BlitSurface(it->second.surf, nullptr, screen, &d);
    SDL_SetClipRect(screen, nullptr);  // the renderer sets its own clip per command
    return true;
}

namespace {

// One axis of SDL's scaled copy of a texture onto the window, asked of SDL itself: a line of
// source pixels numbered by their place, scaled the way the software renderer scales a texture
// there (straight into the screen, or through a surface of the copy's size when it reaches past
// the screen's edges, then clipped). Where each number lands gives the source place of every
// screen place, with SDL's own rounding (at clipped edges too). Empty when SDL refuses.
std::vector<int32_t> probe_axis(bool vertical, int src_size, int src_pos, int src_len, int dst_pos,
                                int dst_len, int clip_pos, int clip_len, bool direct,
                                int screen_size, Uint32 src_format, Uint32 screen_format) {
    constexpr uint32_t NONE = 0xFFFFFFu;
    std::vector<int32_t> out;
    if (src_size >= int(NONE) || dst_len <= 0 || src_len <= 0) return out;
    const auto line = [vertical](int n, Uint32 format) {
        return vertical ? SDL_CreateRGBSurfaceWithFormat(0, 1, n, 32, format)
                        : SDL_CreateRGBSurfaceWithFormat(0, n, 1, 32, format);
    };
    const auto rect = [vertical](int pos, int len) {
        return vertical ? SDL_Rect{0, pos, 1, len} : SDL_Rect{pos, 0, len, 1};
    };
    const auto at = [vertical](SDL_Surface* s, int i) {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) +
                                           (vertical ? i * s->pitch : i * 4));
    };
    SDL_Surface* from = line(src_size, src_format);
    SDL_Surface* to = line(direct ? screen_size : dst_len, direct ? screen_format : src_format);
    if (from && to) {
        for (int i = 0; i < src_size; ++i) *at(from, i) = 0xFF000000u | uint32_t(i);
        SDL_FillRect(to, nullptr, 0xFFFFFFFFu);
        SDL_SetSurfaceBlendMode(from, SDL_BLENDMODE_NONE);
        SDL_Rect sr = rect(src_pos, src_len);
        SDL_Rect dr = direct ? rect(dst_pos, dst_len) : rect(0, dst_len);
        if (direct) {
            SDL_Rect clip = rect(clip_pos, clip_len);
            SDL_SetClipRect(to, &clip);
        }
        if (SDL_BlitScaled(from, &sr, to, &dr) == 0) {
            out.assign(size_t(screen_size), -1);
            for (int i = 0; i < screen_size; ++i) {
                // Through the copy's own surface: screen place i shows its place i - dst_pos.
                const int j = direct ? i : i - dst_pos;
                if (!direct && (j < 0 || j >= dst_len || i < clip_pos || i >= clip_pos + clip_len))
                    continue;
                const uint32_t v = *at(to, j) & NONE;
                if (v != NONE) out[size_t(i)] = int32_t(v);
            }
        }
    }
    if (from) SDL_FreeSurface(from);
    if (to) SDL_FreeSurface(to);
    return out;
}

// A row of a whole-number zoom: the first source pixel `lead` times (the row may start
// inside a run), then every next one `Z` times.
template <int Z>
void stretch_row(uint32_t* d, const uint32_t* s, int n, int lead) {
    int x = 0;
    for (; x < lead && x < n; ++x) d[x] = s[0];
    ++s;
#if defined(__SSE2__)
    // Four source pixels at a time, spread by shuffles: the loop waits on memory, not on work.
    if constexpr (Z == 2) {
        for (; x + 8 <= n; x += 8, s += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_unpacklo_epi32(v, v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x + 4), _mm_unpackhi_epi32(v, v));
        }
    } else if constexpr (Z == 3) {
        for (; x + 12 <= n; x += 12, s += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                             _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x + 4),
                             _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x + 8),
                             _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2)));
        }
    }
#endif
    for (; x + Z <= n; x += Z, ++s)
        for (int k = 0; k < Z; ++k) d[x + k] = *s;
    for (; x < n; ++x) d[x] = *s;
}

// Whether the source places of columns x0..x1 are runs of one length z after a first run of
// `lead` (at most z): what a whole-number zoom gives.
bool uniform_runs(const std::vector<int32_t>& xs, int x0, int x1, int& z, int& lead) {
    const int32_t first = xs[size_t(x0)];
    int x = x0;
    while (x < x1 && xs[size_t(x)] == first) ++x;
    lead = x - x0;
    int y = x;
    while (y < x1 && xs[size_t(y)] == first + 1) ++y;
    z = y > x ? y - x : lead;
    if (z <= 0 || lead > z) return false;
    for (int i = x; i < x1; ++i)
        if (xs[size_t(i)] != first + 1 + (i - x) / z) return false;
    return true;
}

// SDL's scaled blend of a straight-alpha pixel onto a screen pixel without alpha (its scaled
// blit's own arithmetic, so the picture is the same).
inline uint32_t blend_scaled_pixel(uint32_t sp, uint32_t dp) {
    const uint32_t sa = sp >> 24;
    if (sa == 0) return dp;
    uint32_t sr = (sp >> 16) & 0xFF, sg = (sp >> 8) & 0xFF, sb = sp & 0xFF;
    if (sa < 255) {
        sr = sr * sa / 255;
        sg = sg * sa / 255;
        sb = sb * sa / 255;
    }
    const uint32_t k = 255 - sa;
    const uint32_t dr = sr + k * ((dp >> 16) & 0xFF) / 255;
    const uint32_t dg = sg + k * ((dp >> 8) & 0xFF) / 255;
    const uint32_t db = sb + k * (dp & 0xFF) / 255;
    return (dr << 16) | (dg << 8) | db;
}

}  // namespace

bool Canvas::copy_scaled_opaque(const Image& img, const SDL_Rect& src, const SDL_Rect& dst) {
    return scaled_direct(img, src, dst, false);
}

bool Canvas::blend_scaled(const Image& img, const SDL_Rect& src, const SDL_Rect& dst) {
    return scaled_direct(img, src, dst, true);
}

bool Canvas::scaled_direct(const Image& img, const SDL_Rect& src, const SDL_Rect& dst, bool blend) {
    // The texture drawn at full opacity, as the map draws its chunks.
    if (!ren_ || !cache_ || !cache_->software || !img || img.colorkey() || img.alpha() != 255)
        return false;
    // Blending: straight alpha onto a screen without it, the only case whose arithmetic this
    // knows.
    if (blend && img.is_opaque()) return false;
    SDL_Surface* s = img.surface();
    if (!s || s->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(s)) return false;
    if (src.x < 0 || src.y < 0 || src.w <= 0 || src.h <= 0 || src.x + src.w > s->w ||
        src.y + src.h > s->h || dst.w <= 0 || dst.h <= 0)
        return false;
    SDL_Window* win = SDL_RenderGetWindow(ren_);
    if (!win || SDL_GetRenderTarget(ren_) != nullptr) return false;
    SDL_Surface* screen = SDL_GetWindowSurface(win);
    if (!screen || screen->w != w_ || screen->h != h_ || SDL_MUSTLOCK(screen)) return false;
    const Uint32 sf = screen->format->format;
    if (sf != SDL_PIXELFORMAT_RGB888 && (blend || sf != SDL_PIXELFORMAT_ARGB8888)) return false;
    SDL_Rect clip{0, 0, screen->w, screen->h};
    if (SDL_RenderIsClipEnabled(ren_)) {
        SDL_Rect c;
        SDL_RenderGetClipRect(ren_, &c);
        if (!SDL_IntersectRect(&clip, &c, &clip)) return true;  // nothing shows
    }
    // The format texture_for gives the image's texture: SDL samples differently when it is
    // the screen's own.
    const Uint32 tf = img.is_opaque() ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
    // The renderer scales through a surface of the copy's size when the copy reaches past the
    // screen.
    const bool direct =
        dst.x >= 0 && dst.y >= 0 && dst.x + dst.w <= screen->w && dst.y + dst.h <= screen->h;
    // Through that surface SDL blends with other arithmetic: left to SDL.
    if (blend && !direct) return false;
    auto& axes = cache_->axes;
    if (axes.size() > 512) axes.clear();  // the view moved on: old placements are not met again
    const auto axis = [&](const TextureCache::AxisKey& k, bool vertical,
                          int size) -> const std::vector<int32_t>& {
        auto it = axes.find(k);
        if (it == axes.end())
            it = axes.emplace(k,
                              probe_axis(vertical, k.src_size, k.src_pos, k.src_len, k.dst_pos,
                                         k.dst_len, k.clip_pos, k.clip_len, k.direct, size, tf, sf))
                     .first;
        return it->second;
    };
    const std::vector<int32_t>& xs = axis(
        {s->w, src.x, src.w, dst.x, dst.w, clip.x, clip.w, screen->w, direct}, false, screen->w);
    const std::vector<int32_t>& ys = axis(
        {s->h, src.y, src.h, dst.y, dst.h, clip.y, clip.h, screen->h, direct}, true, screen->h);
    if (xs.empty() || ys.empty()) return false;
    int x0 = 0;
    while (x0 < screen->w && xs[size_t(x0)] < 0) ++x0;
    int x1 = x0;
    while (x1 < screen->w && xs[size_t(x1)] >= 0) ++x1;
    if (x0 == x1) return true;
    int z = 0, lead = 0;
    if (!uniform_runs(xs, x0, x1, z, lead) || z > 4) z = 0;
    SDL_RenderFlush(ren_);  // what was drawn before lands first
    if (blend) {
        for (int y = 0; y < screen->h; ++y) {
            const int sy = ys[size_t(y)];
            if (sy < 0) continue;
            uint32_t* d = pixel_row(screen, y);
            const uint32_t* from = pixel_row(s, sy);
            for (int x = x0; x < x1; ++x) d[x] = blend_scaled_pixel(from[xs[size_t(x)]], d[x]);
        }
        return true;
    }
    int prev_y = -1;
    for (int y = 0; y < screen->h; ++y) {
        const int sy = ys[size_t(y)];
        if (sy < 0) continue;
        uint32_t* d = pixel_row(screen, y);
        if (prev_y >= 0 && ys[size_t(prev_y)] == sy) {
            // A row the zoom repeats: the one above again.
            std::memcpy(d + x0, pixel_row(screen, prev_y) + x0, size_t(x1 - x0) * 4);
        } else {
            const uint32_t* from = pixel_row(s, sy) + xs[size_t(x0)];
            const int n = x1 - x0;
            switch (z) {
                case 1:
                    std::memcpy(d + x0, from, size_t(n) * 4);
                    break;
                case 2:
                    stretch_row<2>(d + x0, from, n, lead);
                    break;
                case 3:
                    stretch_row<3>(d + x0, from, n, lead);
                    break;
                case 4:
                    stretch_row<4>(d + x0, from, n, lead);
                    break;
                default:
                    from -= xs[size_t(x0)];
                    for (int x = x0; x < x1; ++x) d[x] = from[xs[size_t(x)]];
            }
        }
        prev_y = y;
    }
    return true;
}

bool Canvas::draw_large_scaled(const Image& img, SDL_Texture* tex, const SDL_Rect& dst) {
    // Only whole-number zooms: cropping then samples exactly as the full copy would.
    if (dst.w % img.width() != 0 || dst.h % img.height() != 0) return false;
    const int zx = dst.w / img.width(), zy = dst.h / img.height();
    SDL_Rect bounds{0, 0, w_, h_};
    if (clip_) {
        SDL_Rect c = to_sdl(*clip_);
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

namespace {

// One colour at one opacity over a row of 8-bit red, green and blue pixels, each channel
// (d * (256 - a) + c * a + 128) >> 8 with a on a 0..256 scale: two pixels' channels side by
// side in 16-bit lanes, so a band of the screen costs a few instructions per four pixels.
#if defined(__GNUC__) && defined(__x86_64__)
// The same eight pixels at a time where the processor has the wider lanes.
[[gnu::target("avx2")]] int blend_colour_888_avx2(uint32_t* d, int n, uint16_t inv,
                                                  const uint16_t* add) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i mul = _mm256_set1_epi16(int16_t(inv));
    const auto a = [add](int k) { return int16_t(add[k]); };
    const __m256i plus = _mm256_setr_epi16(a(0), a(1), a(2), 0, a(0), a(1), a(2), 0, a(0), a(1),
                                           a(2), 0, a(0), a(1), a(2), 0);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        __m256i lo = _mm256_unpacklo_epi8(v, zero), hi = _mm256_unpackhi_epi8(v, zero);
        lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(lo, mul), plus), 8);
        hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(hi, mul), plus), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

[[gnu::target("avx512bw")]] int blend_colour_888_avx512(uint32_t* d, int n, uint16_t inv,
                                                        const uint16_t* add) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i mul = _mm512_set1_epi16(int16_t(inv));
    const __m512i plus = _mm512_set1_epi64(
        int64_t(uint64_t(add[0]) | uint64_t(add[1]) << 16u | uint64_t(add[2]) << 32u));
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512i v = _mm512_loadu_si512(d + i);
        __m512i lo = _mm512_unpacklo_epi8(v, zero), hi = _mm512_unpackhi_epi8(v, zero);
        lo = _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(lo, mul), plus), 8);
        hi = _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(hi, mul), plus), 8);
        _mm512_storeu_si512(d + i, _mm512_packus_epi16(lo, hi));
    }
    return i;
}
#endif

void blend_colour_888(uint32_t* d, int n, Color col) {
    const uint32_t a = col.a + (col.a >> 7u), inv = 256 - a;
    const uint16_t add[4] = {uint16_t(col.b * a + 128), uint16_t(col.g * a + 128),
                             uint16_t(col.r * a + 128), 0};
    int i = 0;
#if defined(__GNUC__) && defined(__x86_64__)
    static const int lanes = __builtin_cpu_supports("avx512bw") ? 16
                             : __builtin_cpu_supports("avx2")   ? 8
                                                                : 4;
    if (lanes == 16) i = blend_colour_888_avx512(d, n, uint16_t(inv), add);
    if (lanes == 8) i = blend_colour_888_avx2(d, n, uint16_t(inv), add);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i mul = _mm_set1_epi16(int16_t(inv));
    const __m128i plus = _mm_setr_epi16(int16_t(add[0]), int16_t(add[1]), int16_t(add[2]), 0,
                                        int16_t(add[0]), int16_t(add[1]), int16_t(add[2]), 0);
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lo, mul), plus), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(hi, mul), plus), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        uint32_t out = 0;
        for (uint32_t ch = 0; ch < 3; ++ch) {
            const uint32_t v = (d[i] >> (8 * ch)) & 0xffu;
            out |= ((v * inv + add[ch]) >> 8u) << (8 * ch);
        }
        d[i] = out;
    }
}

}  // namespace

bool Canvas::blend_colour_direct(const SDL_Rect& vis, Color col) {
    // As blit_keyed_direct: the software renderer's target is the window's surface.
    SDL_Window* win = SDL_RenderGetWindow(ren_);
    if (!win || SDL_GetRenderTarget(ren_) != nullptr) return false;
    SDL_Surface* screen = SDL_GetWindowSurface(win);
    if (!screen || screen->w != w_ || screen->h != h_ || SDL_MUSTLOCK(screen)) return false;
    const SDL_PixelFormat* f = screen->format;
    if (f->BytesPerPixel != 4 || f->Rmask != 0xff0000u || f->Gmask != 0xff00u || f->Bmask != 0xffu)
        return false;
    SDL_Rect clip = clip_ ? to_sdl(*clip_) : SDL_Rect{0, 0, w_, h_}, area;
    SDL_RenderFlush(ren_);  // what was drawn before lands first
    if (!SDL_IntersectRect(&vis, &clip, &area)) return true;
    for (int y = area.y; y < area.y + area.h; ++y)
        blend_colour_888(pixel_row(screen, y) + area.x, area.w, col);
    return true;
}

bool Canvas::fill_translucent(const Rect& r, Color col) {
    SDL_Rect bounds{0, 0, w_, h_}, want = to_sdl(r), vis;
    if (!SDL_IntersectRect(&want, &bounds, &vis)) return true;
    if (blend_colour_direct(vis, col)) return true;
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

}  // namespace mirelune
