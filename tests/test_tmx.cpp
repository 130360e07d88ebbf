// TMX/TSX reading: every layer encoding, tile sets of each kind, infinite
// maps, flips, groups, objects and properties, and the errors naming the file.
// Fixture maps and tile-set PNGs are written into a temp dir by the tests.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/tmx.h"

namespace fs = std::filesystem;
using namespace mirelune;

namespace {

// Sheet geometry used throughout: 4 x 3 tiles (not square, so a transpose
// shows), 3 columns x 2 rows, margin 1, spacing 2, magenta between tiles.
constexpr int TW = 4, TH = 3, MARGIN = 1, SPACING = 2, COLS = 3, ROWS = 2;
// Two margins, three tiles and the two gaps between them: 2*1 + 3*4 + 2*2 = 18. SHEET_TILESET and
// several tests repeat these sizes as literal text, so a change to the constants must be made
// there too.
constexpr int SHEET_W = 2 * MARGIN + COLS * TW + (COLS - 1) * SPACING;  // 18
// The same sum down the sheet: 2*1 + 2*3 + 1*2 = 10.
constexpr int SHEET_H = 2 * MARGIN + ROWS * TH + (ROWS - 1) * SPACING;  // 10

// Every pixel of every tile is distinct: tile in red, x in green, y in blue.
Color tile_pixel(int tile, int x, int y) {
    // The factors keep every channel inside a byte: tile 5 gives red 210, x = 3 gives green 155, y
    // = 2 gives blue 125. Red would wrap from tile 7 on (290 becomes 34). Green is at least 5, so
    // no tile pixel can equal the magenta filler, which the colour-key test relies on.
    return Color(uint8_t(tile * 40 + 10), uint8_t(x * 50 + 5), uint8_t(y * 60 + 5), 255);
}

// Reads one pixel in whatever format the image's surface has, so results can be compared as plain
// colours. There is no bounds check: x and y must lie inside the image.
Color at(const Image& img, int x, int y) {
    SDL_Surface* s = img.surface();
    uint32_t v = 0;
    // Rows are found through pitch, since SDL may pad them beyond width times pixel size. Copying
    // BytesPerPixel bytes avoids an unaligned read and does not run past a pixel narrower than 32
    // bits.
    std::memcpy(&v, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                s->format->BytesPerPixel);
    Color c;
    SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

// Writes a whole 32-bit word, so the surface must have four bytes per pixel, as the RGBA32 sheet
// made in write_sheet does. Coordinates are not checked.
void put(SDL_Surface* s, int x, int y, Color c) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    row[x] = SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a);
}

// Replaces any earlier file of that name. The stream is a temporary, so it is flushed and closed
// at the end of the statement and the loader can read the file straight away.
void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Takes over the surface: it is freed once the picture is saved, so a caller must not touch it
// afterwards. ASSERT_EQ needs a function returning void, which is why success is not reported
// through a return value.
void save_png(SDL_Surface* s, const fs::path& p) {
    fs::create_directories(p.parent_path());
    ASSERT_EQ(IMG_SavePNG(s, p.string().c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
}

// Draws the sheet that SHEET_TILESET describes. A tile cut at the wrong place shows either magenta
// or a neighbour's colours, and expect_tile catches both.
void write_sheet(const fs::path& p) {
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, SHEET_W, SHEET_H, 32, SDL_PIXELFORMAT_RGBA32);
    // The fill comes before the tiles, so the margin and the gaps stay magenta after the loop has
    // drawn over the rest.
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 0, 255, 255));
    // Tiles run along the rows: tile 4 is column 4 % 3 = 1, row 4 / 3 = 1, so its top-left pixel
    // lands at x = 1 + 1*6 = 7, y = 1 + 1*5 = 6.
    for (int t = 0; t < COLS * ROWS; ++t)
        for (int y = 0; y < TH; ++y)
            for (int x = 0; x < TW; ++x)
                put(s, MARGIN + (t % COLS) * (TW + SPACING) + x,
                    MARGIN + (t / COLS) * (TH + SPACING) + y, tile_pixel(t, x, y));
    save_png(s, p);
}

void write_solid(const fs::path& p, int w, int h, Color c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    save_png(s, p);
}

// Standard base64 with padding, three bytes to four characters. A gid of 1 as the bytes 1, 0, 0, 0
// becomes "AQAAAA==": one full group, then a lone byte that gives two characters and two '='.
std::string base64(const std::vector<uint8_t>& in) {
    static const char* A = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        // Bytes absent from the last group stay zero in n, so the final real character gets zero
        // low bits.
        uint32_t n = uint32_t(in[i]) << 16;
        if (i + 1 < in.size()) n |= uint32_t(in[i + 1]) << 8;
        if (i + 2 < in.size()) n |= in[i + 2];
        out += A[(n >> 18) & 63];
        out += A[(n >> 12) & 63];
        // The third character carries bits of the second byte and the fourth those of the third,
        // so each turns into '=' when its byte does not exist.
        out += i + 1 < in.size() ? A[(n >> 6) & 63] : '=';
        out += i + 2 < in.size() ? A[n & 63] : '=';
    }
    return out;
}

// TMX stores binary gids as little-endian 32-bit words. Shifting gives that order on any host:
// 0x01020304 becomes 04 03 02 01.
std::vector<uint8_t> le_bytes(const std::vector<uint32_t>& gids) {
    std::vector<uint8_t> b;
    for (uint32_t g : gids)
        for (int k = 0; k < 4; ++k) b.push_back(uint8_t(g >> (8 * k)));
    return b;
}

