/*
 * Loads a Tiled map and everything it refers to into memory, then hands out single tile pictures
 * by gid. TmxImageMap::load checks the header, then has a Loader read the tile sets and, after
 * them, walk the layers, groups and objects; for an infinite map the extent is worked out last,
 * from the painted cells. One Budget runs through the whole load, so its limits hold for the sum
 * and not just per layer or image. Inner code throws Failure without a path, and the function that
 * knows the file rethrows it as an AssetError naming that file.
 */
#include "engine/tmx.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <pugixml.hpp>
#include <stdexcept>
#include <unordered_map>

#include "engine/errors.h"
#include "engine/tmx_data.h"

namespace mirelune {

namespace fs = std::filesystem;

namespace {

// A dense layer larger than this would take hundreds of megabytes: refuse it
// (an infinite map with two chunks far apart would otherwise do just that).
// The same bound holds for the cells of all layers together.
constexpr int64_t MAX_LAYER_CELLS = int64_t(1) << 24;
// The map in pixels: the renderer bakes this area, the game grids it, and
// every pixel coordinate (objects, offsets, extents) must stay far inside int.
constexpr int64_t MAX_MAP_PIXELS = int64_t(1) << 26;
// Bounds pixel values and also, through require_extent, chunk and layer bounds in tiles. 2^24 is
// 16,777,216, so the sum of a few such values is still far from the limit of int.
constexpr int64_t MAX_EXTENT = int64_t(1) << 24;
// Tiles cut out of all tile sets, and pixels of every decoded image.
constexpr int64_t MAX_TILES = int64_t(1) << 16;
// At 4 bytes a pixel this is 256 MiB of RGBA data. It is charged for whole decoded images, before
// any tile is cut out of them.
constexpr int64_t MAX_TOTAL_IMAGE_PIXELS = int64_t(1) << 26;
// Files are read whole; nothing a map needs comes close.
constexpr std::uintmax_t MAX_FILE_BYTES = std::uintmax_t(64) << 20;
constexpr int MAX_GROUP_DEPTH = 64;

// An error in the content of a file, thrown where the path is not at hand. It must not leave the
// loader as it is: each entry point catches it and throws an AssetError with the path.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& why) {
    throw Failure(why);
}

// Names an element in error messages, with its name attribute when that is not empty: <layer
// name="ground">, or just <layer>.
std::string where(const pugi::xml_node& n) {
    std::string s = "<" + std::string(n.name());
    if (const char* name = n.attribute("name").value(); *name)
        s += " name=\"" + std::string(name) + "\"";
    return s + ">";
}

// Accepts the whole text or nothing: " +12 " gives 12, while "12px" is refused because the parse
// stops before the end. The plus sign is stripped by hand since from_chars does not take one.
// After a false return `out` may still have been written, so callers must not use it.
bool parse_int64(std::string_view s, int64_t& out) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '+')) s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool parse_double(std::string_view s, double& out) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '+')) s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars also reads "inf" and "nan", which would slip through later range checks or break
    // conversions to int, so only finite numbers pass.
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// A missing attribute gives `def`, but one that is present must be a valid int: an empty or
// malformed value fails rather than falling back to the default.
int get_int(const pugi::xml_node& n, const char* attr, int def) {
    const pugi::xml_attribute a = n.attribute(attr);
    if (!a) return def;
    int64_t v = 0;
    if (!parse_int64(a.value(), v) || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max())
        fail(where(n) + " has an invalid " + attr + " \"" + a.value() + "\"");
    return static_cast<int>(v);
}

int require_int(const pugi::xml_node& n, const char* attr) {
    if (!n.attribute(attr)) fail(where(n) + " has no " + attr);
    // The attribute is known to exist here, so the default of 0 is never what comes back.
    return get_int(n, attr, 0);
}

// Coordinates, sizes and offsets: finite and within MAX_EXTENT, so that the
// game's conversions to whole pixels cannot go out of range.
double get_double(const pugi::xml_node& n, const char* attr, double def) {
    const pugi::xml_attribute a = n.attribute(attr);
    if (!a) return def;
    double v = 0;
    if (!parse_double(a.value(), v) || std::abs(v) > double(MAX_EXTENT))
        fail(where(n) + " has an invalid " + attr + " \"" + a.value() + "\"");
    return v;
}

int get_extent(const pugi::xml_node& n, const char* attr, int def) {
    const int v = get_int(n, attr, def);
    // Widened before abs, because the absolute value of the smallest int does not fit in an int.
    if (std::abs(int64_t(v)) > MAX_EXTENT)
        fail(where(n) + " has an out-of-range " + attr + " \"" + n.attribute(attr).value() + "\"");
    return v;
}

