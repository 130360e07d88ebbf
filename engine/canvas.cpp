// The canvas's drawing primitives: fills, rectangles, circles, lines, images, reading pixels.
#include <algorithm>
#include <cmath>

#include "engine/sdl_rect.h"
#include "engine/texture_cache.h"

namespace mirelune {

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
            spans.push_back(to_sdl(r));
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
        // A fading keyed image (the damage flash): blended run by run at its alpha.
        if (img.is_opaque() && img.colorkey() && blit_keyed_direct(img, *dst, alpha_mod))
            return true;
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
    SDL_Rect d = to_sdl(dst);
    draw_image(img, &d, 0.0, false);
}

void Canvas::blit_ex(const Image& img, const Rect& dst, double degrees, bool flip_h) {
    if (!img || dst.w <= 0 || dst.h <= 0) return;
    SDL_Rect d = to_sdl(dst);
    draw_image(img, &d, degrees, flip_h);
}

void Canvas::set_clip(std::optional<Rect> clip) {
    clip_ = clip;
    if (!ren_) return;
    if (!clip) {
        SDL_RenderSetClipRect(ren_, nullptr);
        return;
    }
    SDL_Rect r = to_sdl(*clip);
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
        uint32_t* row = pixel_row(s, y);
        for (int x = 0; x < s->w; ++x) row[x] |= 0xFF000000u;
    }
    out.mark_changed();
    return out;
}

}  // namespace mirelune