// Compresses in one call. The window_bits argument picks the wrapper: 15 writes a zlib stream, and
// 15 + 16 tells zlib to write a gzip header and trailer instead.
std::vector<uint8_t> deflate_bytes(const std::vector<uint8_t>& in, int window_bits) {
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
    // The buffer is at least deflateBound bytes long, so a single deflate with Z_FINISH can
    // complete the stream without a loop.
    std::vector<uint8_t> out(deflateBound(&zs, in.size()) + 64);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = uInt(in.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    // total_out is read before deflateEnd, while the stream state is still valid, and trims the
    // buffer to the bytes really written.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

std::vector<uint8_t> zstd_bytes(const std::vector<uint8_t>& in) {
    // ZSTD_compressBound is the worst case for one call. The next line cuts the vector down to the
    // size that ZSTD_compress returns.
    std::vector<uint8_t> out(ZSTD_compressBound(in.size()));
    out.resize(ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3));
    return out;
}

// Writes w values to a line with a comma after every value but the last: six ones at width 3 give
// "1,1,1," and then "1,1,1". The newlines at the start, between rows and at the end make the
// reader accept white space around numbers.
std::string csv(const std::vector<uint32_t>& gids, int w) {
    std::string s = "\n";
    for (size_t i = 0; i < gids.size(); ++i) {
        s += std::to_string(gids[i]);
        if (i + 1 < gids.size()) s += ",";
        if ((i + 1) % w == 0) s += "\n";
    }
    return s;
}

// <data> element for gids in one of the encodings TMX allows.
std::string data_element(const std::string& enc, const std::vector<uint32_t>& gids, int w) {
    // The first two forms return early as they hold the gids as text. The remaining ones share the
    // base64 path below.
    if (enc == "csv") return "<data encoding=\"csv\">" + csv(gids, w) + "</data>";
    if (enc == "xml") {
        std::string s = "<data>";
        // An empty cell is written as a tile element with no gid attribute, so the reader has to
        // take a missing gid as 0.
        for (uint32_t g : gids) s += g ? "<tile gid=\"" + std::to_string(g) + "\"/>" : "<tile/>";
        return s + "</data>";
    }
    // Plain "base64" matches none of the three tests below, so its bytes go out uncompressed and
    // without a compression attribute.
    std::vector<uint8_t> raw = le_bytes(gids);
    std::string comp;
    // The comma operator keeps both assignments under the one if, so the payload and the attribute
    // naming its compression change together.
    if (enc == "zlib") raw = deflate_bytes(raw, 15), comp = " compression=\"zlib\"";
    if (enc == "gzip") raw = deflate_bytes(raw, 15 + 16), comp = " compression=\"gzip\"";
    if (enc == "zstd") raw = zstd_bytes(raw), comp = " compression=\"zstd\"";
    // Line breaks and spaces surround the payload, so the decoder must skip white space before it
    // checks the base64 characters.
    return "<data encoding=\"base64\"" + comp + ">\n   " + base64(raw) + "\n  </data>";
}

// Returns the XML header and an opening map tag that the caller has to close. The extra text goes
// inside the tag, so it needs a leading space, as in ' infinite="1"'.
std::string map_open(int w, int h, const std::string& extra = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<map version=\"1.10\" tiledversion=\"1.10.2\" orientation=\"orthogonal\" "
           "renderorder=\"right-down\" width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" tilewidth=\"" +
           std::to_string(TW) + "\" tileheight=\"" + std::to_string(TH) + "\"" + extra + ">\n";
}

// With firstgid 1, gids 1 to 6 stand for tiles 0 to 5 of the sheet, which is why the tests ask for
// gid n and expect tile n - 1.
const std::string SHEET_TILESET =
    "<tileset firstgid=\"1\" name=\"sheet\" tilewidth=\"4\" tileheight=\"3\" spacing=\"2\" "
    "margin=\"1\" tilecount=\"6\" columns=\"3\"><image source=\"sheet.png\" width=\"18\" "
    "height=\"10\"/></tileset>\n";

// Gives a test its own directory with sheet.png already in it. Maps are written there and loaded
// from there, so their relative image and tile-set paths resolve inside it.
class TmxTest : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        // Suite and test name make the directory unique within a run, and the process id in its
        // parent keeps test processes running at the same time apart.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        // Parameterised tests have slashes in their names, as in "All/TmxEncoding". Left alone,
        // these would turn into nested directories.
        for (char& c : name)
            if (c == '/') c = '_';
        dir = fs::temp_directory_path() / ("mirelune_tmx_" + std::to_string(getpid())) / name;
        // Clears what an earlier process with the same id may have left, so that a stale file
        // cannot satisfy a test.
        fs::remove_all(dir);
        fs::create_directories(dir);
        write_sheet(dir / "sheet.png");
    }
    void TearDown() override { fs::remove_all(dir); }
    // The path is normalised because tests compare it as a string with paths that the loader
    // reports.
    std::string file(const std::string& rel) const {
        return (dir / rel).lexically_normal().string();
    }
    // Always writes the same map.tmx, so a second call replaces the first map: load the earlier
    // one before writing again. The default 3 x 2 size matches layers of six cells.
    std::string write_map(const std::string& body, int w = 3, int h = 2,
                          const std::string& extra = "") {
        write_file(dir / "map.tmx", map_open(w, h, extra) + body + "</map>\n");
        return file("map.tmx");
    }
};

// Compares size and every pixel, stopping at the first difference. A failed ASSERT here returns
// from this helper alone; the calling test carries on.
void expect_tile(const Image& img, int tile) {
    ASSERT_TRUE(img);
    ASSERT_EQ(img.width(), TW);
    ASSERT_EQ(img.height(), TH);
    for (int y = 0; y < TH; ++y)
        for (int x = 0; x < TW; ++x)
            ASSERT_EQ(at(img, x, y), tile_pixel(tile, x, y))
                << "tile " << tile << " at " << x << "," << y;
}

// --- encodings -------------------------------------------------------------

class TmxEncoding : public TmxTest, public ::testing::WithParamInterface<const char*> {};

