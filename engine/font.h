#pragma once
// TrueType fonts at pixel sizes, and a cache for text that does not change
// between frames.
#include <SDL2/SDL_ttf.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/color.h"
#include "engine/image.h"

namespace mirelune {

class Font {
  public:
    Font() = default;
    // Throws AssetError naming the file.
    static Font load(const std::string& path, int size);
    // Empty font when the file cannot be loaded.
    static Font try_load(const std::string& path, int size);
    // `path` when it loads, else the game's default font (assets/font/default.ttf).
    static Font load_or_default(const std::string& path, int size);
    // The game's default font (DejaVu Sans shipped in assets/font/default.ttf).
    static Font default_font(int size);

    explicit operator bool() const { return font_ != nullptr; }
    int size() const { return size_; }
    // Anti-aliased UTF-8 text on a transparent background, or on `bg` when given.
    Image render(const std::string& text, Color fg, std::optional<Color> bg = std::nullopt) const;
    // The same text ringed by a dark edge `edge` pixels wide, so that it reads over any floor.
    // The image is 2 x edge wider and taller than render()'s, with the glyphs `edge` pixels in
    // from its top-left corner.
    Image render_outlined(const std::string& text, Color fg, int edge,
                          Color edge_color = Color(0, 0, 0)) const;
    // The edge width for a text of this font drawn over the world: 2 px, 3 from size 60.
    int outline_width() const { return size_ >= 60 ? 3 : 2; }
    std::pair<int, int> text_size(const std::string& text) const;
    int line_height() const;
    TTF_Font* ttf() const { return font_.get(); }
    const void* id() const { return font_.get(); }

  private:
    friend class TextCache;
    std::shared_ptr<TTF_Font> font_;
    int size_ = 0;
};

// Renders each (font, text, colour) once; bounded in entries and in pixel bytes so that changing
// texts (scores, a dead partner's falling health) cannot grow it without end, nor fill a few
// hundred wide lines before the bound is reached.
class TextCache {
  public:
    static constexpr size_t DEFAULT_BYTES = size_t(2) << 20;
    explicit TextCache(size_t capacity = 256, size_t max_bytes = DEFAULT_BYTES)
        : capacity_(capacity), max_bytes_(max_bytes) {}
    // `edge` > 0: the text rendered with render_outlined and that edge width.
    const Image& get(const Font& font, const std::string& text, Color fg, int edge = 0);
    void clear();
    size_t size() const;
    // Pixel bytes of the images held now.
    size_t bytes() const;

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
    size_t capacity_;
    size_t max_bytes_;
};

}  // namespace mirelune
