#pragma once
// Decoding of TMX layer data (CSV, base64 with zlib, gzip or zstd). Errors
// throw std::runtime_error with the reason; the map reader adds the file name.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace mirelune::tmx_detail {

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

}  // namespace mirelune::tmx_detail
