/*
 * Holds pixel images in memory and does loading, transforming and blending on the CPU, one 32-bit
 * pixel at a time. Colour key and opacity sit beside the pixels in State, so the transforms carry
 * them along as settings, while blit applies them to the pixels it draws. An opaque image keeps
 * alpha 255 in its pixels, a rule the writing methods below uphold. Changes end in a new version
 * number, by which a cache can tell that its stored result is stale. Methods called on an empty
 * image return an empty or neutral value, or do nothing.
 */
#include "engine/image.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <vector>

#include "engine/errors.h"
#include "engine/sdl_rect.h"

namespace mirelune {

// Every surface is 32-bit ARGB8888: the format the renderers take without
// conversion, so uploads are one copy.
struct Image::State {
    uint64_t version = 0;
    // Left alone by set_alpha, so a cache keyed on it can keep its pixels while an image fades.
    uint64_t content_version = 0;
    uint8_t alpha = 255;
    std::optional<Color> key;
    // Promises alpha 255 in the stored pixels; a colour key may still hide some of them.
    bool opaque = false;
};

namespace {
constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;

// Versions come from one counter, so an image created at the address of a dead
// one never carries the version a cache remembers for the old one.
std::atomic<uint64_t> g_version{0};
// Counts from 1, which leaves 0 to mean an empty image.
uint64_t next_version() {
    return ++g_version;
}

inline uint32_t pack(Color c) {
    return (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
}
inline Color unpack(uint32_t p) {
    return Color(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24));
}

SDL_Surface* new_surface(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(0, w), std::max(0, h), 32, kFormat);
    if (s) SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    return s;
}

std::shared_ptr<SDL_Surface> own(SDL_Surface* s) {
    return std::shared_ptr<SDL_Surface>(s, [](SDL_Surface* p) { SDL_FreeSurface(p); });
}
}  // namespace

// Takes ownership of `s`: it is freed here when converted, even if the conversion fails, and
// otherwise by the image's shared pointer. The caller must not use or free it afterwards.
Image Image::from_surface(SDL_Surface* s) {
    if (!s) return Image();
    // Must be read before the conversion, because the target format has an alpha channel whatever
    // the source had.
    bool opaque = !SDL_ISPIXELFORMAT_ALPHA(s->format->format) && !SDL_HasColorKey(s);
    if (s->format->format != kFormat) {
        // A key on a paletted source (GIF transparency) becomes alpha 0 here.
        SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, kFormat, 0);
        SDL_FreeSurface(s);
        if (!conv) return Image();
        s = conv;
    }
    // Key and opacity live in State and are applied by our own blits and by
    // the texture cache; the surface itself stays a plain pixel store.
    SDL_SetColorKey(s, SDL_FALSE, 0);
    SDL_SetSurfaceAlphaMod(s, 255);
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    Image img;
    img.surf_ = own(s);
    img.state_ = std::make_shared<State>();
    img.state_->opaque = opaque;
    img.touch();
    return img;
}

Image Image::load(const std::string& path) {
    std::error_code ec;
    // With `ec`, a file system error gives false instead of another exception type, so the caller
    // still gets an AssetError.
    if (!std::filesystem::is_regular_file(path, ec)) throw AssetError(path, "fichier introuvable");
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) throw AssetError(path, std::string("image illisible (") + IMG_GetError() + ")");
    Image img = from_surface(s);
    if (!img) throw AssetError(path, "image illisible");
    return img;
}

// Turns only AssetError into an empty image; other exceptions, such as running out of memory, pass
// through.
Image Image::try_load(const std::string& path) {
    try {
        return load(path);
    } catch (const AssetError&) {
        return Image();
    }
}

Image Image::create(int w, int h, bool alpha) {
    SDL_Surface* s = new_surface(w, h);
    if (!s) return Image();
    Image img;
    img.surf_ = own(s);
    img.state_ = std::make_shared<State>();
    img.state_->opaque = !alpha;
    // Starts fully transparent, or solid black when opaque. A surface with a zero side has no
    // pixels to fill.
    if (s->pixels) SDL_FillRect(s, nullptr, alpha ? 0u : 0xFF000000u);
    img.touch();
    return img;
}

int Image::width() const {
    return surf_ ? surf_->w : 0;
}
int Image::height() const {
    return surf_ ? surf_->h : 0;
}

void Image::touch() {
    if (!state_) return;
    state_->version = state_->content_version = next_version();
}

uint64_t Image::version() const {
    return state_ ? state_->version : 0;
}
uint64_t Image::content_version() const {
    return state_ ? state_->content_version : 0;
}
bool Image::is_opaque() const {
    return state_ && state_->opaque;
}

namespace {
// A blank image of the same kind (key, opacity, alpha channel) as `src`.
Image like(const Image& src, int w, int h) {
    Image out = Image::create(w, h, !src.is_opaque());
    out.set_colorkey(src.colorkey());
    out.set_alpha(src.alpha());
    return out;
}
}  // namespace

