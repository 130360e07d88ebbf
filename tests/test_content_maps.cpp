// The content contract of the maps and data tables, read from the built game directory: what the
// game core, the zombie director, the buy zones and the tutorial expect to find there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// Loads the maps, their tile sets and the JSON tables from the game directory and checks that they
// agree with each other and with the picture and sound files they name. For a map, load_map reads
// the headers and the tile set first, then collect walks the XML and fills the layers and objects.
// A problem found on the way is left as text in the error field, so a test must look at that
// before it trusts the rest. The data tests read their tables directly. Nothing is cached, so each
// test reads its own copy and the tests can run in any order.
const fs::path kGame = MIRELUNE_GAME_DIR;

// A missing file throws with its path in the message, and malformed JSON throws from the parser;
// either way the calling test fails.
ordered_json read_json(const fs::path& p) {
    std::ifstream in(p);
    if (!in) throw std::runtime_error("cannot open " + p.string());
    return ordered_json::parse(in);
}

// Width and height from a PNG header, {0, 0} when the file is not a PNG.
std::pair<int, int> png_size(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // These 24 bytes hold the 8-byte signature, the length and name of the first chunk, then width
    // at offset 16 and height at 20, both big-endian: 00 00 02 00 reads as 512. A shorter file
    // fails the read and gives {0, 0}.
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), 24);
    if (!in || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
    auto be = [&](int o) { return (h[o] << 24) | (h[o + 1] << 16) | (h[o + 2] << 8) | h[o + 3]; };
    return {be(16), be(20)};
}

struct Obj {
    std::string name, type;
    double x = 0, y = 0, w = 0, h = 0;
    std::map<std::string, std::pair<std::string, std::string>> props;  // name -> (type, value)
};

struct Layer {
    std::string name;
    std::vector<uint32_t> gids;
};

// An empty error means the map was read to the end; otherwise the other fields may be only partly
// filled.
struct LoadedMap {
    int width = 0, height = 0, tw = 0, th = 0;
    int firstgid = 1, tilecount = 0;
    std::vector<Layer> layers;  // tile layers, groups flattened, bottom first
    std::vector<Obj> objects;
    std::string error;
};

// Walks depth first in document order, so a layer's index in the flattened list is its drawing
// position. The player layer index of each map case counts in that same list, so adding or
// removing a layer below the player shifts it.
void collect(const pugi::xml_node& parent, LoadedMap& m) {
    for (auto n : parent.children()) {
        std::string tag = n.name();
        if (tag == "group") {
            collect(n, m);
        } else if (tag == "layer") {
            Layer l{n.attribute("name").as_string(), {}};
            auto data = n.child("data");
            if (std::string(data.attribute("encoding").as_string()) != "csv") {
                m.error = "layer " + l.name + " is not CSV";
                return;
            }
            // Rows are split by line breaks as well as commas, so a cell may read "\n3"; stoul
            // skips the leading white space. A cell without a number throws.
            std::stringstream ss(data.text().as_string());
            std::string cell;
            while (std::getline(ss, cell, ',')) l.gids.push_back(uint32_t(std::stoul(cell)));
            m.layers.push_back(std::move(l));
        } else if (tag == "objectgroup") {
            for (auto o : n.children("object")) {
                Obj ob;
                ob.name = o.attribute("name").as_string();
                // Depending on its version, the Tiled editor writes an object's type as "type" or
                // as "class"; both end up in the same field.
                ob.type = o.attribute("type") ? o.attribute("type").as_string()
                                              : o.attribute("class").as_string();
                ob.x = o.attribute("x").as_double();
                ob.y = o.attribute("y").as_double();
                ob.w = o.attribute("width").as_double();
                ob.h = o.attribute("height").as_double();
                // TMX leaves out the type of a string property, hence the "string" default. Values
                // stay text and are converted where they are used.
                for (auto p : o.child("properties").children("property"))
                    ob.props[p.attribute("name").as_string()] = {
                        p.attribute("type").as_string("string"), p.attribute("value").as_string()};
                m.objects.push_back(ob);
            }
        }
    }
}