// The six gids fill a 3 x 2 layer: 1, 0, 6 in the top row and the three with flag bits below.
// Running the same list through every encoding shows that the decoders agree.
TEST_P(TmxEncoding, DecodesGidsWithFlagBitsAndCutsTheSheet) {
    // Flag bits on large values check the unsigned 32-bit handling in each decoder.
    const std::vector<uint32_t> gids = {
        1, 0, 6, TMX_FLIP_H | 2, TMX_FLAG_MASK | 5, TMX_ROTATE_HEX120 | 3};
    // GetParam supplies the encoding name, and data_element turns it into the matching data tag.
    const std::string path =
        write_map(SHEET_TILESET + "<layer id=\"1\" name=\"ground\" width=\"3\" height=\"2\">" +
                  data_element(GetParam(), gids, 3) + "</layer>\n");
    const TmxImageMap map = TmxImageMap::load(path);
    ASSERT_EQ(map.tile_layers.size(), 1u);
    const TmxTileLayer& l = map.tile_layers[0];
    EXPECT_EQ(l.name, "ground");
    EXPECT_EQ(l.width, 3);
    EXPECT_EQ(l.height, 2);
    // The layer keeps gids exactly as stored, flag bits included; they are interpreted later, in
    // tile_image.
    EXPECT_EQ(l.gids, gids);
    EXPECT_EQ(l.gid_at(2, 0), 6u);
    // Column 3 is one past the right edge. It must read as empty and not run on into the first
    // cell of the next row.
    EXPECT_EQ(l.gid_at(3, 0), 0u);
    EXPECT_EQ(l.gid_at(0, -1), 0u);
    expect_tile(map.tile_image(l.gid_at(0, 0)), 0);
    expect_tile(map.tile_image(l.gid_at(2, 0)), 5);
    // Only the hexagonal bit set: it is cleared and the tile is drawn unflipped.
    expect_tile(map.tile_image(l.gid_at(2, 1)), 2);
    // Gid 0 means no tile, so the result is an image that tests false and not an error.
    EXPECT_FALSE(map.tile_image(0));
}

// Each value becomes a test of its own with its own directory. The strings must be ones that
// data_element knows, since an unknown name would be written as plain base64.
INSTANTIATE_TEST_SUITE_P(All, TmxEncoding,
                         ::testing::Values("csv", "xml", "base64", "zlib", "gzip", "zstd"));

TEST_F(TmxTest, InfiniteMapChunksWithNegativeCoordinates) {
    // Chunk a covers cells -16 to -1 both ways, and b covers x 16 to 31, y 0 to 15. Together they
    // span x -16 to 31 and y -16 to 15, which is 48 x 32 cells.
    std::vector<uint32_t> a(16 * 16, 0), b(16 * 16, 0);
    a[0] = 1;             // cell (-16, -16)
    // The last index of the chunk, 15*16 + 15 = 255, is its bottom-right cell: -16 + 15 = -1 on
    // both axes.
    a[15 * 16 + 15] = 2;  // cell (-1, -1)
    b[3] = 3;             // cell (19, 0)
    const auto chunk = [](int x, int y, const std::vector<uint32_t>& g) {
        return "<chunk x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
               "\" width=\"16\" height=\"16\">" + csv(g, 16) + "</chunk>";
    };
    const std::string path = write_map(
        SHEET_TILESET +
            "<layer id=\"1\" name=\"a\" width=\"48\" height=\"32\"><data encoding=\"csv\">" +
            chunk(-16, -16, a) + chunk(16, 0, b) +
            "</data></layer>\n<layer id=\"2\" name=\"empty\" width=\"48\" height=\"32\">"
            "<data encoding=\"csv\"/></layer>\n",
        48, 32, " infinite=\"1\"");
    const TmxImageMap map = TmxImageMap::load(path);
    EXPECT_TRUE(map.infinite);
    ASSERT_EQ(map.tile_layers.size(), 2u);
    const TmxTileLayer& l = map.tile_layers[0];
    // On an infinite map the origin comes from the chunks. gid_at takes map coordinates, so the
    // negative cells below are valid arguments and not offsets into the vector.
    EXPECT_EQ(l.x0, -16);
    EXPECT_EQ(l.y0, -16);
    EXPECT_EQ(l.width, 48);
    EXPECT_EQ(l.height, 32);
    EXPECT_EQ(l.gid_at(-16, -16), 1u);
    EXPECT_EQ(l.gid_at(-1, -1), 2u);
    EXPECT_EQ(l.gid_at(19, 0), 3u);
    EXPECT_EQ(l.gid_at(0, -16), 0u);  // between the chunks: empty
    // A layer without chunks has no cells, whatever its width attribute says; here that attribute
    // is 48.
    EXPECT_EQ(map.tile_layers[1].width, 0);
    EXPECT_EQ(map.x0, -16);
    EXPECT_EQ(map.y0, -16);
    EXPECT_EQ(map.width, 48);
    EXPECT_EQ(map.height, 32);
}

// --- tile sets ---------------------------------------------------------------

