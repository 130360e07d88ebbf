#pragma once
// A 2-D RGBA pixel image: an SDL_Surface for pixel work, drawn through a
// texture cached by the canvas. Copies share pixels (like a handle); use
// copy() for an independent image.
#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/color.h"
#include "engine/rect.h"

namespace mirelune {

// Row y of a surface of 32-bit pixels.
inline uint32_t* pixel_row(SDL_Surface* s, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
}
inline const uint32_t* pixel_row(const SDL_Surface* s, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
}

class Image {
  public:
    Image() = default;  // empty: operator bool is false, drawing it does nothing

    // PNG with alpha, or the first frame of a GIF. Throws AssetError naming the file.
    static Image load(const std::string& path);
    // Same, but an empty image (no throw) when the file cannot be loaded.
    static Image try_load(const std::string& path);
    // A new image filled with transparent black (alpha) or opaque black (no alpha).
    static Image create(int w, int h, bool alpha = true);
    // Takes ownership of a surface (converted to 32-bit RGBA).
    static Image from_surface(SDL_Surface* s);

    explicit operator bool() const { return surf_ != nullptr; }
    int width() const;
    int height() const;
    Rect get_rect() const { return Rect(0, 0, width(), height()); }

    Image copy() const;
    // Copy of the area `r` (clipped to the image).
    Image subsurface(const Rect& r) const;
    // Nearest-neighbour scaling to exactly w x h.
    Image scaled(int w, int h) const;
    Image flipped(bool horizontal, bool vertical) const;
    // Counter-clockwise rotation in degrees; the result grows to hold the whole
    // rotated image (transparent corners).
    Image rotated(double degrees) const;
    // The same pixels copied onto an opaque image (alpha dropped onto black).
    Image opaque() const;

    // Pixels of this colour are not drawn (nullopt removes the key).
    void set_colorkey(std::optional<Color> key);
    std::optional<Color> colorkey() const;
    // Overall opacity 0..255 applied when drawn.
    void set_alpha(uint8_t a);
    uint8_t alpha() const;

    void fill(Color c);
    void fill_rect(const Rect& r, Color c);
    // Draws `src` onto this image at (x, y), honouring its colour key and alpha.
    void blit(const Image& src, int x, int y);
    Color get_at(int x, int y) const;
    void set_at(int x, int y, Color c);

    SDL_Surface* surface() const { return surf_.get(); }
    // Bumped on every change of pixels, key or alpha: the texture cache re-uploads.
    uint64_t version() const;
    // Stable identity of the pixel store (shared by copies of the handle).
    const void* id() const { return surf_.get(); }
    // Bumped on changes of pixels or key only: opacity is applied to the
    // cached texture at draw time, so fading an image never re-uploads it.
    uint64_t content_version() const;
    // True for an image without an alpha channel (every pixel alpha 255).
    bool is_opaque() const;
    // Call after writing to surface() directly, so cached textures refresh.
    void mark_changed() { touch(); }

  private:
    friend class Canvas;
    struct State;
    std::shared_ptr<SDL_Surface> surf_;
    std::shared_ptr<State> state_;
    void touch();
};

}  // namespace mirelune