Image Image::copy() const {
    if (!surf_) return Image();
    Image out = like(*this, width(), height());
    for (int y = 0; y < height(); ++y)
        std::memcpy(pixel_row(out.surface(), y), pixel_row(surf_.get(), y), size_t(width()) * 4);
    out.touch();
    return out;
}

// Copies the part of `r` inside the image, so later drawing on the result does not touch the
// source. The result shrinks with the clipping: x = -3 and w = 5 on a 10-pixel-wide image give
// columns 0 to 1, 2 wide.
Image Image::subsurface(const Rect& r) const {
    if (!surf_) return Image();
    const int x0 = std::clamp(r.x, 0, width()), y0 = std::clamp(r.y, 0, height());
    const int x1 = std::clamp(r.x + std::max(0, r.w), 0, width());
    const int y1 = std::clamp(r.y + std::max(0, r.h), 0, height());
    Image out = like(*this, x1 - x0, y1 - y0);
    for (int y = y0; y < y1; ++y)
        std::memcpy(pixel_row(out.surface(), y - y0), pixel_row(surf_.get(), y) + x0,
                    size_t(x1 - x0) * 4);
    out.touch();
    return out;
}

// Nearest-neighbour scaling: no colours are mixed, so key-coloured pixels still match the key
// exactly.
Image Image::scaled(int w, int h) const {
    if (!surf_) return Image();
    w = std::max(0, w);
    h = std::max(0, h);
    Image out = like(*this, w, h);
    const int sw = width(), sh = height();
    if (sw == 0 || sh == 0) return out;
    // Source column of every destination column, computed once.
    std::vector<int> cols(static_cast<size_t>(w));
    // Widening 4 columns to 6 reads columns 0, 0, 1, 2, 2, 3. The 64-bit product cannot overflow,
    // and a zero `w` never reaches the division.
    for (int x = 0; x < w; ++x) cols[size_t(x)] = int(int64_t(x) * sw / w);
    for (int y = 0; y < h; ++y) {
        const uint32_t* src = pixel_row(surf_.get(), int(int64_t(y) * sh / h));
        uint32_t* dst = pixel_row(out.surface(), y);
        for (int x = 0; x < w; ++x) dst[x] = src[cols[size_t(x)]];
    }
    out.touch();
    return out;
}

Image Image::flipped(bool horizontal, bool vertical) const {
    if (!surf_) return Image();
    const int w = width(), h = height();
    Image out = like(*this, w, h);
    for (int y = 0; y < h; ++y) {
        const uint32_t* src = pixel_row(surf_.get(), vertical ? h - 1 - y : y);
        uint32_t* dst = pixel_row(out.surface(), y);
        if (horizontal)
            for (int x = 0; x < w; ++x) dst[x] = src[w - 1 - x];
        else
            std::memcpy(dst, src, size_t(w) * 4);
    }
    out.touch();
    return out;
}

// Turns counter-clockwise into a new image just large enough for the turned box, by finding the
// source pixel under each destination pixel; going that way round leaves no holes.
Image Image::rotated(double degrees) const {
    if (!surf_) return Image();
    double d = std::fmod(degrees, 360.0);
    if (d < 0) d += 360.0;
    double c = std::cos(d * std::numbers::pi / 180.0), s = std::sin(d * std::numbers::pi / 180.0);
    // Quarter turns are exact: no rounding noise in the box or the sampling.
    if (d == 0.0 || d == 90.0 || d == 180.0 || d == 270.0) {
        c = std::round(c);
        s = std::round(s);
    }
    const int w = width(), h = height();
    // The small subtraction stops rounding noise from adding an empty row or column. A 4 x 2 image
    // turned by 90 degrees becomes 2 x 4.
    const int nw = int(std::ceil(w * std::fabs(c) + h * std::fabs(s) - 1e-7));
    const int nh = int(std::ceil(w * std::fabs(s) + h * std::fabs(c) - 1e-7));
    // Needs an alpha channel even for an opaque source, as the uncovered corners stay transparent.
    Image out = Image::create(nw, nh, true);
    out.set_colorkey(colorkey());
    out.set_alpha(alpha());
    const double cx = w / 2.0, cy = h / 2.0, ncx = nw / 2.0, ncy = nh / 2.0;
    for (int y = 0; y < nh; ++y) {
        uint32_t* dst = pixel_row(out.surface(), y);
        const double dy = y + 0.5 - ncy;
        for (int x = 0; x < nw; ++x) {
            // Measured from pixel centres. In the 4 x 2 quarter turn, destination (0, 0) has dx =
            // -0.5 and dy = -1.5, giving sx = 3.5 and sy = 0.5: the source's top-right pixel.
            const double dx = x + 0.5 - ncx;
            // Inverse of a counter-clockwise turn on a y-down screen.
            const double sx = dx * c - dy * s + cx;
            const double sy = dx * s + dy * c + cy;
            if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
            dst[x] = pixel_row(surf_.get(), int(sy))[int(sx)];
        }
    }
    out.touch();
    return out;
}