LoadedMap load_map(const std::string& code) {
    LoadedMap m;
    fs::path dir = kGame / "assets" / "map" / code;
    pugi::xml_document doc;
    if (!doc.load_file((dir / "map.tmx").c_str())) {
        m.error = "cannot parse map.tmx";
        return m;
    }
    auto map = doc.child("map");
    m.width = map.attribute("width").as_int();
    m.height = map.attribute("height").as_int();
    m.tw = map.attribute("tilewidth").as_int();
    m.th = map.attribute("tileheight").as_int();
    // Only the first tile set is read, and its gid range is the one the layers are checked
    // against.
    auto ts = map.child("tileset");
    m.firstgid = ts.attribute("firstgid").as_int();
    pugi::xml_document tsx;
    if (!tsx.load_file((dir / ts.attribute("source").as_string()).c_str())) {
        m.error = "cannot parse the tile set";
        return m;
    }
    auto tset = tsx.child("tileset");
    m.tilecount = tset.attribute("tilecount").as_int();
    auto img = tset.child("image");
    auto [iw, ih] = png_size(dir / img.attribute("source").as_string());
    int cols = tset.attribute("columns").as_int();
    // The height is compared by cross-multiplying, which avoids dividing by the column count. With
    // 64 tiles of 32 pixels in 8 columns, the image must be 256 wide, and 256 * 8 equals 64 * 32,
    // so 256 high.
    if (iw != img.attribute("width").as_int() || ih != img.attribute("height").as_int() ||
        iw != cols * tset.attribute("tilewidth").as_int() ||
        ih * cols != m.tilecount * tset.attribute("tileheight").as_int() ||
        tset.attribute("tilewidth").as_int() != m.tw) {
        m.error = "tile-set image missing or not the size the TSX declares";
        return m;
    }
    collect(map, m);
    return m;
}

// The comparisons are strict, so boxes that only share an edge do not overlap: 0 to 32 and 32 to
// 64 are clear of each other.
bool overlaps(double ax, double ay, double aw, double ah, double bx, double by, double bw,
              double bh) {
    return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

struct MapCase {
    const char* code;
    int player_layer;
    int sprite;  // sprite size in map pixels: 32 x the map's sprite scale
};
// GoogleTest finds this by argument type and prints the map code in place of the raw bytes of the
// struct.
void PrintTo(const MapCase& c, std::ostream* os) {
    *os << c.code;
}
const MapCase kMaps[] = {{"gdt", 10, 32}, {"dotb", 19, 64}, {"jnt", 20, 64}};

class MapContent : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapContent, LayersObjectsAndCratesFollowTheConventions) {
    const MapCase& c = GetParam();
    LoadedMap m = load_map(c.code);
    ASSERT_EQ(m.error, "");
    ASSERT_GT(m.width, 0);
    ASSERT_GT(m.tw, 0);
    const size_t cells = size_t(m.width) * m.height;

    // layers: some above the player layer, with real tiles there, and every gid in the sheet
    ASSERT_GT(int(m.layers.size()), c.player_layer + 1);
    bool above = false;
    for (size_t i = 0; i < m.layers.size(); ++i) {
        const Layer& l = m.layers[i];
        ASSERT_EQ(l.gids.size(), cells) << l.name;
        for (uint32_t g : l.gids) {
            // The top four bits of a gid are flip and rotation flags, not part of the tile number:
            // 0x80000005 is tile 5, mirrored. After masking, 0 is an empty cell, and with firstgid
            // 1 and 64 tiles the valid numbers are 1 to 64.
            uint32_t id = g & 0x0fffffffu;
            ASSERT_TRUE(id == 0 ||
                        (id >= uint32_t(m.firstgid) && id < uint32_t(m.firstgid + m.tilecount)))
                << l.name << " gid " << g;
            if (id && int(i) > c.player_layer) above = true;
        }
    }
    EXPECT_TRUE(above) << "nothing is drawn over the sprites";
    size_t ground_filled = 0;
    for (uint32_t g : m.layers[0].gids) ground_filled += g != 0;
    EXPECT_EQ(ground_filled, cells) << "holes in the ground layer";

    auto weapons = read_json(kGame / "data" / "weapons.json");
    std::set<int64_t> ids;
    for (auto& [name, row] : weapons.items()) ids.insert(row["id"].get<int64_t>());

