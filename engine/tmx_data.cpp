/*
 * Turns the text of a map layer into tile ids and the bytes of a PNG file into an SDL surface.
 * Layer text goes through decode_gids, which parses CSV directly or chains base64_decode,
 * decompress and a little-endian unpacking of four bytes per id. Sizes are known up front, so
 * output buffers are fixed before decoding and a wrong length is an error, not a short result.
 * Images take a separate path: decode_image lets image_size walk the raw bytes first, and only
 * then calls SDL_image. Nothing is shared between calls.
 */
#include "engine/tmx_data.h"

#include <SDL2/SDL_image.h>
#include <zlib.h>
#include <zstd.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace mirelune::tmx_detail {

namespace {

// Returns the six-bit value of a base64 digit, or -1 for other characters, '=' included, which is
// why base64_decode handles padding and whitespace before asking.
int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool is_space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Inflates into a buffer that never grows, so memory stays bounded by `expected` whatever the
// stream holds. The result may be shorter than `expected`, or one byte longer; decode_gids makes
// the exact comparison.
std::vector<uint8_t> inflate_any(const std::vector<uint8_t>& in, size_t expected) {
    z_stream zs{};
    // 15 + 32: zlib or gzip header, detected automatically.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) throw std::runtime_error("zlib initialisation failed");
    std::vector<uint8_t> out(expected + 1);  // one spare byte reveals a too-long stream
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = Z_OK;
    // Ends at the stream's end, on an error, or once the buffer is full, so a stream that expands
    // enormously stops after `expected` + 1 bytes.
    while (rc == Z_OK && zs.avail_out > 0) {
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_OK && zs.avail_in == 0) break;  // input exhausted without stream end
    }
    const size_t produced = out.size() - zs.avail_out;
    inflateEnd(&zs);
    // A full buffer without a stream end means too much data: a 10 x 10 layer expects 400 bytes,
    // so 401 produced gives the "longer" message. With fewer bytes the input was cut off or
    // damaged.
    if (rc != Z_STREAM_END) {
        if (produced > expected) throw std::runtime_error("layer data is longer than the layer");
        throw std::runtime_error("corrupt or truncated compressed layer data");
    }
    out.resize(produced);
    return out;
}

// Same contract as inflate_any: fixed buffer, one spare byte, exact length left to the caller. The
// context is freed by hand on each path that leaves after its creation.
std::vector<uint8_t> unzstd(const std::vector<uint8_t>& in, size_t expected) {
    std::vector<uint8_t> out(expected + 1);
    ZSTD_DCtx* ctx = ZSTD_createDCtx();
    if (!ctx) throw std::runtime_error("zstd initialisation failed");
    ZSTD_inBuffer ib{in.data(), in.size(), 0};
    ZSTD_outBuffer ob{out.data(), out.size(), 0};
    // Starts nonzero so that empty input, which skips the loop, is reported as truncated.
    // ZSTD_decompressStream returns 0 only when a frame is complete and fully flushed.
    size_t rc = 1;
    // Frames may follow one another; stop at the end of input or of our buffer.
    while (ib.pos < ib.size && ob.pos < ob.size) {
        rc = ZSTD_decompressStream(ctx, &ob, &ib);
        if (ZSTD_isError(rc)) {
            ZSTD_freeDCtx(ctx);
            throw std::runtime_error(std::string("corrupt zstd layer data: ") +
                                     ZSTD_getErrorName(rc));
        }
    }
    ZSTD_freeDCtx(ctx);
    if (rc != 0) {
        if (ob.pos > expected) throw std::runtime_error("layer data is longer than the layer");
        throw std::runtime_error("truncated zstd layer data");
    }
    out.resize(ob.pos);
    return out;
}

}  // namespace

std::vector<uint8_t> base64_decode(std::string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    // `acc` collects six bits per digit and `bits` counts those not yet written out. For "TW", 19
    // and 22 give 1238 with 12 bits; shifting right by 4 yields 77 ('M') and leaves 4 bits
    // waiting. Bits already written drop off the top of `acc` harmlessly, because it is unsigned
    // and the output is masked.
    uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        if (is_space(c)) continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const int v = base64_value(c);
        // Once a '=' has been seen, only whitespace or more '=' may follow.
        if (v < 0 || padding) throw std::runtime_error("invalid base64 layer data");
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // Fewer than eight leftover bits are padding and are dropped.
    return out;
}

std::vector<uint8_t> decompress(const std::vector<uint8_t>& in, std::string_view compression,
                                size_t expected) {
    // Uncompressed data passes through with its length unchecked; decode_gids compares it
    // afterwards.
    if (compression.empty()) return in;
    if (compression == "zlib" || compression == "gzip") return inflate_any(in, expected);
    if (compression == "zstd") return unzstd(in, expected);
    throw std::runtime_error("unsupported compression '" + std::string(compression) + "'");
}

