#include "net/codec_xor.h"

#include <locale.h>
#include <wctype.h>

#include "engine/utf8.h"

namespace mirelune {
namespace {

constexpr std::uint64_t CODE_LIMIT = std::uint64_t{1} << 48;
constexpr char32_t REPLACEMENT = 0xFFFD;

// One code point from UTF-8 at `i`, advancing `i`; a malformed byte reads as U+FFFD so that the
// player still sees which character was refused.
char32_t next_code_point(std::string_view s, size_t& i) {
    char32_t cp = 0;
    const size_t n = decode_utf8(s, i, cp);
    if (n == 0) {
        ++i;
        return REPLACEMENT;
    }
    i += n;
    return cp;
}

// Letters of any script may be typed into the code field; lower-casing them all (not only
// A-Z) keeps the refused character in the message the same as the decoder saw it. A private
// locale object leaves the process's global locale alone and is safe on any thread.
char32_t to_lower(char32_t cp) {
    if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + ('a' - 'A') : cp;
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (utf8 == locale_t{}) return cp;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8));
}

int digit_value(char32_t cp) {
    if (cp >= '0' && cp <= '9') return static_cast<int>(cp - '0');
    if (cp >= 'a' && cp <= 'z') return static_cast<int>(cp - 'a') + 10;
    return -1;
}

}  // namespace

std::array<std::uint8_t, 6> CodecXOR::_xor(const std::array<std::uint8_t, 6>& data) {
    std::array<std::uint8_t, 6> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = data[i] ^ XOR_KEY[i];
    return out;
}

// Strict dotted quad: four decimal components 0..255, nothing else.
static bool parse_ipv4(const std::string& ip, std::array<std::uint8_t, 6>& out) {
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= ip.size() || ip[pos] != '.') return false;
            ++pos;
        }
        int value = 0;
        size_t len = 0;
        while (pos < ip.size() && ip[pos] >= '0' && ip[pos] <= '9' && len < 4) {
            value = value * 10 + (ip[pos] - '0');
            ++pos;
            ++len;
        }
        if (len == 0 || len > 3 || value > 255) return false;
        out[part] = static_cast<std::uint8_t>(value);
    }
    return pos == ip.size();
}

std::string CodecXOR::encode(const std::string& ip, int port) {
    std::array<std::uint8_t, 6> plain{};
    if (!parse_ipv4(ip, plain))
        throw std::invalid_argument("not a dotted-quad IPv4 address: " + ip);
    if (port < 0 || port > 65535) throw std::invalid_argument("port out of range");
    plain[4] = static_cast<std::uint8_t>(port >> 8);
    plain[5] = static_cast<std::uint8_t>(port & 0xFF);
    const auto masked = _xor(plain);
    std::uint64_t n = 0;
    for (auto b : masked) n = (n << 8) | b;

    std::string digits(_B36_LEN, '0');
    for (int i = _B36_LEN - 1; i >= 0 && n > 0; --i) {
        digits[i] = DIGITS[n % 36];
        n /= 36;
    }
    return digits.substr(0, 5) + "-" + digits.substr(5);
}

CodecXOR::FoldResult CodecXOR::_b36_decode_int(std::string_view digits) {
    FoldResult r;
    for (size_t i = 0; i < digits.size();) {
        const char32_t cp = next_code_point(digits, i);
        const int d = digit_value(cp);
        if (d < 0) {
            std::string shown;
            append_utf8(shown, cp);
            throw CodeError("Code invalide : '" + shown + "'");
        }
        // Past 2^58 one more digit could wrap 64 bits; such a value is too big anyway.
        if (r.overflow || r.value > (UINT64_MAX - 35) / 36) {
            r.overflow = true;
            continue;
        }
        r.value = r.value * 36 + static_cast<std::uint64_t>(d);
    }
    return r;
}

HostAddress CodecXOR::decode(std::string_view code) {
    std::string cleaned;
    cleaned.reserve(code.size());
    for (size_t i = 0; i < code.size();) {
        const char32_t cp = next_code_point(code, i);
        if (cp == '-' || cp == ' ') continue;
        append_utf8(cleaned, to_lower(cp));
    }
    if (cleaned.empty()) throw CodeError("Code vide.");
    const FoldResult folded = _b36_decode_int(cleaned);
    if (folded.overflow || folded.value >= CODE_LIMIT)
        throw CodeError("Code invalide : nombre trop grand pour être converti");

    std::array<std::uint8_t, 6> masked{};
    for (int i = 5; i >= 0; --i)
        masked[i] = static_cast<std::uint8_t>(folded.value >> (8 * (5 - i)));
    const auto plain = _xor(masked);
    HostAddress out;
    out.ip = std::to_string(plain[0]) + "." + std::to_string(plain[1]) + "." +
             std::to_string(plain[2]) + "." + std::to_string(plain[3]);
    out.port = (plain[4] << 8) | plain[5];
    return out;
}

}  // namespace mirelune
