/*
 * Reads the sheet layout from JSON once and hands out the same constant object to every caller.
 * Any failure while reading, whether a missing key, a wrong type or a failed check, becomes an
 * exception caught in one place, which prints the path and ends the process. Callers therefore
 * never receive a partly filled layout.
 */
#include "tile_layout.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

namespace assetgen {

namespace {

Tile_layout load(const std::string& path) {
    try {
        std::ifstream in(path);
        if (!in) throw std::runtime_error("cannot open");
        // Malformed text throws here, just as at() does for an absent key, so no step needs its
        // own error check.
        const nlohmann::json j = nlohmann::json::parse(in);
        Tile_layout l;
        l.cols = j.at("columns").get<int>();
        l.rows = j.at("rows").get<int>();
        const auto& s = j.at("sections");
        l.ground = s.at("ground").get<int>();
        l.overlay = s.at("overlay").get<int>();
        l.wall = s.at("wall").get<int>();
        l.decal = s.at("decal").get<int>();
        l.shadow = s.at("shadow").get<int>();
        l.prop = s.at("prop").get<int>();
        l.over = s.at("overhead").get<int>();
        l.stamp_row = j.at("stamp_row").get<int>();
        for (const auto& st : j.at("stamps"))
            l.stamps.push_back({st.at("name").get<std::string>(), st.at("col").get<int>(),
                                st.at("row").get<int>(), st.at("w").get<int>(),
                                st.at("h").get<int>()});
        // The drawing code fills 16 stamp slots by number.
        if (l.cols <= 0 || l.rows <= 0 || l.stamps.size() != 16)
            throw std::runtime_error("unexpected sheet size or stamp count");
        return l;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen: %s: %s\n", path.c_str(), e.what());
        std::exit(1);
    }
}

}  // namespace

const Tile_layout& tile_layout() {
    // A function-local static is built on first call, so globals in other source files can use it
    // during their own initialisation.
    static const Tile_layout layout = load(TILE_LAYOUT_FILE);
    return layout;
}

}  // namespace assetgen