// A double as int64, saturated (a float property's whole part).
int64_t saturate_int64(double d) {
    // The largest int64 has no exact double, so the limit is 2^63 itself and is compared with >=.
    // Casting a double outside the range is undefined behaviour, hence the two tests before the
    // cast. Inside the range the fraction is dropped toward zero: -2.7 gives -2.
    constexpr double lim = 9223372036854775808.0;  // 2^63
    if (d >= lim) return std::numeric_limits<int64_t>::max();
    if (d <= -lim) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

bool get_bool(const pugi::xml_node& n, const char* attr, bool def) {
    const pugi::xml_attribute a = n.attribute(attr);
    if (!a) return def;
    const std::string v = a.value();
    if (v == "1" || v == "true") return true;
    if (v == "0" || v == "false") return false;
    fail(where(n) + " has an invalid " + attr + " \"" + v + "\"");
}

// Works on the text of the path only, without asking the disk: base "maps" with "../tiles/a.tsx"
// gives "tiles/a.tsx". Normalising also lets load_template use the result as its cache key, so two
// spellings of one path share an entry.
std::string resolve(const fs::path& base_dir, const std::string& rel) {
    const fs::path p(rel);
    if (p.is_absolute()) return p.lexically_normal().string();
    return (base_dir / p).lexically_normal().string();
}

// Reads a whole XML file and makes sure its root element is `root`, so callers can take
// doc.child(root) without testing it. The nodes belong to the returned document and are valid only
// while it lives.
pugi::xml_document load_xml(const std::string& path, const char* root) {
    pugi::xml_document doc;
    // A pipe or a device in a map's place would hold the reader forever.
    std::error_code kind_ec;
    if (fs::exists(path, kind_ec) && !fs::is_regular_file(path, kind_ec))
        throw AssetError(path, "not a regular file");
    std::error_code size_ec;
    // An error while asking for the size is let through on purpose of the test: load_file then
    // fails too, and the branch below tells a missing file from malformed XML.
    if (const auto bytes = fs::file_size(path, size_ec); !size_ec && bytes > MAX_FILE_BYTES)
        throw AssetError(path, "file of " + std::to_string(bytes) + " bytes is too large");
    const pugi::xml_parse_result r = doc.load_file(path.c_str());
    if (!r) {
        std::error_code ec;
        if (!fs::exists(path, ec)) throw AssetError(path, "file not found");
        throw AssetError(path, std::string("malformed XML (") + r.description() + " at byte " +
                                   std::to_string(r.offset) + ")");
    }
    if (!doc.child(root)) throw AssetError(path, std::string("no <") + root + "> element");
    return doc;
}

// --- pixel work on RGBA32 surfaces (bytes R, G, B, A in memory) -----------

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

SurfacePtr rgba_copy(SDL_Surface* s) {
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    if (!c) throw std::runtime_error(std::string("cannot convert image: ") + SDL_GetError());
    return SurfacePtr(c, &SDL_FreeSurface);
}

SurfacePtr new_rgba(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) throw std::runtime_error(std::string("cannot create image: ") + SDL_GetError());
    return SurfacePtr(s, &SDL_FreeSurface);
}

uint8_t* pixel(SDL_Surface* s, int x, int y) {
    // The pitch is the byte length of a row and may be more than 4 * w, so rows must be stepped by
    // it. Nothing is checked: the surface must be RGBA32 and (x, y) inside it.
    return static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
}

// Area (x, y, w, h) of an RGBA32 surface as a new image, straight copy of alpha.
Image cut(SDL_Surface* sheet, int x, int y, int w, int h) {
    SurfacePtr out = new_rgba(w, h);
    // Copied row by row since the two surfaces have different pitches. The caller must have made
    // sure that the area lies inside the sheet.
    for (int row = 0; row < h; ++row)
        std::memcpy(pixel(out.get(), 0, row), pixel(sheet, x, y + row), size_t(w) * 4);
    // release() gives up the smart pointer's hold, so the surface is not freed at the end of this
    // function while the image uses it.
    return Image::from_surface(out.release());
}

// Tiled's `trans` colour: those pixels become fully transparent.
void apply_trans(SDL_Surface* s, const std::string& hex) {
    std::string h = hex;
    if (!h.empty() && h[0] == '#') h.erase(0, 1);
    // Anything but six hex digits, with or without '#', leaves the image as it was instead of
    // failing the load. "#FF00FF" gives r = 255, g = 0, b = 255.
    if (h.size() != 6) return;
    unsigned v = 0;
    auto [p, ec] = std::from_chars(h.data(), h.data() + 6, v, 16);
    if (ec != std::errc() || p != h.data() + 6) return;
    const uint8_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            uint8_t* px = pixel(s, x, y);
            // Only the colour is compared, whatever alpha the pixel had, and its colour bytes are
            // kept: just the alpha goes to 0.
            if (px[0] == r && px[1] == g && px[2] == b) px[3] = 0;
        }
}

// What one map may cost in tiles and image pixels, over all its tile sets.
struct Budget {
    // Counts tiles really cut out, not the tilecount a file claims. Like the other two totals it
    // only grows during a load.
    int64_t tiles = 0;
    int64_t image_pixels = 0;
    // Chunked layers are charged twice, for the decoded chunks and for the dense grid they are
    // copied into: two 16 x 16 chunks side by side cost 512 + 512.
    int64_t cells = 0;
};

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) throw AssetError(path, "fichier introuvable");
    const auto size = fs::file_size(path, ec);
    if (ec || size > MAX_FILE_BYTES) throw AssetError(path, "image illisible (too large)");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    const size_t got = rw ? SDL_RWread(rw, bytes.data(), 1, bytes.size()) : 0;
    if (rw) SDL_RWclose(rw);
    // The buffer was sized from an earlier look at the file, so a short read, for example of a
    // file that has shrunk since, is an error and not a half-filled buffer.
    if (!rw || got != bytes.size()) throw AssetError(path, "image illisible (cannot read)");
    return bytes;
}

