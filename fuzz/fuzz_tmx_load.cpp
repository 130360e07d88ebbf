// Maps and tile sets are files anyone can edit. The input is a TMX map when it
// holds "<map", else a TSX tile set that a small fixed map uses. Either is read
// in a work folder that holds the tile sets and images the seeds name (the
// shipped maps' and Tiled's examples, from MIRELUNE_FUZZ_FILES, folders
// separated by ':'). Anything must load, or fail with the one AssetError.
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/errors.h"
#include "engine/tmx.h"
#include "fuzz/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

fs::path g_dir;

void write(const fs::path& p, std::string_view text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The images under their own names, cut to 64 x 64 at most: decoding is
// fuzzed by its own target, and a sheet smaller than its tile set says is
// handled like any other.
void stand_in(const fs::path& image) {
    const fs::path out = g_dir / image.filename();
    if (fs::exists(out)) return;
    SDL_Surface* s = IMG_Load(image.string().c_str());
    if (!s) return;
    SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, std::min(s->w, 64), std::min(s->h, 64),
                                                        32, SDL_PIXELFORMAT_RGBA32);
    SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(s, nullptr, small, nullptr);
    IMG_SavePNG(small, out.string().c_str());
    SDL_FreeSurface(small);
    SDL_FreeSurface(s);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    IMG_Init(IMG_INIT_PNG);
    g_dir = fuzz_scratch_dir("mirelune_fuzz_tmx");
    std::string dirs = std::getenv("MIRELUNE_FUZZ_FILES") ? std::getenv("MIRELUNE_FUZZ_FILES") : "";
    for (size_t start = 0; start <= dirs.size();) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path d = dirs.substr(start, end - start);
        start = end + 1;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(d, ec)) {
            const std::string ext = e.path().extension().string();
            if (ext == ".tsx" || ext == ".tx")
                fs::copy_file(e.path(), g_dir / e.path().filename(),
                              fs::copy_options::skip_existing, ec);
            if (ext == ".png" || ext == ".gif") stand_in(e.path());
        }
    }
    write(g_dir / "fixed.tmx",
          "<map orientation=\"orthogonal\" width=\"2\" height=\"2\" tilewidth=\"16\" "
          "tileheight=\"16\"><tileset firstgid=\"1\" source=\"fuzz.tsx\"/><layer name=\"l\" "
          "width=\"2\" height=\"2\"><data encoding=\"csv\">1,2,3,2147483652</data></layer></map>");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool is_map = text.find("<map") != std::string_view::npos;
    write(g_dir / (is_map ? "fuzz.tmx" : "fuzz.tsx"), text);
    try {
        const mirelune::TmxImageMap map =
            mirelune::TmxImageMap::load((g_dir / (is_map ? "fuzz.tmx" : "fixed.tmx")).string());
        for (const mirelune::TmxTileLayer& l : map.tile_layers) {
            if (l.gids.size() != size_t(l.width) * size_t(l.height)) std::abort();
            // What the renderer does with the first cells: look each up and flip it.
            for (size_t i = 0; i < l.gids.size() && i < 16; ++i) (void)map.tile_image(l.gids[i]);
            (void)l.gid_at(l.x0, l.y0);
            (void)l.gid_at(l.x0 + l.width - 1, l.y0 + l.height - 1);
        }
        (void)map.find_object_by_name("player");
    } catch (const mirelune::AssetError&) {
    }
    return 0;
}
