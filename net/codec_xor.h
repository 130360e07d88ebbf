#pragma once
// The join code: the host's IPv4 address and TCP port, masked with a fixed key and written as
// two groups of five base-36 digits ("xxxxx-xxxxx").
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mirelune {

// Raised by CodecXOR::decode; what() is the French text shown to the player as is.
class CodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct HostAddress {
    std::string ip;  // dotted quad
    int port = 0;    // 0..65535
    bool operator==(const HostAddress&) const = default;
};

class CodecXOR {
  public:
    // Part of the code format, identical in every installation so that any two copies of the
    // game understand each other's codes. It only scrambles the digits; it protects nothing.
    static constexpr std::array<std::uint8_t, 6> XOR_KEY = {0x5a, 0xc3, 0x17, 0x9e, 0x2b, 0x64};
    static constexpr int _B36_LEN = 10;
    static constexpr std::string_view DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz";

    // `ip` must be a dotted-quad IPv4 address and `port` within 0..65535; anything else throws
    // std::invalid_argument (a programming error, never a player's).
    static std::string encode(const std::string& ip, int port);
    // Accepts any text; throws CodeError with "Code vide." or "Code invalide : ...".
    static HostAddress decode(std::string_view code);

    static std::array<std::uint8_t, 6> _xor(const std::array<std::uint8_t, 6>& data);
    // Folds base-36 digits left to right. The value is unbounded in principle; once it no longer
    // fits in 64 bits `overflow` is set (the value is then meaningless). Throws CodeError on a
    // character outside the alphabet, naming it.
    struct FoldResult {
        std::uint64_t value = 0;
        bool overflow = false;
    };
    static FoldResult _b36_decode_int(std::string_view digits);
};

}  // namespace mirelune