// Loads a tile-set image: an external file, or base64 data embedded in <image>.
SurfacePtr load_tileset_image(const pugi::xml_node& img, const fs::path& base_dir,
                              const std::string& owner, std::string& resolved, Budget& budget) {
    const std::string source = img.attribute("source").value();
    std::vector<uint8_t> bytes;
    // Errors name the file at fault: the picture itself when it is external, or the map or TSX
    // holding it when it is embedded.
    std::string named = owner, prefix = "embedded image: ";
    if (!source.empty()) {
        resolved = resolve(base_dir, source);
        bytes = read_bytes(resolved);
        named = resolved;
        prefix = "image illisible: ";
    } else {
        const pugi::xml_node data = img.child("data");
        if (!data) throw AssetError(owner, where(img) + " has neither a source nor data");
        try {
            bytes = tmx_detail::base64_decode(data.text().get());
        } catch (const std::exception& e) {
            throw AssetError(owner, prefix + e.what());
        }
        resolved.clear();
    }
    SurfacePtr rgba(nullptr, &SDL_FreeSurface);
    try {
        SurfacePtr decoded(tmx_detail::decode_image(bytes.data(), bytes.size()), &SDL_FreeSurface);
        // Charged once the real size is known and before the RGBA copy is made, so an image over
        // the budget does not cost a second surface. The product is taken in 64 bits.
        budget.image_pixels += int64_t(decoded->w) * decoded->h;
        if (budget.image_pixels > MAX_TOTAL_IMAGE_PIXELS)
            throw std::runtime_error("the tile-set images together are too large");
        rgba = rgba_copy(decoded.get());
    } catch (const std::runtime_error& e) {
        throw AssetError(named, prefix + e.what());
    }
    // Has to come after the conversion, because apply_trans compares bytes in RGBA32 order.
    if (const char* trans = img.attribute("trans").value(); *trans) apply_trans(rgba.get(), trans);
    return rgba;
}

// --- properties ------------------------------------------------------------