    int players = 0, tools = 0, spawners = 0;
    std::set<int64_t> sold;
    // This and the wall and crate lists point into m.objects, which must not grow or be reordered
    // while they are in use.
    const Obj* player = nullptr;
    std::vector<const Obj*> walls, crates;
    const double mw = double(m.width) * m.tw, mh = double(m.height) * m.th;
    for (const Obj& o : m.objects) {
        if (o.name == "player") {
            ++players;
            if (!player) player = &o;
        }
        if (o.name == "tool") ++tools;
        if (o.type == "spawners") ++spawners;
        if (o.type == "collision") {
            walls.push_back(&o);
            EXPECT_TRUE(o.w > 0 && o.h > 0 && o.x >= 0 && o.y >= 0 && o.x + o.w <= mw &&
                        o.y + o.h <= mh);
        }
        if (o.type == "buy_zone") {
            crates.push_back(&o);
            auto it = o.props.find("weapons");
            // Stopping here for a crate without the property lets the distance check further down
            // use at("weapons") on every crate.
            ASSERT_NE(it, o.props.end()) << "a crate sells nothing";
            EXPECT_EQ(it->second.first, "int");
            int64_t id = std::stoll(it->second.second);
            EXPECT_TRUE(ids.count(id)) << "crate sells unknown weapon id " << id;
            sold.insert(id);
        }
    }
    EXPECT_EQ(players, 1);
    EXPECT_GE(tools, 3);
    EXPECT_GE(spawners, 4);
    EXPECT_FALSE(walls.empty());
    EXPECT_EQ(sold, ids) << "every weapon of the table is sold on every map";
    ASSERT_NE(player, nullptr);

    // The tutorial sends the player to the Uzi crate after five kills: it and a pistol crate
    // are a short walk from the start (a screen at the map's zoom is about 13 x 7 sprites).
    for (int64_t id : {31, 1}) {
        // The large start value makes the check fail when no crate sells the weapon. Distances run
        // between the top-left corners; 8 sprites are 256 map pixels at size 32 and 512 at size
        // 64.
        double best = 1e9;
        for (const Obj* b : crates)
            if (std::stoll(b->props.at("weapons").second) == id)
                best = std::min(best, std::hypot(b->x - player->x, b->y - player->y));
        EXPECT_LE(best, 8.0 * c.sprite) << "crate " << id << " is far from the start";
    }

