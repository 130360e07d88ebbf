// The join code: what one installation writes, any other must read back.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "net/codec_xor.h"

using mirelune::CodecXOR;
using mirelune::CodeError;
using mirelune::HostAddress;

namespace {

// Turns the outcome into text, so a table row can compare it with a message. A decode that
// succeeds gives "(no error)", which matches no expected message and so fails the row.
std::string decode_error(const std::string& text) {
    try {
        CodecXOR::decode(text);
    } catch (const CodeError& e) {
        return e.what();
    }
    return "(no error)";
}

// The size check is fatal because code[5] and the loop rely on it, but it leaves only this helper:
// the calling test goes on to decode.
void expect_well_formed(const std::string& code) {
    ASSERT_EQ(code.size(), 11u) << code;
    EXPECT_EQ(code[5], '-') << code;
    for (size_t i = 0; i < code.size(); ++i)
        if (i != 5) {
            EXPECT_NE(CodecXOR::DIGITS.find(code[i]), std::string::npos) << code;
        }
}

}  // namespace

TEST(CodecXOR, RoundTripsRandomAndEdgeAddresses) {
    // With a fixed seed the generator gives the same sequence on each run, so a failing address
    // can be reproduced.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> byte(0, 255), port(0, 65535);
    std::vector<HostAddress> cases = {{"0.0.0.0", 0},          {"255.255.255.255", 65535},
                                      {"127.0.0.1", 0},        {"127.0.0.1", 65535},
                                      {"10.0.0.1", 1},         {"192.168.1.20", 54321},
                                      {"90.195.23.158", 11109}};  // masks to the number 1
    for (int i = 0; i < 5000; ++i)
        cases.push_back({std::to_string(byte(rng)) + "." + std::to_string(byte(rng)) + "." +
                             std::to_string(byte(rng)) + "." + std::to_string(byte(rng)),
                         port(rng)});
    for (const auto& c : cases) {
        const std::string code = CodecXOR::encode(c.ip, c.port);
        // The layout is checked apart from the round trip, which would also pass with a misplaced
        // hyphen, since decoding ignores hyphens.
        expect_well_formed(code);
        EXPECT_EQ(CodecXOR::decode(code), c) << code;
    }
}

// Pinned values: a change of key or digit order would make two installations unable to join.
TEST(CodecXOR, FixedCodesForKnownInputs) {
    EXPECT_EQ(CodecXOR::encode("127.0.0.1", 5000), "0epty-bsqng");
    EXPECT_EQ(CodecXOR::encode("192.168.1.20", 54321), "1o6m1-0rd5h");
    // A small number keeps its leading zeros.
    EXPECT_EQ(CodecXOR::encode("90.195.23.158", 11109), "00000-00001");
}

TEST(CodecXOR, DecodingIgnoresCaseHyphensAndSpaces) {
    const HostAddress expected{"127.0.0.1", 5000};
    // The last two texts show that the digit count is free: extra leading zeros, or a dropped one,
    // leave the number unchanged.
    for (const char* text :
         {"0epty-bsqng", "0EPTY-BSQNG", "0eptybsqng", "0epty bsqng", " 0e-pt y-bs qng ",
          "--0epty--bsqng--", "000000epty-bsqng", "epty-bsqng"})
        EXPECT_EQ(CodecXOR::decode(text), expected) << text;
}

TEST(CodecXOR, SingleDigitAndLargestValueAreAccepted) {
    EXPECT_EQ(CodecXOR::decode("1"), (HostAddress{"90.195.23.158", 11109}));
    // All 48 bits are set, so each address byte is the complement of the one in the line above: 90
    // + 165 = 255, 195 + 60 = 255.
    EXPECT_EQ(CodecXOR::decode("2rrvthnxtr"), (HostAddress{"165.60.232.97", 54427}));  // 2^48-1
}

TEST(CodecXOR, DecodingFailuresCarryThePlayersText) {
    const std::string too_big = "Code invalide : nombre trop grand pour être converti";
    // Both fields are std::string because some rows build their text at run time, such as forty
    // 'z'.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "Code vide."},
        {" - -  - ", "Code vide."},
        {"abc_d", "Code invalide : '_'"},
        {"12é45", "Code invalide : 'é'"},
        {"12É45", "Code invalide : 'é'"},  // lower-cased before the check, like latin letters
        {"0epty\tbsqng", "Code invalide : '\t'"},      // only U+0020 counts as a space
        {"ab\xff", "Code invalide : '\xEF\xBF\xBD'"},  // a malformed byte is named, not skipped
        {"zzzzzzzzzz", too_big},
        {"2rrvthnxts", too_big},  // exactly 2^48
        {std::string(40, 'z'), too_big},
        {std::string(40, 'z') + "!", "Code invalide : '!'"},  // every character is read first
    };
    for (const auto& c : cases) EXPECT_EQ(decode_error(c.text), c.message) << c.text;
}

TEST(CodecXOR, XorIsItsOwnInverse) {
    // Six bytes are the size of a packed address: four for the IP and two for the port.
    const std::array<std::uint8_t, 6> data = {1, 2, 3, 250, 0, 77};
    EXPECT_EQ(CodecXOR::_xor(CodecXOR::_xor(data)), data);
    // Without this check, a mask that changes nothing would pass the line above.
    EXPECT_NE(CodecXOR::_xor(data), data);
}
