#pragma once
// The one UTF-8 reader of the game (console lines, the join field, join codes, peer messages):
// a sequence is valid only in its shortest form, outside the surrogates and up to U+10FFFF.
#include <cstddef>
#include <string>
#include <string_view>

namespace mirelune {

// The length of the valid sequence at s[i], with its code point in `cp`; 0 when none starts there.
size_t decode_utf8(std::string_view s, size_t i, char32_t& cp);
// The bytes one character takes at s[i], valid or not: a valid sequence's length, else the lead
// byte with the continuation bytes that follow it (at most as many as it announces), so that a
// cut or broken sequence counts as one character.
size_t utf8_char_span(std::string_view s, size_t i);
void append_utf8(std::string& out, char32_t cp);

}  // namespace mirelune
