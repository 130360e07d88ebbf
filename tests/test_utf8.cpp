// The one UTF-8 reader: which sequences are valid, how far a broken one reaches, and that the
// readers built on it (log lines, the join field, peer text) agree on what is broken.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "engine/utf8.h"
#include "net/wire.h"
#include "ui/join_text.h"

using namespace mirelune;

namespace {

struct Case {
    const char* what;
    std::string bytes;
    size_t decoded;  // 0: not valid
    char32_t cp;
    size_t span;
};

const Case CASES[] = {
    {"ASCII", "A", 1, U'A', 1},
    {"two bytes", "\xC3\xA9", 2, U'\u00E9', 2},
    {"three bytes", "\xE2\x82\xAC", 3, U'\u20AC', 3},
    {"four bytes", "\xF0\x9F\x98\x80", 4, U'\U0001F600', 4},
    {"highest code point", "\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF', 4},
    {"overlong NUL", "\xC0\x80", 0, 0, 2},
    {"overlong three bytes", "\xE0\x80\xAF", 0, 0, 3},
    {"surrogate", "\xED\xA0\x80", 0, 0, 3},
    {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0, 4},
    {"cut sequence", "\xE2\x82", 0, 0, 2},
    {"cut, then ASCII", "\xE2\x82Z", 0, 0, 2},
    {"lone continuation", "\x80", 0, 0, 1},
    {"no such lead byte", "\xF8\x88\x80\x80\x80", 0, 0, 1},
};

TEST(Utf8, DecodesOnlyShortestFormsAndSpansBrokenSequencesAsOne) {
    for (const Case& c : CASES) {
        char32_t cp = 0;
        EXPECT_EQ(decode_utf8(c.bytes, 0, cp), c.decoded) << c.what;
        if (c.decoded) {
            EXPECT_EQ(cp, c.cp) << c.what;
        }
        EXPECT_EQ(utf8_char_span(c.bytes, 0), c.span) << c.what;
    }
}

TEST(Utf8, EncodesWhatItDecodes) {
    for (const Case& c : CASES) {
        if (!c.decoded) continue;
        std::string out;
        append_utf8(out, c.cp);
        EXPECT_EQ(out, c.bytes) << c.what;
    }
}

// A broken sequence is broken for every reader: the join field drops it, a logged peer text
// shows '?' for it, the ASCII console shows one '?'.
TEST(Utf8, EveryReaderRefusesTheSameSequences) {
    for (const Case& c : CASES) {
        const std::string text = "a" + c.bytes + "b";
        const bool valid = c.decoded == c.bytes.size();
        EXPECT_EQ(join_text::valid_utf8(text) == text, valid) << c.what;
        EXPECT_EQ(utf8_prefix(text, 100) == text, valid) << c.what;
        if (!valid && c.span == c.bytes.size()) {
            EXPECT_EQ(ascii_fallback(text), "a?b") << c.what;
        }
    }
}

}  // namespace
