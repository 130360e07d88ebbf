#pragma once
// Decoding of TMX layer data (CSV, base64 with zlib, gzip or zstd). Errors
// throw std::runtime_error with the reason; the map reader adds the file name.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct SDL_Surface;

namespace mirelune::tmx_detail {

// Bounds on a decoded tile-set image: far above any sheet a map needs, low
// enough that a file claiming more cannot take the game's memory.
constexpr int MAX_IMAGE_SIDE = 16384;
constexpr int64_t MAX_IMAGE_PIXELS = int64_t(1) << 24;

// Whitespace (line breaks of the XML) is skipped; anything else that is not
// base64 is an error.
std::vector<uint8_t> base64_decode(std::string_view text);

// `compression` is "", "zlib", "gzip" or "zstd". The result must be exactly
// `expected` bytes: a stream that would grow beyond it is refused early, so a
// hostile file cannot make us inflate gigabytes.
std::vector<uint8_t> decompress(const std::vector<uint8_t>& in, std::string_view compression,
                                size_t expected);

// The `count` gids of a <data> or <chunk> element's text for the given
// encoding ("csv" or "base64").
std::vector<uint32_t> decode_gids(std::string_view text, std::string_view encoding,
                                  std::string_view compression, size_t count);

// The size a PNG file declares, read from its header without decoding; false
// when it is not a PNG or any chunk up to IEND is cut short.
bool image_size(const uint8_t* data, size_t size, int& w, int& h);

// A tile-set image from the bytes of its file, refused before decoding when it
// declares more than the bounds above. PNG only: SDL_image's GIF reader frees
// wild pointers on crafted files. The caller owns the surface; errors throw
// std::runtime_error with the reason.
SDL_Surface* decode_image(const uint8_t* data, size_t size);

}  // namespace mirelune::tmx_detail