TEST_F(TmxTest, ExternalEmbeddedAndCollectionTilesets) {
    // The TSX lives in a sub-folder and names its image relative to itself.
    fs::create_directories(dir / "sets" / "img");
    // This copy sits beside the TSX and nowhere near the map, so resolving the image against the
    // map's own directory would fail to find it.
    fs::copy_file(dir / "sheet.png", dir / "sets" / "img" / "sheet2.png");
    write_file(dir / "sets" / "ext.tsx",
               "<?xml version=\"1.0\"?>\n<tileset version=\"1.10\" name=\"ext\" tilewidth=\"4\" "
               "tileheight=\"3\" spacing=\"2\" margin=\"1\" tilecount=\"6\" columns=\"3\">"
               "<tileoffset x=\"2\" y=\"-1\"/><image source=\"img/sheet2.png\" width=\"18\" "
               "height=\"10\"/><tile id=\"1\"><properties><property name=\"k\" value=\"v\"/>"
               "</properties></tile></tileset>\n");
    write_solid(dir / "art" / "big.png", 8, 6, Color(10, 20, 30));
    write_solid(dir / "art" / "small.png", 2, 2, Color(40, 50, 60, 128));
    const std::string path = write_map(
        // Listed out of gid order on purpose.
        "<tileset firstgid=\"20\" name=\"objects\" tilewidth=\"8\" tileheight=\"6\" "
        "tilecount=\"2\" "
        "columns=\"0\"><grid orientation=\"orthogonal\" width=\"1\" height=\"1\"/>"
        "<tile id=\"0\"><image source=\"art/big.png\" width=\"8\" height=\"6\"/></tile>"
        "<tile id=\"7\"><image source=\"art/small.png\" width=\"2\" height=\"2\"/></tile>"
        "</tileset>\n" +
        SHEET_TILESET + "<tileset firstgid=\"7\" source=\"sets/ext.tsx\"/>\n");
    const TmxImageMap map = TmxImageMap::load(path);
    // The file lists firstgid 20, 1 and 7; after loading they must stand as 1, 7 and 20, with
    // tile_images in the same order.
    ASSERT_EQ(map.tilesets.size(), 3u);
    EXPECT_EQ(map.tilesets[0].firstgid, 1);
    EXPECT_EQ(map.tilesets[1].firstgid, 7);
    EXPECT_EQ(map.tilesets[1].name, "ext");
    EXPECT_EQ(map.tilesets[1].image_path, file("sets/img/sheet2.png"));
    EXPECT_EQ(map.tilesets[1].offset_x, 2);
    EXPECT_EQ(map.tilesets[1].offset_y, -1);
    EXPECT_EQ(map.tile_images[1].size(), 6u);
    // A collection has one image per tile and no common sheet, so its path stays empty.
    EXPECT_TRUE(map.tilesets[2].image_path.empty());

    expect_tile(map.tile_image(1), 0);
    expect_tile(map.tile_image(6), 5);
    expect_tile(map.tile_image(7), 0);   // first tile of the TSX
    // 11 - 7 = 4, and tile 4 of three columns is row 1, column 1.
    expect_tile(map.tile_image(11), 4);  // second row, second column of the TSX
    // Gids 12 and 20 are the edges: 12 is the TSX's sixth and last tile (7 + 5), and 20 is the
    // collection's firstgid.
    EXPECT_EQ(map.tileset_for(12), &map.tilesets[1]);
    EXPECT_EQ(map.tileset_for(20), &map.tilesets[2]);

    // 27 is firstgid 20 plus tile id 7. Ids in a collection may jump, so they have to be looked up
    // by id and not by position.
    const Image big = map.tile_image(20), small = map.tile_image(27);
    ASSERT_TRUE(big);
    EXPECT_EQ(big.width(), 8);
    EXPECT_EQ(big.height(), 6);
    EXPECT_EQ(at(big, 7, 5), Color(10, 20, 30));
    ASSERT_TRUE(small);
    EXPECT_EQ(small.width(), 2);
    // The alpha of 128 must survive both the PNG and the conversion made on loading.
    EXPECT_EQ(at(small, 1, 1), Color(40, 50, 60, 128));
    EXPECT_FALSE(map.tile_image(23));  // a gap in the collection's ids
    EXPECT_FALSE(map.tile_image(13));  // past the TSX's 6 tiles, before the collection
}

TEST_F(TmxTest, SheetWithoutColumnsOrCountAndTransparentColour) {
    // Older files omit columns/tilecount; `trans` keys a colour out.
    const std::string path = write_map(
        "<tileset firstgid=\"1\" name=\"s\" tilewidth=\"4\" tileheight=\"3\" spacing=\"2\" "
        "margin=\"1\">"
        "<image source=\"sheet.png\" trans=\"ff00ff\"/></tileset>\n");
    const TmxImageMap map = TmxImageMap::load(path);
    // Both values have to be worked out from the picture: 18 pixels less the margins hold three
    // 4-pixel tiles with 2-pixel gaps, and 10 pixels hold two rows of 3, which gives 6 tiles.
    EXPECT_EQ(map.tilesets[0].columns, 3);
    EXPECT_EQ(map.tilesets[0].tilecount, 6);
    expect_tile(map.tile_image(5), 4);

    // Takes the whole sheet as one 18 x 10 tile so that margin pixels can be inspected. The colour
    // has a '#' and capitals here and neither above: both spellings must work.
    const std::string whole = write_map(
        "<tileset firstgid=\"1\" name=\"s\" tilewidth=\"18\" tileheight=\"10\">"
        "<image source=\"sheet.png\" trans=\"#FF00FF\"/></tileset>\n");
    // The map is a temporary that is gone after this statement, so the image has to keep its
    // pixels alive by itself.
    const Image img = TmxImageMap::load(whole).tile_image(1);
    EXPECT_EQ(at(img, 0, 0).a, 0);                  // magenta margin keyed out
    EXPECT_EQ(at(img, 1, 1), tile_pixel(0, 0, 0));  // tile pixels kept
}

// --- flips -------------------------------------------------------------------

struct FlipCase {
    uint32_t flags;
    int w, h;            // size of the result
    // Two neighbouring pixels are enough to tell the orientations apart. The 180-degree turn and
    // the H+V+D case both start at source (3, 2), but the next pixel is (2, 2) in one and (3, 1)
    // in the other.
    int src_x0, src_y0;  // source pixel shown at the result's top-left
    int src_x1, src_y1;  // source pixel shown at the result's (1, 0)
};

