/*
 * Opens TrueType faces, draws text into images with SDL_ttf and keeps drawn texts for reuse. All
 * loading paths end in open_font, which shares one face among the fonts of the same path and size
 * and closes it when the last of them goes. TextCache calls back into Font on a miss and stores
 * the image in a recency list, found through a hash index; list, index and byte total must change
 * together.
 */
#include "engine/font.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/errors.h"
#include "engine/paths.h"

namespace mirelune {
namespace {
// Open fonts by (path, size): screens re-create their fonts each time they are
// built, and opening a face is not free.
std::mutex g_fonts_mutex;
// Weak references, so this map keeps no face open. A dead entry stays until the same path and size
// are asked for again, when the new face replaces it.
std::map<std::pair<std::string, int>, std::weak_ptr<TTF_Font>> g_fonts;

std::shared_ptr<TTF_Font> open_font(const std::string& path, int size) {
    // Held through the opening as well as the lookup, so two threads asking for the same face
    // cannot both open it.
    std::lock_guard<std::mutex> lock(g_fonts_mutex);
    auto key = std::make_pair(path, size);
    if (auto it = g_fonts.find(key); it != g_fonts.end())
        if (auto f = it->second.lock()) return f;
    if (!TTF_WasInit() && TTF_Init() != 0)
        throw AssetError(path, std::string("SDL_ttf indisponible (") + TTF_GetError() + ")");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw AssetError(path, "fichier introuvable");
    TTF_Font* raw = TTF_OpenFont(path.c_str(), size);
    if (!raw) throw AssetError(path, std::string("police illisible (") + TTF_GetError() + ")");
    // A font outliving TTF_Quit (statics at exit) must not touch the freed library.
    std::shared_ptr<TTF_Font> f(raw, [](TTF_Font* p) {
        if (TTF_WasInit()) TTF_CloseFont(p);
    });
    g_fonts[key] = f;
    return f;
}
}  // namespace

Font Font::load(const std::string& path, int size) {
    Font f;
    f.font_ = open_font(path, size);
    f.size_ = size;
    return f;
}

// Only AssetError becomes an empty font; other exceptions pass through. A failed start of SDL_ttf
// counts as a load failure too.
Font Font::try_load(const std::string& path, int size) {
    try {
        return load(path, size);
    } catch (const AssetError&) {
        return Font();
    }
}

Font Font::default_font(int size) {
    return load(game_path("assets/font/default.ttf"), size);
}

Font Font::load_or_default(const std::string& path, int size) {
    Font f = try_load(path, size);
    // The fallback itself throws AssetError when the default font cannot be loaded.
    return f ? f : default_font(size);
}

Image Font::render(const std::string& text, Color fg, std::optional<Color> bg) const {
    if (!font_) return Image();
    // SDL_ttf reports zero-width text as an error, so an empty string never reaches it.
    if (text.empty()) return Image::create(0, line_height(), !bg.has_value());
    SDL_Color f{fg.r, fg.g, fg.b, fg.a};
    SDL_Surface* s = nullptr;
    if (bg) {
        SDL_Color b{bg->r, bg->g, bg->b, bg->a};
        s = TTF_RenderUTF8_Shaded(font_.get(), text.c_str(), f, b);
    } else {
        s = TTF_RenderUTF8_Blended(font_.get(), text.c_str(), f);
    }
    if (!s) return Image::create(0, line_height(), !bg.has_value());
    return Image::from_surface(s);
}

Image Font::render_outlined(const std::string& text, Color fg, int edge, Color edge_color) const {
    Image glyphs = render(text, fg);
    if (!glyphs || edge <= 0) return glyphs;
    const int gw = glyphs.width(), gh = glyphs.height();
    const int w = gw + 2 * edge, h = gh + 2 * edge;
    Image out = Image::create(w, h, true);
    if (!out) return glyphs;
    // The edge's opacity at a pixel is the strongest glyph coverage within a disc of the
    // edge's radius: a dilation of the glyphs' alpha, then the glyphs blended over it.
    std::vector<uint8_t> alpha(size_t(w) * h, 0), ring(size_t(w) * h, 0);
    // Glyph pixel (0, 0) lands at (edge, edge), which leaves room on all four sides for the ring
    // to spread.
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x) alpha[size_t(y + edge) * w + x + edge] = glyphs.get_at(x, y).a;
    // The limit edge² + edge is close to a radius of edge + 0.5, which gives a rounder disc than
    // edge² alone. For edge 2 the limit is 6: offset (2, 1) sums to 5 and is in, (2, 2) sums to 8
    // and is out, leaving 21 offsets.
    std::vector<std::pair<int, int>> disc;
    for (int dy = -edge; dy <= edge; ++dy)
        for (int dx = -edge; dx <= edge; ++dx)
            if (dx * dx + dy * dy <= edge * edge + edge) disc.emplace_back(dx, dy);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t m = 0;
            for (const auto& [dx, dy] : disc) {
                const int xx = x + dx, yy = y + dy;
                if (xx >= 0 && yy >= 0 && xx < w && yy < h)
                    m = std::max(m, alpha[size_t(yy) * w + xx]);
            }
            // Scaled by the edge colour's own alpha: 255 leaves the coverage as it is, 128 about
            // halves it.
            ring[size_t(y) * w + x] = uint8_t(m * edge_color.a / 255);
        }
    SDL_Surface* s = out.surface();
    for (int y = 0; y < h; ++y) {
        uint32_t* row = pixel_row(s, y);
        for (int x = 0; x < w; ++x) {
            // Glyph over edge: the edge shows only through what the glyph leaves open. With at =
            // 0.4 and ae = 1, a is 0.4 + 0.6 = 1, and white text on a black edge gives a channel
            // of 255 * 0.4 = 102.
            const double at = alpha[size_t(y) * w + x] / 255.0;
            const double ae = ring[size_t(y) * w + x] / 255.0;
            const double a = at + ae * (1 - at);
            // Also guards the division by `a` in mix.
            if (a <= 0) continue;
            const auto mix = [&](uint8_t f, uint8_t e) {
                return uint32_t(std::lround((f * at + e * ae * (1 - at)) / a));
            };
            row[x] = (uint32_t(std::lround(a * 255)) << 24) | (mix(fg.r, edge_color.r) << 16) |
                     (mix(fg.g, edge_color.g) << 8) | mix(fg.b, edge_color.b);
        }
    }
    out.mark_changed();
    return out;
}