std::vector<uint32_t> decode_gids(std::string_view text, std::string_view encoding,
                                  std::string_view compression, size_t count) {
    std::vector<uint32_t> gids;
    // `expect_value` alternates between numbers and commas: "1,,2" fails on the second comma and
    // "1 2" on the missing one, while a comma after the last number is accepted.
    if (encoding == "csv") {
        if (!compression.empty()) throw std::runtime_error("CSV layer data cannot be compressed");
        gids.reserve(count);
        const char* p = text.data();
        const char* end = p + text.size();
        bool expect_value = true;  // a comma with no value before it is malformed
        while (p < end) {
            if (is_space(*p)) {
                ++p;
            } else if (*p == ',') {
                if (expect_value) throw std::runtime_error("empty value in CSV layer data");
                expect_value = true;
                ++p;
            } else {
                if (!expect_value) throw std::runtime_error("missing comma in CSV layer data");
                uint32_t v = 0;
                // Parsing as unsigned 32-bit keeps the flip flags in the top bits and refuses a
                // minus sign. `q` points just past the digits, where scanning resumes.
                auto [q, ec] = std::from_chars(p, end, v);
                if (ec == std::errc::result_out_of_range)
                    throw std::runtime_error("tile id out of range in CSV layer data");
                if (ec != std::errc() || q == p)
                    throw std::runtime_error("invalid number in CSV layer data");
                // Checked before the push, so an overlong list stops at the first extra value and
                // never grows past `count`.
                if (gids.size() == count)
                    throw std::runtime_error("CSV layer data has more than " +
                                             std::to_string(count) + " tiles");
                gids.push_back(v);
                expect_value = false;
                p = q;
            }
        }
        if (gids.size() != count)
            throw std::runtime_error("CSV layer data has " + std::to_string(gids.size()) +
                                     " tiles, expected " + std::to_string(count));
        return gids;
    }
    if (encoding == "base64") {
        const std::vector<uint8_t> raw = decompress(base64_decode(text), compression, count * 4);
        // Catches short data, and also uncompressed data of any wrong length, before the loop
        // below reads four bytes for each id.
        if (raw.size() != count * 4)
            throw std::runtime_error("base64 layer data has " + std::to_string(raw.size()) +
                                     " bytes, expected " + std::to_string(count * 4));
        gids.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* b = raw.data() + i * 4;
            // Little-endian regardless of the host.
            gids[i] =
                uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        }
        return gids;
    }
    throw std::runtime_error("unsupported layer encoding '" + std::string(encoding) + "'");
}

namespace {

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

bool image_size(const uint8_t* data, size_t size, int& w, int& h) {
    static const uint8_t png_sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes are the signature (8) plus a whole IHDR chunk: length, type, 13 data bytes and
    // checksum. This makes the fixed-offset reads of width and height below valid.
    if (size < 33 || std::memcmp(data, png_sig, 8) != 0 || be32(data + 8) != 13 ||
        std::memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    // Every chunk must lie whole inside the file, up to IEND: SDL_image's PNG
    // reader ignores short reads, and libpng fed stale bytes past the end of a
    // cut-off file reads the same chunk for ever.
    for (size_t pos = 8;;) {
        // `pos` never exceeds `size`, so the subtraction cannot wrap. The 12 bytes are a chunk's
        // length, type and checksum; comparing `len` with what remains, instead of adding it to
        // `pos`, avoids overflow.
        if (size - pos < 12) return false;
        const uint32_t len = be32(data + pos);
        if (len > size - pos - 12) return false;
        const bool end = std::memcmp(data + pos + 4, "IEND", 4) == 0;
        pos += 12 + size_t(len);
        if (end) break;
    }
    const uint32_t pw = be32(data + 16), ph = be32(data + 20);
    // Clamped to one past the limit: a huge unsigned value stays positive as an int and still
    // fails the bound in decode_image.
    w = pw > uint32_t(MAX_IMAGE_SIDE) ? MAX_IMAGE_SIDE + 1 : int(pw);
    h = ph > uint32_t(MAX_IMAGE_SIDE) ? MAX_IMAGE_SIDE + 1 : int(ph);
    return true;
}

SDL_Surface* decode_image(const uint8_t* data, size_t size) {
    int w = 0, h = 0;
    if (!image_size(data, size, w, h)) throw std::runtime_error("not a whole PNG image");
    // Both sides can be within bounds and the area still too big: 16384 x 1024 just passes, 16384
    // x 1025 does not.
    if (w <= 0 || h <= 0 || w > MAX_IMAGE_SIDE || h > MAX_IMAGE_SIDE ||
        int64_t(w) * h > MAX_IMAGE_PIXELS)
        throw std::runtime_error("image of " + std::to_string(w) + " x " + std::to_string(h) +
                                 " pixels is too large");
    if (size > size_t(std::numeric_limits<int>::max()))
        throw std::runtime_error("image file is too large");
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) throw std::runtime_error(SDL_GetError());
    // The 1 hands `rw` to SDL_image, which closes it on success and failure alike. The memory
    // stream only borrows `data`, which must outlive this call.
    SDL_Surface* s = IMG_LoadTyped_RW(rw, 1, "PNG");
    if (!s) throw std::runtime_error(IMG_GetError());
    return s;
}

}  // namespace mirelune::tmx_detail