TEST_F(TmxTest, FlipsAreAppliedAsTiledDoes) {
    // The map has a tile set and no layers; tile_image needs nothing more.
    const std::string path = write_map(SHEET_TILESET);
    const TmxImageMap map = TmxImageMap::load(path);
    // Source tile is 4 x 3. Tiled: diagonal (transpose) first, then H, then V.
    const FlipCase cases[] = {
        {TMX_FLIP_H, 4, 3, 3, 0, 2, 0},
        {TMX_FLIP_V, 4, 3, 0, 2, 1, 2},
        {TMX_FLIP_H | TMX_FLIP_V, 4, 3, 3, 2, 2, 2},  // 180 degrees
        {TMX_FLIP_D, 3, 4, 0, 0, 0, 1},               // transpose
        {TMX_FLIP_H | TMX_FLIP_D, 3, 4, 0, 2, 0, 1},  // 90 degrees clockwise
        {TMX_FLIP_V | TMX_FLIP_D, 3, 4, 3, 0, 3, 1},  // 90 degrees counter-clockwise
        {TMX_FLAG_MASK, 3, 4, 3, 2, 3, 1},            // H+V+D, hexagonal bit ignored
    };
    for (const FlipCase& c : cases) {
        SCOPED_TRACE(c.flags);
        // Gid 4 with firstgid 1 is tile 3. For H+D, the transpose makes result (x, y) show source
        // (y, x) in a 3 x 4 image; the mirror then makes it (y, 2 - x), so the top-left shows (0,
        // 2) and its right neighbour (0, 1).
        const Image img = map.tile_image(c.flags | 4);  // tile 3
        ASSERT_TRUE(img);
        ASSERT_EQ(img.width(), c.w);
        ASSERT_EQ(img.height(), c.h);
        EXPECT_EQ(at(img, 0, 0), tile_pixel(3, c.src_x0, c.src_y0));
        EXPECT_EQ(at(img, 1, 0), tile_pixel(3, c.src_x1, c.src_y1));
    }
    // The stored tile is not changed by making flipped copies.
    expect_tile(map.tile_image(4), 3);
}

// --- layers, groups, objects -------------------------------------------------

TEST_F(TmxTest, GroupsFlattenInOrderWithVisibilityOpacityAndOffsets) {
    // Every layer shares the same valid cells, since this test looks at attributes and order, not
    // at gids.
    const std::string one = data_element("csv", {1, 1, 1, 1, 1, 1}, 3);
    const auto layer = [&](const std::string& name, const std::string& attrs = "") {
        return "<layer name=\"" + name + "\" width=\"3\" height=\"2\"" + attrs + ">" + one +
               "</layer>\n";
    };
    const std::string path = write_map(
        SHEET_TILESET + "<editorsettings><export format=\"tmx\"/></editorsettings>\n" +
        layer("bottom") + "<group name=\"empty\"/>\n" +
        "<group name=\"outer\" opacity=\"0.5\" offsetx=\"10\" offsety=\"-4\">" +
        layer("in-outer", " opacity=\"0.5\" offsetx=\"1.5\"") +
        "<objectgroup name=\"o\"><object id=\"3\" name=\"in-group\" x=\"1\" y=\"2\"/></objectgroup>"
        "<group name=\"hidden\" visible=\"0\" offsety=\"4\">" +
        layer("deep") + "</group></group>\n" +
        "<imagelayer name=\"pic\"><image source=\"x.png\"/></imagelayer>\n" +
        layer("top", " visible=\"0\"") + "<future-element a=\"b\"><nested/></future-element>\n");
    const TmxImageMap map = TmxImageMap::load(path);
    // The empty group, the image layer, the editor settings and the unknown element add no tile
    // layer and must not stop the load.
    ASSERT_EQ(map.tile_layers.size(), 4u);
    const char* names[] = {"bottom", "in-outer", "deep", "top"};
    // Groups are walked where they stand, so a nested layer comes after what precedes its group
    // and before what follows it.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(map.tile_layers[i].name, names[i]);
    const TmxTileLayer &bottom = map.tile_layers[0], &inner = map.tile_layers[1],
                       &deep = map.tile_layers[2], &top = map.tile_layers[3];
    EXPECT_TRUE(bottom.visible);
    EXPECT_DOUBLE_EQ(bottom.opacity, 1.0);
    EXPECT_TRUE(inner.visible);
    // Opacities multiply through the groups, 0.5 * 0.5 = 0.25, while offsets add up: 10 + 1.5 =
    // 11.5 across and -4 + 0 down.
    EXPECT_DOUBLE_EQ(inner.opacity, 0.25);
    EXPECT_DOUBLE_EQ(inner.offset_x, 11.5);
    EXPECT_DOUBLE_EQ(inner.offset_y, -4);
    EXPECT_FALSE(deep.visible);  // hidden by its group
    EXPECT_DOUBLE_EQ(deep.opacity, 0.5);
    // The outer group's -4 and the hidden group's 4 cancel out, which shows that both levels are
    // counted.
    EXPECT_DOUBLE_EQ(deep.offset_y, 0);
    EXPECT_FALSE(top.visible);
    ASSERT_EQ(map.objects.size(), 1u);
    EXPECT_EQ(map.objects[0].name, "in-group");
}

