// A tile-set image is a file beside the map (or base64 inside it): any bytes
// must decode to a surface within the bounds, or be refused with a reason.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "engine/tmx_data.h"

namespace td = mirelune::tmx_detail;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    IMG_Init(IMG_INIT_PNG);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SDL_Surface* s = nullptr;
    try {
        s = td::decode_image(data, size);
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (!s || s->w <= 0 || s->h <= 0 || s->w > td::MAX_IMAGE_SIDE || s->h > td::MAX_IMAGE_SIDE)
        std::abort();
    // The reader's next step: every pixel read once as RGBA.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    if (rgba) {
        uint32_t sum = 0;
        for (int y = 0; y < rgba->h; ++y)
            for (int x = 0; x < rgba->w; ++x)
                sum += static_cast<const uint8_t*>(rgba->pixels)[y * rgba->pitch + x * 4 + 3];
        if (sum == 0xFFFFFFFFu) std::abort();  // keeps the reads
        SDL_FreeSurface(rgba);
    }
    SDL_FreeSurface(s);
    return 0;
}
