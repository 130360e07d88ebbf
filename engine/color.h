/*
 * An 8-bit RGBA colour, opaque black unless told otherwise, usable in constant expressions and
 * compared channel by channel.
 */
#pragma once
#include <cstdint>

namespace mirelune {

struct Color {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    constexpr Color() = default;
    constexpr Color(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255)
        : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color& o) const = default;
};

}  // namespace mirelune