TEST_F(TmxTest, ObjectsOfEveryLayerInFileOrderWithTypedProperties) {
    // The template has a size, a type and two properties but no position. The object that uses it
    // repeats one of those properties, so inheriting and overriding are both covered.
    write_file(dir / "tpl" / "crate.tx",
               "<?xml version=\"1.0\"?><template><object name=\"crate\" type=\"buy_zone\" "
               "width=\"16\" height=\"8\"><properties><property name=\"weapons\" type=\"int\" "
               "value=\"31\"/><property name=\"label\" value=\"from template\"/></properties>"
               "</object></template>");
    const std::string path = write_map(
        "<objectgroup id=\"2\" name=\"first\">"
        "<object id=\"1\" name=\"player\" type=\"start\" x=\"100.5\" y=\"40.25\"><point/></object>"
        "<object id=\"2\" class=\"collision\" x=\"0\" y=\"0\" width=\"32.75\" height=\"8\"/>"
        "</objectgroup>\n"
        "<layer name=\"between\" width=\"3\" height=\"2\"><data "
        "encoding=\"csv\">0,0,0,0,0,0</data></layer>\n"
        "<objectgroup id=\"3\" name=\"second\">"
        "<object id=\"7\" name=\"zone\" type=\"buy_zone\" x=\"-3\" y=\"5\" width=\"20\" "
        "height=\"10\">"
        "<properties>"
        "<property name=\"weapons\" type=\"int\" value=\"31\"/>"
        "<property name=\"price\" type=\"float\" value=\"12.5\"/>"
        "<property name=\"open\" type=\"bool\" value=\"true\"/>"
        "<property name=\"closed\" type=\"bool\" value=\"false\"/>"
        "<property name=\"label\" value=\"M1911\"/>"
        "<property name=\"tint\" type=\"color\" value=\"#80ff0010\"/>"
        "<property name=\"sound\" type=\"file\" value=\"sfx/buy.wav\"/>"
        "<property name=\"target\" type=\"object\" value=\"2\"/>"
        "<property name=\"notes\">line one\nline two</property>"
        "</properties><ellipse/></object>"
        "<object id=\"8\" name=\"player\" x=\"1\" y=\"1\"/>"
        "<object id=\"9\" template=\"tpl/crate.tx\" x=\"50\" y=\"60\"><properties>"
        "<property name=\"label\" value=\"own\"/></properties></object>"
        "</objectgroup>\n");
    const TmxImageMap map = TmxImageMap::load(path);
    // Two objects from the first group and three from the second, joined into one list; the tile
    // layer between the groups does not disturb the order.
    ASSERT_EQ(map.objects.size(), 5u);
    const TmxObject& player = map.objects[0];
    EXPECT_EQ(player.id, 1);
    EXPECT_EQ(player.type, "start");
    EXPECT_DOUBLE_EQ(player.x, 100.5);
    EXPECT_DOUBLE_EQ(player.y, 40.25);
    EXPECT_EQ(map.objects[1].type, "collision");  // written as `class` by Tiled 1.9
    EXPECT_DOUBLE_EQ(map.objects[1].width, 32.75);
    // Object 8 is also named "player". Comparing addresses proves which of the two was returned.
    EXPECT_EQ(map.find_object_by_name("player"), &map.objects[0]);  // the first one counts
    EXPECT_EQ(map.find_object_by_name("nobody"), nullptr);

    const TmxObject& zone = map.objects[2];
    EXPECT_EQ(zone.name, "zone");
    EXPECT_DOUBLE_EQ(zone.x, -3);
    ASSERT_EQ(zone.properties.size(), 9u);
    EXPECT_EQ(zone.properties[0].first, "weapons");  // file order kept
    EXPECT_EQ(zone.properties[8].first, "notes");
    using T = TmxProperty::Type;
    const TmxProperty* p = find_property(zone.properties, "weapons");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->type, T::Int);
    EXPECT_EQ(p->int_value, 31);
    p = find_property(zone.properties, "price");
    EXPECT_EQ(p->type, T::Float);
    EXPECT_DOUBLE_EQ(p->float_value, 12.5);
    EXPECT_EQ(find_property(zone.properties, "open")->type, T::Bool);
    EXPECT_TRUE(find_property(zone.properties, "open")->bool_value);
    EXPECT_FALSE(find_property(zone.properties, "closed")->bool_value);
    p = find_property(zone.properties, "label");
    EXPECT_EQ(p->type, T::String);
    EXPECT_EQ(p->text, "M1911");
    p = find_property(zone.properties, "tint");
    EXPECT_EQ(p->type, T::Color);
    EXPECT_EQ(p->text, "#80ff0010");
    // TMX writes colours with alpha first, so 80 ff 00 10 is alpha 0x80, red 0xff, green 0x00,
    // blue 0x10. The Color arguments put alpha last.
    EXPECT_EQ(p->color_value, Color(0xff, 0x00, 0x10, 0x80));
    p = find_property(zone.properties, "sound");
    EXPECT_EQ(p->type, T::File);
    EXPECT_EQ(p->text, "sfx/buy.wav");
    p = find_property(zone.properties, "target");
    EXPECT_EQ(p->type, T::Object);
    // An object property holds the id of its target, kept in int_value as a number and not
    // resolved to a pointer.
    EXPECT_EQ(p->int_value, 2);
    // This property has its text inside the element and no value attribute, the form used for
    // several lines, and the line break must be kept.
    EXPECT_EQ(find_property(zone.properties, "notes")->text, "line one\nline two");
    EXPECT_EQ(find_property(zone.properties, "missing"), nullptr);

    // A template gives the defaults; the object's own values win.
    const TmxObject& crate = map.objects[4];
    EXPECT_EQ(crate.name, "crate");
    EXPECT_EQ(crate.type, "buy_zone");
    EXPECT_DOUBLE_EQ(crate.x, 50);
    EXPECT_DOUBLE_EQ(crate.width, 16);
    // Properties merge one by one: "label" is replaced by the object's own value, while "weapons"
    // still comes through from the template.
    EXPECT_EQ(find_property(crate.properties, "weapons")->int_value, 31);
    EXPECT_EQ(find_property(crate.properties, "label")->text, "own");
}

// Sizes at the int limits that still describe a map: read without overflow,
// and only the tiles inside the image exist.
TEST_F(TmxTest, SheetGeometryAtTheIntLimitsCutsOnlyTilesInsideTheImage) {
    struct Case {
        const char* attrs;
        std::vector<int> tiles;
    };
    // In the first case tile 1 would start at 1 + 4 + 2147483647, past the int range, so tile 0 is
    // left alone. A huge margin leaves no tile at all. In the last case all tiles share one row,
    // and tile 3 would start at 1 + 3*6 = 19, beyond the 18-pixel width.
    const std::vector<Case> cases = {
        {"spacing=\"2147483647\" margin=\"1\" columns=\"3\" tilecount=\"6\"", {0}},
        {"spacing=\"2\" margin=\"2147483647\"", {}},
        {"spacing=\"2\" margin=\"1\" columns=\"3\" tilecount=\"2147483647\"", {0, 1, 2, 3, 4, 5}},
        {"spacing=\"2\" margin=\"1\" columns=\"2147483647\" tilecount=\"4\"", {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrs);
        const std::string path = write_map(
            std::string("<tileset firstgid=\"1\" name=\"s\" tilewidth=\"4\" tileheight=\"3\" ") +
            c.attrs + "><image source=\"sheet.png\"/></tileset>" +
            "<objectgroup><object id=\"1\" x=\"0\" y=\"0\"><properties><property name=\"f\" "
            "type=\"float\" value=\"1e300\"/></properties></object></objectgroup>");
        const TmxImageMap map = TmxImageMap::load(path);
        std::vector<int> ids;
        for (const auto& [id, img] : map.tile_images.at(0)) ids.push_back(id);
        // Comparing the whole id list catches a tile too many as well as one too few.
        EXPECT_EQ(ids, c.tiles);
        // A float far beyond int64 keeps its value; its whole part saturates.
        const TmxProperty* f = find_property(map.objects.at(0).properties, "f");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->float_value, 1e300);
        EXPECT_EQ(f->int_value, INT64_MAX);
    }
}

