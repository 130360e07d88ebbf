#pragma once
// The language of every text a player sees. The source texts are written in the
// code (in French or in English, as each was first written) and each language has
// a gettext catalogue, po/<code>.po, compiled at build time into
// assets/locale/<code>.mo; a new catalogue there is a new language, with no code.
// A text the catalogue lacks shows as written. Main thread only.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirelune {

// Marks a text kept for later (a table, a constant) for the catalogues; it is
// translated with tr() where it is drawn.
constexpr const char* N_(const char* text) {
    return text;
}

// The text in the current language.
std::string tr(std::string_view msgid);
// The text in the current language with each "{name}" replaced by its value.
std::string tr_fill(std::string_view msgid,
                    std::initializer_list<std::pair<std::string_view, std::string>> fields);

// `text`, already in the current language, with the pad's names for the keyboard's and the
// mouse's ("[E]" becomes "[A]"), as the catalogue words them: for prompts while the pad plays.
std::string pad_names(std::string text);

namespace translation {

struct Language {
    std::string code;  // the catalogue's file name: "fr", "en"
    std::string name;  // as the language names itself, from the catalogue's header
};

// The catalogues in the game directory, by code.
std::vector<Language> available();
// The language the system asks for: the first of LANGUAGE, LC_ALL, LC_MESSAGES and
// LANG that is set, when a catalogue of its language exists; else English.
std::string system_language();
// The stored "language" when a catalogue of it exists, else the system's.
std::string startup_language();
// Switches every later tr() to `code`'s catalogue (an unknown one shows the source texts).
void use(const std::string& code);
// The code in use; empty before the first use(), when the source texts show.
const std::string& current();

}  // namespace translation
}  // namespace mirelune