    // The world must not start stuck: the feet of the player and of zombies at every spawn
    // point are clear of walls and crates, and every point lies inside the map.
    auto feet_clear = [&](const Obj& o) {
        // The feet box is half the sprite wide, 12/32 of it high, centred and flush with the
        // bottom edge. At size 32 an object at (100.7, 50) has feet of 16 x 12 at (108, 70), since
        // the position is first cut to whole pixels.
        double fw = c.sprite / 2, fh = 12.0 * c.sprite / 32;
        double fx = std::trunc(o.x) + c.sprite / 4.0, fy = std::trunc(o.y) + c.sprite - fh;
        for (const Obj* w : walls)
            if (overlaps(fx, fy, fw, fh, w->x, w->y, w->w, w->h)) return false;
        for (const Obj* b : crates)
            if (overlaps(fx, fy, fw, fh, b->x, b->y, b->w, b->h)) return false;
        // The map bounds apply to the whole sprite, not just to its feet.
        return o.x >= 0 && o.y >= 0 && o.x + c.sprite <= mw && o.y + c.sprite <= mh;
    };
    for (const Obj& o : m.objects) {
        if (o.name == "player" || o.type == "spawners") {
            EXPECT_TRUE(feet_clear(o)) << o.name << " at " << o.x << "," << o.y;
        }
        if (o.name != "tool") continue;
        // The tool counts as one map tile in size, whatever size the object declares.
        for (const Obj* w : walls) {  // the extractor lies on open floor
            EXPECT_FALSE(overlaps(o.x, o.y, m.tw, m.th, w->x, w->y, w->w, w->h))
                << "tool at " << o.x << "," << o.y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, MapContent, ::testing::ValuesIn(kMaps),
                         [](const auto& p) { return std::string(p.param.code); });

TEST(DataTables, WeaponRowsTheGameReliesOn) {
    auto t = read_json(kGame / "data" / "weapons.json");
    ASSERT_TRUE(t.is_object());
    std::set<int64_t> ids;
    const std::set<std::string> categories = {"handgun", "smg", "assault_rifle", "shotgun"};
    for (auto& [name, row] : t.items()) {
        SCOPED_TRACE(name);
        // On a mutable row, [] adds a null for a missing key, so an absent field fails its type
        // check here instead of throwing. These checks must come before the get calls, which throw
        // on a wrong type.
        ASSERT_TRUE(row["id"].is_number_integer());
        ASSERT_TRUE(row["category"].is_string());
        ASSERT_TRUE(row["damage"].is_number_integer());
        ASSERT_TRUE(row["magazine_size"].is_number_integer());
        ASSERT_TRUE(row["automatic"].is_boolean());
        ASSERT_TRUE(row["price"].is_number_integer());
        ASSERT_TRUE(row["sound"].is_string());
        EXPECT_TRUE(ids.insert(row["id"].get<int64_t>()).second) << "duplicate id";
        std::string cat = row["category"];
        EXPECT_TRUE(categories.count(cat));
        EXPECT_GT(row["damage"].get<int>(), 0);
        EXPECT_GT(row["magazine_size"].get<int>(), 0);
        // Pictures are filed by category and id, so the Uzi, an smg with id 31, needs smg/31.png.
        // Changing either value in the table means moving the picture too.
        std::string img = std::to_string(row["id"].get<int64_t>()) + ".png";
        EXPECT_TRUE(fs::exists(kGame / "assets" / "weapons" / cat / img)) << cat << "/" << img;
        EXPECT_TRUE(
            fs::exists(kGame / "assets" / "fx" / "weapons" / row["sound"].get<std::string>()));
    }
    for (const char* name : {"Glock 17", "Uzi", "AK-47", "SPAS-12"})
        ASSERT_TRUE(t.contains(name)) << name;
    EXPECT_EQ(t["Uzi"]["id"], 31);
    EXPECT_TRUE(ids.count(32)) << "the burst weapon";
    // Economy: 1000 points at the start pay for the Glock and leave enough to restock (500);
    // five kills (100 each) later the Uzi is affordable, as the tutorial asks for it then.
    int glock = t["Glock 17"]["price"], uzi = t["Uzi"]["price"];
    EXPECT_LE(glock, 500);
    // A dearer Glock lowers the limit for the Uzi: at 500 it may cost up to 1000, at 200 up to
    // 1300.
    EXPECT_LE(uzi, 1000 - glock + 5 * 100);
    // A pistol kills a round-1 zombie (100 health) in a few shots, not one.
    int shots = (100 + t["Glock 17"]["damage"].get<int>() - 1) / t["Glock 17"]["damage"].get<int>();
    // The division above rounds up: damage 30 gives (100 + 29) / 30 = 4 shots. The range of 2 to 5
    // shots admits damage from 20 to 99.
    EXPECT_TRUE(shots >= 2 && shots <= 5) << shots;
}

TEST(DataTables, BonusAndPerkTables) {
    auto bonus = read_json(kGame / "data" / "bonus.json");
    std::set<std::string> keys, types;
    for (auto& [k, row] : bonus.items()) {
        keys.insert(k);
        types.insert(row.at("type").get<std::string>());
        EXPECT_TRUE(fs::exists(kGame / "assets" / "bonus" / row.at("image").get<std::string>()))
            << k;
    }
    // Exact equality rejects extra rows as well as missing ones. Four keys and four distinct types
    // together mean that no type appears twice. The spelling "invicible" is part of the data and
    // must match.
    EXPECT_EQ(keys, (std::set<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(types, (std::set<std::string>{"carnage", "full_ammo", "invicible", "annihilation"}));

    auto perks = read_json(kGame / "data" / "perks.json");
    // Ids 1 to 5 must exist, while further rows would pass unchecked.
    for (int id = 1; id <= 5; ++id) {
        std::string k = std::to_string(id);
        ASSERT_TRUE(perks.contains(k)) << k;
        const auto& row = perks[k];
        ASSERT_TRUE(row["name"].is_string() && !row["name"].get<std::string>().empty()) << k;
        std::string icon = row.at("image"), heart = row.at("heart");
        // The heart picture's name follows from the icon's: "a.png" needs "h_a.png" in the same
        // directory.
        EXPECT_EQ(heart, "h_" + icon);
        EXPECT_TRUE(fs::exists(kGame / "assets" / "perks" / icon)) << icon;
        EXPECT_TRUE(fs::exists(kGame / "assets" / "perks" / heart)) << heart;
    }
}

}  // namespace
