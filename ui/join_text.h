#pragma once
// The join code field's text: the characters it takes from the keyboard, pasted bytes made
// valid, trimming, and editing by whole code points.
#include <cstddef>
#include <string>
#include <string_view>

namespace mirelune::join_text {

// A character the code field accepts from the keyboard: a letter or a number
// of any script (Unicode categories L and N), '-', '_' or ' '.
bool accepts(char32_t cp);
// `bytes` as UTF-8 with every byte that is not part of a valid sequence dropped.
std::string valid_utf8(std::string_view bytes);
// `s` without leading and trailing white space (Unicode White_Space).
std::string trim(std::string_view s);
// Drops the last code point of a valid UTF-8 text.
void pop_code_point(std::string& s);
// The middle `count` code points of a valid UTF-8 text.
std::string middle_code_points(const std::string& s, size_t count);

}  // namespace mirelune::join_text