// --- errors ------------------------------------------------------------------

struct ErrorCase {
    // Shown by SCOPED_TRACE, so a failure tells which case it belongs to.
    const char* what;
    // A lone "!" means that no file is written at all, which is how the missing map is tested.
    std::string body;  // written after the map's opening tag ("!" + text: whole file)
    std::string file;  // the file the error must name, relative to the test dir
};

TEST_F(TmxTest, EveryFailureIsOneAssetErrorNamingTheFile) {
    write_file(dir / "bad.tsx", "<tileset name=\"x\" tilewidth=\"4\"");
    write_file(dir / "noimage.tsx",
               "<tileset name=\"x\" tilewidth=\"4\" tileheight=\"3\"><image "
               "source=\"gone.png\"/></tileset>");
    write_file(dir / "notpng.png", "this is not a png");
    // Opening a pipe for reading blocks until somebody opens it for writing, and nobody does here,
    // so a loader that opened it would hang the test.
    ASSERT_EQ(::mkfifo((dir / "pipe.tsx").c_str(), 0600), 0);
    const std::string layer_open = "<layer name=\"l\" width=\"3\" height=\"2\">";
    // Images whose headers claim more pixels than any sheet: refused before decoding.
    write_file(
        dir / "huge.png",
        std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0"
                    "\0\0\0\0\0\0\0\0IEND\xae\x42\x60\x82",
                    45));
    // A sheet whose end is lost after a broken chunk. The decoder under us
    // ignores short reads and can loop on stale bytes (seen while fuzzing), so
    // a PNG must hold every chunk whole up to IEND.
    {
        // The braces close this stream and drop the buffer before the other fixtures are made.
        std::ifstream in(dir / "sheet.png", std::ios::binary);
        std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An IEND chunk has no data: 4 bytes of length, 4 of type and 4 of checksum make the 12
        // bytes cut off.
        png.resize(png.size() - 12);  // no IEND
        // The explicit length of 19 is needed because the literal contains zero bytes, and a
        // std::string built without it would stop at the first. It covers length, type, seven data
        // bytes and checksum.
        png += std::string("\0\0\0\x07tIME\x07\xe9\x01\x01\0\0\0\xde\xad\xbe\xef", 19);
        write_file(dir / "cut.png", png);
    }
    write_file(
        dir / "huge.gif",
        std::string("GIF89a\x01\0\x01\0\0\0\0\x21\xf9\x04\0\0\0\0\0\x2c\0\0\0\0\xff\xff\xff\xff\0",
                    31));
    const auto image_set = [](const std::string& png) {
        return "<tileset firstgid=\"1\" name=\"s\" tilewidth=\"4\" tileheight=\"3\"><image "
               "source=\"" +
               png + "\"/></tileset>";
    };
    // Starts with "!" since the infinite attribute belongs to the map tag, which write_map would
    // otherwise supply. Cases built on it must close data, layer and map themselves.
    const std::string infinite_open =
        "!" + map_open(1, 1, " infinite=\"1\"") + "<layer name=\"l\"><data encoding=\"csv\">";
    // Takes 64-bit coordinates and prints them as they are, so the limits reach the reader as text
    // without being narrowed here.
    const auto chunk = [](int64_t x, int64_t y) {
        return "<chunk x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
               "\" width=\"1\" height=\"1\">1</chunk>";
    };
    const auto prop = [](const std::string& type, const std::string& value) {
        return "<objectgroup><object id=\"1\" x=\"0\" y=\"0\"><properties><property name=\"p\" "
               "type=\"" +
               type + "\" value=\"" + value + "\"/></properties></object></objectgroup>";
    };
    // Builds properly closed groups, so the XML is well formed and the depth alone can be the
    // reason for refusal.
    const auto nested_groups = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "<group>";
        for (int i = 0; i < depth; ++i) s += "</group>";
        return s;
    };
    // Half the cell bound each, zlib zeros: the second is refused before it is inflated.
    const std::string big_layer =
        "<layer name=\"big\" width=\"4096\" height=\"2049\"><data encoding=\"base64\" "
        "compression=\"zlib\">" +
        base64(deflate_bytes(std::vector<uint8_t>(size_t(4096) * 2049 * 4, 0), 15)) +
        "</data></layer>";
    // A 2 x 2 layer whose zlib data inflates to a megabyte must be refused, not inflated.
    const std::string bomb = base64(deflate_bytes(std::vector<uint8_t>(1 << 20, 0), 15));
    // Several values sit just past a limit. 4294967296 is 2^32, one more than a gid can hold, and
    // 4294967327 is 2^32 + 31, which would wrap to a plausible 31. A 2 x 2 layer needs 16 bytes
    // where the bomb yields 1048576. A big_layer has 4096 * 2049 = 8392704 cells, so two of them
    // make 16785408.
    const std::vector<ErrorCase> cases = {
        {"missing map", "!", "absent.tmx"},
        {"malformed XML", "!<map orientation=\"orthogonal\" width=\"3\"", "map.tmx"},
        {"not a map", "!<tileset/>", "map.tmx"},
        {"isometric",
         "!<map orientation=\"isometric\" width=\"1\" height=\"1\" tilewidth=\"4\" "
         "tileheight=\"3\"/>",
         "map.tmx"},
        {"missing tsx", "<tileset firstgid=\"1\" source=\"nowhere/t.tsx\"/>", "nowhere/t.tsx"},
        {"malformed tsx", "<tileset firstgid=\"1\" source=\"bad.tsx\"/>", "bad.tsx"},
        // A pipe would hold the reader for good: refused without opening it.
        {"tsx that is a pipe", "<tileset firstgid=\"1\" source=\"pipe.tsx\"/>", "pipe.tsx"},
        {"missing image of a tsx", "<tileset firstgid=\"1\" source=\"noimage.tsx\"/>", "gone.png"},
        {"broken image",
         "<tileset firstgid=\"1\" name=\"s\" tilewidth=\"4\" tileheight=\"3\"><image "
         "source=\"notpng.png\"/></tileset>",
         "notpng.png"},
        {"short csv", layer_open + "<data encoding=\"csv\">1,2,3,4,5</data></layer>", "map.tmx"},
        {"long csv", layer_open + "<data encoding=\"csv\">1,2,3,4,5,6,7</data></layer>", "map.tmx"},
        {"csv word", layer_open + "<data encoding=\"csv\">1,2,x,4,5,6</data></layer>", "map.tmx"},
        {"csv over 32 bits",
         layer_open + "<data encoding=\"csv\">1,2,4294967296,4,5,6</data></layer>", "map.tmx"},
        {"bad base64", layer_open + "<data encoding=\"base64\">AAAA*AAA</data></layer>", "map.tmx"},
        {"short base64", layer_open + "<data encoding=\"base64\">AAAAAAAA</data></layer>",
         "map.tmx"},
        {"corrupt zlib",
         layer_open + "<data encoding=\"base64\" compression=\"zlib\">AAAAAAAAAAAA</data></layer>",
         "map.tmx"},
        {"zlib bomb",
         "<layer name=\"l\" width=\"2\" height=\"2\"><data encoding=\"base64\" "
         "compression=\"zlib\">" +
             bomb + "</data></layer>",
         "map.tmx"},
        {"corrupt zstd",
         layer_open + "<data encoding=\"base64\" compression=\"zstd\">KLUv/QBYAQ==</data></layer>",
         "map.tmx"},
        {"unknown compression",
         layer_open + "<data encoding=\"base64\" compression=\"lzma\">AAAA</data></layer>",
         "map.tmx"},
        {"huge layer",
         "<layer name=\"l\" width=\"100000\" height=\"100000\"><data "
         "encoding=\"csv\">1</data></layer>",
         "map.tmx"},
        {"bad int property",
         "<objectgroup><object id=\"1\" x=\"0\" y=\"0\"><properties><property name=\"weapons\" "
         "type=\"int\" value=\"abc\"/></properties></object></objectgroup>",
         "map.tmx"},
        {"bad coordinate", "<objectgroup><object id=\"1\" x=\"left\" y=\"0\"/></objectgroup>",
         "map.tmx"},
        {"missing template",
         "<objectgroup><object id=\"1\" template=\"t/none.tx\" x=\"0\" y=\"0\"/></objectgroup>",
         "t/none.tx"},
        // Numbers a crafted file uses to overflow sizes or conversions.
        {"chunks at the int limits",
         infinite_open + chunk(INT_MIN, INT_MIN) + chunk(INT_MAX, INT_MAX) +
             "</data></layer></map>",
         "map.tmx"},
        {"chunks far apart",
         infinite_open + chunk(-8000000, -8000000) + chunk(8000000, 8000000) +
             "</data></layer></map>",
         "map.tmx"},
        {"map wider than int pixels", "!" + map_open(INT_MAX, 1) + "</map>", "map.tmx"},
        {"map area too large", "!" + map_open(100000, 100000) + "</map>", "map.tmx"},
        {"int property of 1e30", prop("int", "1e30"), "map.tmx"},
        {"int property past 32 bits", prop("int", "4294967327"), "map.tmx"},
        {"object past the extent",
         "<objectgroup><object id=\"1\" x=\"1e30\" y=\"0\"/></objectgroup>", "map.tmx"},
        {"tile offset at the int limit",
         "<tileset firstgid=\"1\" name=\"s\" tilewidth=\"4\" tileheight=\"3\"><tileoffset "
         "x=\"2147483647\" y=\"0\"/></tileset>",
         "map.tmx"},
        {"columns without a count past int",
         "<tileset firstgid=\"1\" name=\"s\" tilewidth=\"4\" tileheight=\"3\" "
         "columns=\"2147483647\"><image source=\"sheet.png\"/></tileset>",
         "map.tmx"},
        {"png claiming 100000 x 100000", image_set("huge.png"), "huge.png"},
        {"png cut short before its IEND", image_set("cut.png"), "cut.png"},
        {"gif sheet (its reader is not safe on crafted files)", image_set("huge.gif"), "huge.gif"},
        {"groups nested 100 deep", nested_groups(100), "map.tmx"},
        {"layers holding too many cells together", big_layer + big_layer, "map.tmx"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases share map.tmx and overwrite it in turn, while the fixtures made above stay in
        // place for all of them.
        std::string path = file("map.tmx");
        // A separate name is used here, so the case does not depend on whether map.tmx has been
        // written yet.
        if (c.body == "!")
            path = file("absent.tmx");
        else if (c.body[0] == '!')
            write_file(dir / "map.tmx", c.body.substr(1));
        else
            write_map(c.body);
        // An exception of another type is not caught here and fails the test, so parser or library
        // errors must reach the caller as AssetError.
        try {
            TmxImageMap::load(path);
            ADD_FAILURE() << "loaded without an error";
        } catch (const AssetError& e) {
            // The error has to name the file at fault, which may be a tile set, a picture or a
            // template, and not simply the map that was asked for.
            EXPECT_EQ(e.file(), file(c.file));
            EXPECT_NE(std::string(e.what()).find(file(c.file)), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
        }
    }
}

}  // namespace