// Flattens onto black: key-coloured pixels turn black, opacity is baked in, and the result has
// neither key nor reduced opacity.
Image Image::opaque() const {
    if (!surf_) return Image();
    Image out = Image::create(width(), height(), false);
    out.blit(*this, 0, 0);
    return out;
}

void Image::set_colorkey(std::optional<Color> key) {
    if (!state_) return;
    if (key) key->a = 255;
    state_->key = key;
    touch();
}

std::optional<Color> Image::colorkey() const {
    return state_ ? state_->key : std::nullopt;
}

void Image::set_alpha(uint8_t a) {
    if (!state_) return;
    state_->alpha = a;
    // Only `version` moves, as the pixels and the key are unchanged.
    state_->version = next_version();
}

uint8_t Image::alpha() const {
    return state_ ? state_->alpha : 255;
}

void Image::fill(Color c) {
    fill_rect(get_rect(), c);
}

// Overwrites pixels, alpha included, without blending.
void Image::fill_rect(const Rect& r, Color c) {
    if (!surf_ || !surf_->pixels) return;
    if (state_->opaque) c.a = 255;
    SDL_Rect sr = to_sdl(r);
    if (sr.w <= 0 || sr.h <= 0) return;
    SDL_FillRect(surf_.get(), &sr, pack(c));
    touch();
}

// Draws `src` with its key and opacity, clipped to this image; the destination's own key and
// opacity play no part.
void Image::blit(const Image& src, int x, int y) {
    if (!surf_ || !src.surf_ || !surf_->pixels || !src.surf_->pixels) return;
    // Bounds are in source coordinates: x = -3 skips the first three source columns.
    const int sx0 = std::max(0, -x), sy0 = std::max(0, -y);
    const int sx1 = std::min(src.width(), width() - x), sy1 = std::min(src.height(), height() - y);
    if (sx0 >= sx1 || sy0 >= sy1) return;
    const std::optional<Color>& src_key = src.state_->key;
    const bool keyed = src_key.has_value();
    const uint32_t key = src_key ? (pack(*src_key) & 0xFFFFFFu) : 0;
    const uint32_t mod = src.state_->alpha;
    const bool dst_opaque = state_->opaque;
    // Self-blit (same surface) would read what it writes: go through a copy.
    const Image& from = (src.surf_ == surf_) ? src.copy() : src;
    for (int sy = sy0; sy < sy1; ++sy) {
        const uint32_t* s = pixel_row(from.surf_.get(), sy);
        uint32_t* d = pixel_row(surf_.get(), sy + y) + x;
        for (int sx = sx0; sx < sx1; ++sx) {
            const uint32_t p = s[sx];
            // Compares colour only, so a pixel of the key's colour is skipped whatever its alpha.
            if (keyed && (p & 0xFFFFFFu) == key) continue;
            // Pixel alpha times image opacity, rounded: 128 with 128 gives 64.
            const uint32_t a = ((p >> 24) * mod + 127) / 255;
            if (a == 0) continue;
            if (a == 255) {
                d[sx] = p | 0xFF000000u;
                continue;
            }
            // Source over destination, weighting the destination by its own alpha
            // so that drawing onto a transparent image does not darken edges.
            const uint32_t q = d[sx];
            const uint32_t da = dst_opaque ? 255 : (q >> 24);
            // Over an opaque pixel, a = 128 gives a weight of 127 and oa = 255, so the result
            // stays opaque. Over a transparent one the weight is 0 and the source colour comes
            // through unchanged.
            const uint32_t dw = da * (255 - a) / 255;  // destination weight
            const uint32_t oa = a + dw;
            auto ch = [&](int shift) {
                const uint32_t sc = (p >> shift) & 255, dc = (q >> shift) & 255;
                // `oa` is at least 1, since a = 0 was skipped above, and the weighted mean stays
                // within 255, so no channel spills into the next.
                return ((sc * a + dc * dw + oa / 2) / oa) << shift;
            };
            d[sx] = (oa << 24) | ch(16) | ch(8) | ch(0);
        }
    }
    touch();
}

// Gives the stored pixel, ignoring key and opacity; outside the image it is transparent black.
Color Image::get_at(int x, int y) const {
    if (!surf_ || x < 0 || y < 0 || x >= width() || y >= height()) return Color(0, 0, 0, 0);
    return unpack(pixel_row(surf_.get(), y)[x]);
}

void Image::set_at(int x, int y, Color c) {
    if (!surf_ || x < 0 || y < 0 || x >= width() || y >= height()) return;
    if (state_->opaque) c.a = 255;
    pixel_row(surf_.get(), y)[x] = pack(c);
    // Each call makes a new version, so even one changed pixel makes cached copies stale.
    touch();
}

}  // namespace mirelune
