/*
 * Converts between UTF-8 bytes and code points. decode_utf8 accepts only well-formed sequences,
 * and utf8_char_span falls back on the announced length when it refuses one, so a caller can step
 * over bad bytes.
 */
#include "engine/utf8.h"

namespace mirelune {
namespace {

bool is_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The length a lead byte announces; 1 for ASCII and for a byte that cannot start a sequence.
size_t announced_length(unsigned char b0) {
    if ((b0 & 0xE0) == 0xC0) return 2;
    if ((b0 & 0xF0) == 0xE0) return 3;
    if ((b0 & 0xF8) == 0xF0) return 4;
    return 1;
}

}  // namespace

// Returns the bytes consumed, or 0 for a malformed or cut-off sequence, when `cp` may hold a
// partial value. `i` must be below s.size(). For C3 A9 the lead gives 3, and 3 << 6 | 0x29 is
// U+00E9.
size_t decode_utf8(std::string_view s, size_t i, char32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char b0 = b(0);
    size_t len = 0;
    // Smallest code point that needs this length; C0 80 decodes to 0, below 0x80, and is refused
    // as overlong.
    char32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        if (!is_continuation(b(k))) return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Always at least 1, so a loop advancing by it ends. A broken sequence such as E2 82 followed by
// 'A' spans 2 bytes, leaving the 'A' intact.
size_t utf8_char_span(std::string_view s, size_t i) {
    char32_t cp = 0;
    if (const size_t n = decode_utf8(s, i, cp)) return n;
    const size_t len = announced_length(static_cast<unsigned char>(s[i]));
    size_t k = 1;
    while (k < len && i + k < s.size() && is_continuation(static_cast<unsigned char>(s[i + k])))
        ++k;
    return k;
}

// `cp` is not validated here. U+20AC takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace mirelune