Color parse_color(const std::string& text) {
    std::string h = text;
    if (!h.empty() && h[0] == '#') h.erase(0, 1);
    unsigned v = 0;
    if (h.size() != 6 && h.size() != 8) return Color(0, 0, 0, 0);
    auto [p, ec] = std::from_chars(h.data(), h.data() + h.size(), v, 16);
    if (ec != std::errc() || p != h.data() + h.size()) return Color(0, 0, 0, 0);
    if (h.size() == 6) return Color((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, 255);
    return Color((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF, (v >> 24) & 0xFF);
}

// Keeps the properties in file order, with the raw text beside the typed value. Int, object, float
// and bool properties fill both int_value and float_value, so a reader may use either. A missing
// `type` means string, and a bad number or bool throws a Failure through `bad`.
TmxProperties read_properties(const pugi::xml_node& owner) {
    TmxProperties props;
    for (const pugi::xml_node& p : owner.child("properties").children("property")) {
        const std::string name = p.attribute("name").value();
        const std::string type = p.attribute("type") ? p.attribute("type").value() : "string";
        constexpr int64_t int_min = std::numeric_limits<int>::min(),
                          int_max = std::numeric_limits<int>::max();
        TmxProperty prop;
        // Multi-line strings are written as element text instead of `value`.
        prop.text = p.attribute("value") ? p.attribute("value").value() : p.text().get();
        const auto bad = [&]() {
            fail(std::string("property \"")
                     .append(name)
                     .append("\" of type ")
                     .append(type)
                     .append(" has an invalid value \"")
                     .append(prop.text)
                     .append("\""));
        };
        if (type == "int" || type == "object") {
            prop.type = type == "int" ? TmxProperty::Type::Int : TmxProperty::Type::Object;
            // An object property may be empty and then refers to object 0. An empty int matches
            // neither parser and is refused.
            if (!(prop.text.empty() && type == "object") &&
                !parse_int64(prop.text, prop.int_value)) {
                // Some writers store whole numbers as "31.0".
                double d = 0;
                // Only whole numbers in int range get through: "31.0" becomes 31, while "31.5" and
                // "1e20" are refused. The range is tested before the cast, which would be
                // undefined outside int64.
                if (!parse_double(prop.text, d) || d != std::trunc(d) || d < double(int_min) ||
                    d > double(int_max))
                    bad();
                prop.int_value = static_cast<int64_t>(d);
            }
            // Tiled's int and object properties are 32-bit.
            if (prop.int_value < int_min || prop.int_value > int_max) bad();
            prop.float_value = static_cast<double>(prop.int_value);
        } else if (type == "float") {
            prop.type = TmxProperty::Type::Float;
            if (!parse_double(prop.text, prop.float_value)) bad();
            prop.int_value = saturate_int64(prop.float_value);
        } else if (type == "bool") {
            prop.type = TmxProperty::Type::Bool;
            if (prop.text == "true" || prop.text == "1")
                prop.bool_value = true;
            else if (prop.text != "false" && prop.text != "0")
                bad();
            prop.int_value = prop.bool_value ? 1 : 0;
            prop.float_value = static_cast<double>(prop.int_value);
        } else if (type == "color") {
            prop.type = TmxProperty::Type::Color;
            prop.color_value = parse_color(prop.text);
        } else if (type == "file") {
            prop.type = TmxProperty::Type::File;
        } else {
            // "string", and kinds we do not model (class members) as their text.
            prop.type = TmxProperty::Type::String;
        }
        props.emplace_back(name, std::move(prop));
    }
    return props;
}

// Properties of `over` replace those of the same name in `base`; the rest of
// `base` is kept (an object overriding some of its template's properties).
TmxProperties merge_properties(TmxProperties base, const TmxProperties& over) {
    // Indexed by name: an object with thousands of properties stays linear.
    std::unordered_map<std::string, size_t> at;
    for (size_t i = 0; i < base.size(); ++i) at.emplace(base[i].first, i);
    for (const auto& [name, prop] : over) {
        // The current size is the index the new property gets from emplace_back below, so it has
        // to be read before the append. With base {speed 1, hp 5} and over {hp 9, key 2}, hp is
        // replaced at index 1 and key is added at index 2. A name repeated in `over` ends with its
        // last value.
        const auto [it, added] = at.emplace(name, base.size());
        if (added)
            base.emplace_back(name, prop);
        else
            base[it->second].second = prop;
    }
    return base;
}

// --- tile sets ---------------------------------------------------------------

// Reads a <tileset> element (of a TSX file or embedded in the map). Image
// paths are relative to `base_dir`; errors name `file`.
void read_tileset(const pugi::xml_node& ts, const fs::path& base_dir, const std::string& file,
                  TmxTileset& out, std::map<int, Image>& tiles, Budget& budget) {
    // Everything below may fail without a path, and the handlers at the end put `file` on it.
    // firstgid is not touched here: it stands in the map's own element, and read_tilesets has
    // already set it.
    try {
        out.name = ts.attribute("name").value();
        out.tilewidth = get_int(ts, "tilewidth", 0);
        out.tileheight = get_int(ts, "tileheight", 0);
        out.spacing = get_int(ts, "spacing", 0);
        out.margin = get_int(ts, "margin", 0);
        out.columns = get_int(ts, "columns", 0);
        out.tilecount = get_int(ts, "tilecount", 0);
        if (out.tilewidth < 0 || out.tileheight < 0 || out.spacing < 0 || out.margin < 0 ||
            out.columns < 0 || out.tilecount < 0)
            fail(where(ts) + " has a negative size");
        if (const pugi::xml_node off = ts.child("tileoffset")) {
            out.offset_x = get_extent(off, "x", 0);
            out.offset_y = get_extent(off, "y", 0);
        }
        const auto take_tile = [&]() {
            if (++budget.tiles > MAX_TILES)
                fail("the tile sets hold more than " + std::to_string(MAX_TILES) + " tiles");
        };
        if (const pugi::xml_node img = ts.child("image")) {
            if (out.tilewidth <= 0 || out.tileheight <= 0)
                fail(where(ts) + " has an image but no tile size");
            SurfacePtr sheet = load_tileset_image(img, base_dir, file, out.image_path, budget);
            // Every size here comes from the file: sums and products in 64 bits.
            const int64_t tw = out.tilewidth, th = out.tileheight, margin = out.margin;
            // Distance from one tile's left or top edge to the next. The tile size was checked to
            // be positive and spacing not negative, so the divisions below never divide by 0.
            const int64_t step_x = tw + out.spacing, step_y = th + out.spacing;
            // The last tile has no spacing after it, so one spacing is added before dividing: a
            // sheet 70 wide with tiles of 16 and spacing 2 gives 72 / 18 = 4 columns, where 70 /
            // 18 would give 3. Margins wider than the sheet make the sum negative, which counts as
            // 0.
            const int64_t fit_cols =
                std::max<int64_t>(0, (sheet->w - 2 * margin + out.spacing) / step_x);
            const int64_t fit_rows =
                std::max<int64_t>(0, (sheet->h - 2 * margin + out.spacing) / step_y);
            const int64_t cols = out.columns > 0 ? out.columns : fit_cols;
            const int64_t count = out.tilecount > 0 ? out.tilecount : cols * fit_rows;
            // Tile ids and tilecount are ints, so this has to hold before the casts below and in
            // the loop.
            if (count > std::numeric_limits<int>::max()) fail(where(ts) + " has too many tiles");
            if (out.columns == 0) out.columns = static_cast<int>(cols);
            if (out.tilecount == 0) out.tilecount = static_cast<int>(count);
            // Only the tiles inside the image exist: walk those, not every id the file claims.
            for (int64_t row = 0; cols > 0 && row * cols < count; ++row) {
                const int64_t y = margin + row * step_y;
                if (y + th > sheet->h) break;
                for (int64_t col = 0; col < cols && row * cols + col < count; ++col) {
                    const int64_t x = margin + col * step_x;
                    // Columns outside the image are skipped but keep their ids, since the id uses
                    // the claimed column count. With columns = 10 and only 8 that fit, row 1 still
                    // starts at id 10, and ids 8 and 9 have no picture.
                    if (x + tw > sheet->w) break;
                    take_tile();
                    tiles[static_cast<int>(row * cols + col)] =
                        cut(sheet.get(), int(x), int(y), out.tilewidth, out.tileheight);
                }
            }
        }
        // Image collections: each <tile> has its own image (ids may have gaps);
        // Tiled 1.9 may name a sub-rectangle of it.
        for (const pugi::xml_node& tile : ts.children("tile")) {
            const pugi::xml_node img = tile.child("image");
            // In a sheet-based set, <tile> elements often carry only properties or an animation,
            // with no picture to load. One that does have an image replaces the tile cut from the
            // sheet under the same id.
            if (!img) continue;
            const int id = require_int(tile, "id");
            if (id < 0) fail(where(tile) + " has a negative id");
            std::string resolved;
            // The picture is decoded and charged to the budget again for each tile that names it,
            // even when several tiles take parts of the same file.
            SurfacePtr s = load_tileset_image(img, base_dir, file, resolved, budget);
            const int x = std::clamp(get_int(tile, "x", 0), 0, s->w);
            const int y = std::clamp(get_int(tile, "y", 0), 0, s->h);
            int w = get_int(tile, "width", s->w - x), h = get_int(tile, "height", s->h - y);
            // Cuts the rectangle down to the image, as cut() does no checks: x = 48 and width = 32
            // in an image 64 wide leave w = 16. A negative width or a start at the edge ends as 0
            // and is refused below.
            w = std::clamp(w, 0, s->w - x);
            h = std::clamp(h, 0, s->h - y);
            if (w == 0 || h == 0) fail(where(tile) + " has an empty image");
            take_tile();
            tiles[id] = cut(s.get(), x, y, w, h);
        }
        if (!ts.child("image") && out.tilecount == 0 && !tiles.empty())
            out.tilecount = static_cast<int>(tiles.size());
    } catch (const AssetError&) {
        // These already name the file at fault, such as a picture, so they pass unchanged instead
        // of being relabelled with the tile set's file.
        throw;
    } catch (const std::runtime_error& e) {  // our Failures, and surfaces SDL could not make
        throw AssetError(file, e.what());
    }
}

// --- layers ------------------------------------------------------------------

struct LayerContext {
    bool visible = true;
    double opacity = 1.0;
    double offset_x = 0, offset_y = 0;
};

// A decoded block of an infinite layer. x and y are in tiles and may be negative; gids holds w * h
// cells, row by row.
struct Chunk {
    int x, y, w, h;
    std::vector<uint32_t> gids;
};

// Returns exactly w * h gids, row by row, or fails. The size is checked and charged to the budget
// before anything is reserved or decoded, so a huge claimed size costs no memory.
std::vector<uint32_t> read_cells(const pugi::xml_node& holder, const std::string& encoding,
                                 const std::string& compression, int w, int h, Budget& budget) {
    if (w < 0 || h < 0) fail("negative layer size");
    if (int64_t(w) * h > MAX_LAYER_CELLS)
        fail("layer of " + std::to_string(w) + " x " + std::to_string(h) + " tiles is too large");
    budget.cells += int64_t(w) * h;
    if (budget.cells > MAX_LAYER_CELLS) fail("the layers together hold too many tiles");
    const size_t count = size_t(w) * size_t(h);
    if (encoding.empty()) {
        // The old XML form: one <tile gid="..."/> per cell.
        std::vector<uint32_t> gids;
        gids.reserve(count);
        for (const pugi::xml_node& t : holder.children("tile")) {
            if (gids.size() == count) fail("layer data has more tiles than the layer");
            int64_t v = 0;
            const char* g = t.attribute("gid").value();
            // A <tile> without a gid is an empty cell, 0. Values up to 0xFFFFFFFF are valid
            // because the top bits hold the flip flags, which is why they are parsed as int64 and
            // not through get_int.
            if (*g && (!parse_int64(g, v) || v < 0 || v > 0xFFFFFFFFll))
                fail(std::string("invalid tile gid \"") + g + "\"");
            gids.push_back(static_cast<uint32_t>(v));
        }
        if (gids.size() != count) fail("layer data has fewer tiles than the layer");
        return gids;
    }
    try {
        return tmx_detail::decode_gids(holder.text().get(), encoding, compression, count);
    } catch (const Failure&) {
        throw;
    } catch (const std::runtime_error& e) {
        // Turned into a Failure so that read_tile_layer can put the layer's name in front of the
        // message.
        fail(e.what());
    }
}

// Chunk and layer bounds in tiles, for an int within MAX_EXTENT.
int require_extent(const pugi::xml_node& n, const char* attr) {
    if (!n.attribute(attr)) fail(where(n) + " has no " + attr);
    return get_extent(n, attr, 0);
}

// Gives one dense grid whichever way the cells are stored. A finite layer is decoded straight into
// it; chunks are decoded first, their bounding box becomes the layer's area with its corner in x0
// and y0, and they are then copied in.
TmxTileLayer read_tile_layer(const pugi::xml_node& layer, const LayerContext& ctx, bool infinite,
                             Budget& budget) {
    TmxTileLayer out;
    out.name = layer.attribute("name").value();
    out.visible = ctx.visible && get_bool(layer, "visible", true);
    out.opacity = ctx.opacity * std::clamp(get_double(layer, "opacity", 1.0), 0.0, 1.0);
    out.offset_x = ctx.offset_x + get_double(layer, "offsetx", 0);
    out.offset_y = ctx.offset_y + get_double(layer, "offsety", 0);
    const pugi::xml_node data = layer.child("data");
    const std::string encoding = data.attribute("encoding").value();
    const std::string compression = data.attribute("compression").value();
    try {
        std::vector<Chunk> chunks;
        for (const pugi::xml_node& c : data.children("chunk")) {
            Chunk ch{require_extent(c, "x"),
                     require_extent(c, "y"),
                     require_extent(c, "width"),
                     require_extent(c, "height"),
                     {}};
            // Also refuses a negative width or height, so the bounds worked out below can rely on
            // x + w not being left of x.
            ch.gids = read_cells(c, encoding, compression, ch.w, ch.h, budget);
            chunks.push_back(std::move(ch));
        }
        // Chunks found in a map not marked infinite are still read as chunks; only their absence
        // selects the plain form.
        if (!infinite && chunks.empty()) {
            out.width = require_extent(layer, "width");
            out.height = require_extent(layer, "height");
            if (!data) fail("layer \"" + out.name + "\" has no <data>");
            out.gids = read_cells(data, encoding, compression, out.width, out.height, budget);
            return out;
        }
        if (chunks.empty()) return out;  // an infinite layer with nothing painted
        int64_t x0 = chunks[0].x, y0 = chunks[0].y, x1 = x0, y1 = y0;
        for (const Chunk& c : chunks) {
            x0 = std::min<int64_t>(x0, c.x);
            y0 = std::min<int64_t>(y0, c.y);
            x1 = std::max<int64_t>(x1, int64_t(c.x) + c.w);
            y1 = std::max<int64_t>(y1, int64_t(c.y) + c.h);
        }
        // Each side within MAX_EXTENT * 2, so the product cannot overflow.
        if ((x1 - x0) * (y1 - y0) > MAX_LAYER_CELLS)
            fail("chunks span " + std::to_string(x1 - x0) + " x " + std::to_string(y1 - y0) +
                 " tiles, too large");
        budget.cells += (x1 - x0) * (y1 - y0);
        if (budget.cells > MAX_LAYER_CELLS) fail("the layers together hold too many tiles");
        out.x0 = static_cast<int>(x0);
        out.y0 = static_cast<int>(y0);
        out.width = static_cast<int>(x1 - x0);
        out.height = static_cast<int>(y1 - y0);
        // Cells no chunk covers stay 0, the empty gid.
        out.gids.assign(size_t(out.width) * size_t(out.height), 0);
        for (const Chunk& c : chunks)
            for (int r = 0; r < c.h; ++r)
                for (int col = 0; col < c.w; ++col)
                    out.gids[size_t(c.y - out.y0 + r) * out.width + (c.x - out.x0 + col)] =
                        c.gids[size_t(r) * c.w + col];
    } catch (const Failure& f) {
        fail("layer \"" + out.name + "\": " + f.what());
    }
    return out;
}

// The map in pixels: every edge within MAX_EXTENT and the area within
// MAX_MAP_PIXELS, so pixel arithmetic downstream stays in range.
void check_extent(const TmxMap& map) {
    const int64_t left = int64_t(map.x0) * map.tilewidth, top = int64_t(map.y0) * map.tileheight;
    const int64_t w = int64_t(map.width) * map.tilewidth, h = int64_t(map.height) * map.tileheight;
    // The order of these tests matters: w * h is reached only once both sides are known to be
    // within MAX_EXTENT, and before that it could overflow int64. A map of 512 x 512 tiles of 16
    // pixels is 8192 x 8192, exactly 2^26, and passes; one more column fails.
    if (std::abs(left) > MAX_EXTENT || std::abs(top) > MAX_EXTENT || w > MAX_EXTENT ||
        h > MAX_EXTENT || std::abs(left + w) > MAX_EXTENT || std::abs(top + h) > MAX_EXTENT ||
        w * h > MAX_MAP_PIXELS)
        fail("map of " + std::to_string(map.width) + " x " + std::to_string(map.height) +
             " tiles of " + std::to_string(map.tilewidth) + " x " + std::to_string(map.tileheight) +
             " pixels is too large");
}

// The state of one load. It writes through a reference into the caller's map, which must outlive
// it, and its budget is shared by tile sets and layers.
struct Loader {
    TmxImageMap& map;
    fs::path dir;
    std::map<std::string, TmxObject> templates;  // template path -> the object's defaults
    Budget budget;

    // Reads a template once and keeps it under its resolved path. Paths are taken relative to the
    // map's directory. The reference stays valid while further templates are added, since std::map
    // does not move its elements.
    const TmxObject& load_template(const std::string& rel) {
        const std::string path = resolve(dir, rel);
        auto it = templates.find(path);
        if (it != templates.end()) return it->second;
        pugi::xml_document doc = load_xml(path, "template");
        const pugi::xml_node o = doc.child("template").child("object");
        if (!o) throw AssetError(path, "template without an <object>");
        TmxObject t;
        try {
            t.name = o.attribute("name").value();
            t.type =
                o.attribute("type") ? o.attribute("type").value() : o.attribute("class").value();
            t.width = get_double(o, "width", 0);
            t.height = get_double(o, "height", 0);
            t.properties = read_properties(o);
        } catch (const Failure& f) {
            throw AssetError(path, f.what());
        }
        return templates.emplace(path, std::move(t)).first->second;
    }

    void read_object(const pugi::xml_node& o) {
        TmxObject obj;
        // Copies the cached template first, so that what follows overrides it and the cached one
        // stays as it was. A template of 32 x 48 with only width="64" on the object gives 64 x 48.
        // Position and id are taken from the object alone.
        if (const char* tpl = o.attribute("template").value(); *tpl) obj = load_template(tpl);
        obj.id = get_int(o, "id", 0);
        if (o.attribute("name")) obj.name = o.attribute("name").value();
        // Tiled 1.9 wrote the object's type as `class`; earlier and later as `type`.
        if (o.attribute("type"))
            obj.type = o.attribute("type").value();
        else if (o.attribute("class"))
            obj.type = o.attribute("class").value();
        obj.x = get_double(o, "x", 0);
        obj.y = get_double(o, "y", 0);
        obj.width = get_double(o, "width", obj.width);
        obj.height = get_double(o, "height", obj.height);
        obj.properties = merge_properties(std::move(obj.properties), read_properties(o));
        map.objects.push_back(std::move(obj));
    }

    // Walks children in document order and flattens groups, so tile_layers ends up in the order of
    // the file, each layer with its groups' effects already applied.
    void read_layers(const pugi::xml_node& parent, const LayerContext& ctx, int depth = 0) {
        // Bounds the recursion, and with it the stack: 64 groups inside one another are accepted,
        // a 65th fails.
        if (depth > MAX_GROUP_DEPTH) fail("groups nested too deeply");
        for (const pugi::xml_node& n : parent.children()) {
            const std::string kind = n.name();
            if (kind == "layer") {
                map.tile_layers.push_back(read_tile_layer(n, ctx, map.infinite, budget));
            } else if (kind == "objectgroup") {
                for (const pugi::xml_node& o : n.children("object")) read_object(o);
            } else if (kind == "group") {
                LayerContext inner;
                inner.visible = ctx.visible && get_bool(n, "visible", true);
                inner.opacity = ctx.opacity * std::clamp(get_double(n, "opacity", 1.0), 0.0, 1.0);
                inner.offset_x = ctx.offset_x + get_double(n, "offsetx", 0);
                inner.offset_y = ctx.offset_y + get_double(n, "offsety", 0);
                read_layers(n, inner, depth + 1);
            }
            // Image layers and anything newer are not drawn by this game: ignored.
        }
    }

    void read_tilesets(const pugi::xml_node& m) {
        // Each tile set beside its pictures, until both are sorted.
        std::vector<std::pair<TmxTileset, std::map<int, Image>>> read;
        for (const pugi::xml_node& ts : m.children("tileset")) {
            TmxTileset t;
            std::map<int, Image> tiles;
            try {
                t.firstgid = require_int(ts, "firstgid");
                if (t.firstgid < 1) fail(where(ts) + " has a firstgid below 1");
            } catch (const Failure& f) {
                throw AssetError(map.path, f.what());
            }
            if (const char* src = ts.attribute("source").value(); *src) {
                // A TSX's image paths are relative to the TSX itself.
                const std::string tsx = resolve(dir, src);
                pugi::xml_document doc = load_xml(tsx, "tileset");
                read_tileset(doc.child("tileset"), fs::path(tsx).parent_path(), tsx, t, tiles,
                             budget);
            } else {
                read_tileset(ts, dir, map.path, t, tiles, budget);
            }
            read.emplace_back(std::move(t), std::move(tiles));
        }
        // Pictures and tile sets are sorted as pairs because tile_image finds a set's pictures by
        // its index in tilesets. Sorting one list alone would give tiles the wrong pictures. Sets
        // with the same firstgid keep their file order.
        std::stable_sort(read.begin(), read.end(), [](const auto& a, const auto& b) {
            return a.first.firstgid < b.first.firstgid;
        });
        for (auto& [t, tiles] : read) {
            map.tilesets.push_back(std::move(t));
            map.tile_images.push_back(std::move(tiles));
        }
    }
};

}  // namespace

TmxImageMap TmxImageMap::load(const std::string& path) {
    TmxImageMap map;
    map.path = path;
    pugi::xml_document doc = load_xml(path, "map");
    const pugi::xml_node m = doc.child("map");
    Loader loader{map, fs::path(path).parent_path(), {}, {}};
    // Only the header is covered here. read_tilesets throws AssetErrors that may name a TSX or a
    // picture, so it is called outside any handler that would put the map's path on them.
    try {
        const std::string orientation = m.attribute("orientation").value();
        if (orientation != "orthogonal")
            fail("unsupported orientation \"" + orientation + "\" (only orthogonal maps)");
        map.width = require_int(m, "width");
        map.height = require_int(m, "height");
        map.tilewidth = require_int(m, "tilewidth");
        map.tileheight = require_int(m, "tileheight");
        if (map.width < 0 || map.height < 0 || map.tilewidth <= 0 || map.tileheight <= 0)
            fail("invalid map size");
        check_extent(map);
        map.infinite = get_bool(m, "infinite", false);
        if (m.attribute("renderorder")) map.render_order = m.attribute("renderorder").value();
        map.properties = read_properties(m);
    } catch (const Failure& f) {
        throw AssetError(path, f.what());
    }
    loader.read_tilesets(m);
    try {
        loader.read_layers(m, LayerContext{});
    } catch (const Failure& f) {
        throw AssetError(path, f.what());
    }
    if (map.infinite) {
        // The map's extent is the union of every painted chunk.
        bool any = false;
        int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        for (const TmxTileLayer& l : map.tile_layers) {
            // An empty layer has no cells to place, and its origin must not stretch the union.
            if (l.width == 0 || l.height == 0) continue;
            // Starts from the first painted layer and not from (0, 0): a single layer at x0 = 32,
            // 16 wide, gives a map 16 wide, not 48. With nothing painted the map becomes 0 x 0,
            // whatever the header said.
            if (!any) x0 = l.x0, y0 = l.y0, x1 = x0 + l.width, y1 = y0 + l.height;
            x0 = std::min<int64_t>(x0, l.x0);
            y0 = std::min<int64_t>(y0, l.y0);
            x1 = std::max<int64_t>(x1, int64_t(l.x0) + l.width);
            y1 = std::max<int64_t>(y1, int64_t(l.y0) + l.height);
            any = true;
        }
        try {
            if ((x1 - x0) * (y1 - y0) > MAX_LAYER_CELLS) fail("the chunks span too many tiles");
            map.x0 = static_cast<int>(x0);
            map.y0 = static_cast<int>(y0);
            map.width = static_cast<int>(x1 - x0);
            map.height = static_cast<int>(y1 - y0);
            check_extent(map);
        } catch (const Failure& f) {
            throw AssetError(path, f.what());
        }
    }
    return map;
}

// Gives the picture for a gid, turned as its flip bits ask. An empty Image stands for no tile set,
// no pictures, or an id without one. Flipped pictures are built anew on each call.
Image TmxImageMap::tile_image(uint32_t gid) const {
    const TmxTileset* ts = tileset_for(gid);
    if (!ts) return Image();
    // Relies on tileset_for returning a pointer into this map's tilesets; the distance from the
    // start is the index shared with tile_images.
    const auto index = static_cast<size_t>(ts - tilesets.data());
    if (index >= tile_images.size()) return Image();  // a map made without its pictures
    const std::map<int, Image>& tiles = tile_images[index];
    // The flip bits go first, then firstgid: gid 5 in a set starting at 1 is local tile 4. Should
    // the gid be below firstgid, the unsigned difference wraps to a huge number, which the next
    // test refuses in all but extreme cases.
    const uint32_t local = (gid & ~TMX_FLAG_MASK) - static_cast<uint32_t>(ts->firstgid);
    if (local > static_cast<uint32_t>(std::numeric_limits<int>::max())) return Image();
    auto it = tiles.find(static_cast<int>(local));
    if (it == tiles.end() || !it->second) return Image();
    const bool fh = gid & TMX_FLIP_H, fv = gid & TMX_FLIP_V, fd = gid & TMX_FLIP_D;
    if (!fh && !fv && !fd) return it->second;
    // Tiled applies the diagonal flip (a transpose) first, then H, then V.
    SurfacePtr src = rgba_copy(it->second.surface());
    // A transpose swaps the sides, so a 16 x 8 tile becomes 8 x 16.
    const int w = fd ? src->h : src->w, h = fd ? src->w : src->h;
    SurfacePtr dst = new_rgba(w, h);
    for (int oy = 0; oy < h; ++oy)
        for (int ox = 0; ox < w; ++ox) {
            // Goes backwards from each output pixel, so the steps are undone in reverse: first H
            // and V, then the transpose. For a 16 x 8 tile with D and H, output (0, 0) gives x1 =
            // 7, y1 = 0 and so source (0, 7): the bottom left corner moves to the top left, a
            // quarter turn clockwise.
            const int x1 = fh ? w - 1 - ox : ox;
            const int y1 = fv ? h - 1 - oy : oy;
            const int sx = fd ? y1 : x1, sy = fd ? x1 : y1;
            std::memcpy(pixel(dst.get(), ox, oy), pixel(src.get(), sx, sy), 4);
        }
    return Image::from_surface(dst.release());
}

}  // namespace mirelune