std::pair<int, int> Font::text_size(const std::string& text) const {
    int w = 0, h = 0;
    if (font_) {
        // An empty font, or a measuring error, gives 0 by 0.
        if (text.empty())
            h = TTF_FontHeight(font_.get());
        else if (TTF_SizeUTF8(font_.get(), text.c_str(), &w, &h) != 0)
            w = h = 0;
    }
    return {w, h};
}

int Font::line_height() const {
    return font_ ? TTF_FontLineSkip(font_.get()) : 0;
}

// ---------------------------------------------------------------- text cache

struct TextCache::Impl {
    struct Key {
        // Compared as an address and never followed. A later face can be opened at the same
        // address, which Entry::font sorts out.
        const void* font;
        std::string text;
        uint32_t color;
        int edge;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            size_t h = std::hash<std::string>()(k.text);
            h ^= std::hash<const void*>()(k.font) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            h ^= std::hash<uint32_t>()(k.color) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            h ^= std::hash<int>()(k.edge) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
            return h;
        }
    };
    // The key is stored here as well as in the index so that eviction from the list's tail can
    // find its index entry.
    struct Entry {
        Key key;
        std::weak_ptr<TTF_Font> font;  // tells a closed font from a new one at its address
        Image image;
    };
    std::list<Entry> lru;  // most recent first; list nodes keep references stable
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index;
    // Always the sum of bytes_of over `lru`.
    size_t bytes = 0;

    static size_t bytes_of(const Image& img) {
        // Four bytes a pixel: 200 x 30 counts 24000. A negative size is clamped first, as it would
        // turn into a huge size_t.
        return size_t(std::max(0, img.width())) * size_t(std::max(0, img.height())) * 4;
    }
    void drop(std::list<Entry>::iterator node) {
        // The image and the key are read from the node, so the node must be erased last.
        bytes -= bytes_of(node->image);
        index.erase(node->key);
        lru.erase(node);
    }
};

const Image& TextCache::get(const Font& font, const std::string& text, Color fg, int edge) {
    // Made on first use. A copy of the cache taken after this shares the same entries; one taken
    // before gets its own.
    if (!impl_) impl_ = std::make_shared<Impl>();
    Impl& m = *impl_;
    // A negative edge becomes 0, so it shares the entry of the plain text.
    Impl::Key key{font.id(), text,
                  (uint32_t(fg.r) << 24) | (uint32_t(fg.g) << 16) | (uint32_t(fg.b) << 8) | fg.a,
                  std::max(0, edge)};
    if (auto it = m.index.find(key); it != m.index.end()) {
        auto node = it->second;
        // An expired font means the key's address belonged to a face now closed, so its image is
        // dropped and drawn again. An empty font is always expired here and never hits.
        if (!node->font.expired() && node->font.lock() == font.font_) {
            // Splicing moves the node without invalidating its iterator, so the index needs no
            // update.
            m.lru.splice(m.lru.begin(), m.lru, node);
            return node->image;
        }
        m.drop(node);
    }
    m.lru.push_front(
        Impl::Entry{key, font.font_,
                    key.edge ? font.render_outlined(text, fg, key.edge) : font.render(text, fg)});
    m.index[key] = m.lru.begin();
    m.bytes += Impl::bytes_of(m.lru.front().image);
    const size_t cap = capacity_ == 0 ? 1 : capacity_;
    // The newest entry stays, however large: it is the one asked for.
    while (m.lru.size() > 1 && (m.lru.size() > cap || m.bytes > max_bytes_))
        m.drop(std::prev(m.lru.end()));
    // The reference lasts until this entry is dropped, which a later get or clear can do; do not
    // keep it across calls.
    return m.lru.front().image;
}

void TextCache::clear() {
    if (impl_) {
        impl_->lru.clear();
        impl_->index.clear();
        impl_->bytes = 0;
    }
}

size_t TextCache::size() const {
    return impl_ ? impl_->lru.size() : 0;
}

size_t TextCache::bytes() const {
    return impl_ ? impl_->bytes : 0;
}

}  // namespace mirelune
