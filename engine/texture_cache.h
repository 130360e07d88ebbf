#pragma once
// The canvas's texture cache, shared by the texture uploads (texture_cache.cpp) and the drawing
// (canvas.cpp). Private to engine/: nothing outside includes it.
#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/window.h"

namespace mirelune {

// Images up to this area drawn scaled get a pre-scaled copy (software renderer).
inline constexpr int64_t kScaledCacheMaxArea = 256 * 256;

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
        // The shown runs of each row and their pixels in the screen's format, made when first
        // drawn at an alpha below 255: SDL would encode the whole surface again each time the
        // alpha changes (a fade changes it every frame).
        struct Run {
            int y, x, len;
            size_t at;  // into px
        };
        std::vector<Run> runs;
        std::vector<uint32_t> px;
        bool has_runs = false;
    };
    std::unordered_map<ScaledKey, Rle, ScaledHash> rle;
    // Blends an unscaled keyed image's runs at `alpha` onto the screen, clipped; false when the
    // screen's format is not one it knows (SDL's blit then does it).
    static bool blend_runs(Rle& r, SDL_Surface* screen, const SDL_Rect& dst, const SDL_Rect& clip,
                           uint8_t alpha);
    size_t rle_sweep_at = 64;
    // Which source column (or row) each screen column (or row) of a scaled copy takes, as SDL's
    // scaled blit picks them, per placement along one axis (-1: not drawn).
    struct AxisKey {
        int src_size, src_pos, src_len, dst_pos, dst_len, clip_pos, clip_len, screen_size;
        bool direct;
        bool operator==(const AxisKey&) const = default;
    };
    struct AxisHash {
        size_t operator()(const AxisKey& k) const {
            size_t h = size_t(k.direct);
            for (int v : {k.src_size, k.src_pos, k.src_len, k.dst_pos, k.dst_len, k.clip_pos,
                          k.clip_len, k.screen_size})
                h = h * 1000003u ^ size_t(uint32_t(v));
            return h;
        }
    };
    std::unordered_map<AxisKey, std::vector<int32_t>, AxisHash> axes;
    size_t sweep_at = 64, scaled_sweep_at = 64;
    // Texture bytes made since the last sweep of `entries`: a few large textures of dead images
    // (lines of text let go by a text cache) are swept long before their number doubles.
    static constexpr size_t SWEEP_BYTES = size_t(2) << 20;
    size_t made_bytes = 0;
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
        axes.clear();
        if (scratch) SDL_DestroyTexture(scratch);
        if (solid) SDL_DestroyTexture(solid);
        scratch = solid = nullptr;
        scratch_w = scratch_h = solid_w = solid_h = 0;
        solid_rgb = 0xFFFFFFFFu;
        sweep_at = scaled_sweep_at = 64;
        made_bytes = 0;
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
        made_bytes = 0;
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

}  // namespace mirelune
