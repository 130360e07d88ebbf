// The catalogues and their reader: the built catalogues answer every language's texts, a
// forged .mo file is refused within its bounds, and the language follows the settings file,
// then the system, and switches at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/paths.h"
#include "tests/support/test_support.h"
#include "ui/mo_catalogue.h"
#include "ui/settings_manager.h"
#include "ui/translation.h"

namespace mirelune {
namespace {

MIRELUNE_TEST_ENV();

// A .mo file of the given pairs, in the layout msgfmt writes (little-endian, no hash table).
std::string mo_file(const std::vector<std::pair<std::string, std::string>>& pairs,
                    bool big_endian = false) {
    // The finished file is a header of seven 32-bit words, a table for the ids, a table for the
    // translations, then all the strings. The byte order applies to the words only, since strings
    // are bytes either way.
    std::string out;
    auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            // For 0x950412de the little-endian order appends de 12 04 95 and the big-endian one 95
            // 04 12 de, so the magic itself tells a reader which order the other words use.
            const int shift = big_endian ? (3 - i) * 8 : i * 8;
            out += static_cast<char>((v >> shift) & 0xff);
        }
    };
    const auto n = static_cast<uint32_t>(pairs.size());
    // Each table takes 8 bytes per entry, a length and an offset. With two pairs the ids' table
    // starts at 28, the translations' at 44 and the strings at 60.
    const uint32_t originals = 28, translations = originals + 8 * n;
    uint32_t at = translations + 8 * n;
    word(0x950412de);
    word(0);
    word(n);
    word(originals);
    word(translations);
    word(0);
    word(at);
    // Gathered apart from the header because the tables, which come first in the file, need
    // offsets known only once the strings are laid out.
    std::string strings;
    std::vector<uint32_t> id_at, str_at;
    for (const auto& [id, str] : pairs) {
        id_at.push_back(at + static_cast<uint32_t>(strings.size()));
        strings += id + '\0';
    }
    // A second pass, so that all the ids come before all the translations. The offsets carry on
    // from where the ids ended.
    for (const auto& [id, str] : pairs) {
        str_at.push_back(at + static_cast<uint32_t>(strings.size()));
        strings += str + '\0';
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
        // The length leaves out the closing NUL, though the string area holds it. NULs inside a
        // string do count, which is how plural forms fit in one entry.
        word(static_cast<uint32_t>(pairs[i].first.size()));
        word(id_at[i]);
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
        word(static_cast<uint32_t>(pairs[i].second.size()));
        word(str_at[i]);
    }
    return out + strings;
}

// Overwrites four bytes in little-endian order, so it suits only files built with the default
// order. The caller must keep at + 4 within the string, as operator[] checks nothing.
void put_word(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (i * 8)) & 0xff);
}

TEST(MoCatalogue, ReadsEntriesHeaderPluralsAndEitherByteOrder) {
    // "Fran\xC3\xA7" is split from "ais" because a hex escape takes in every hex digit that
    // follows, and the a would join it. The plural text is given its length, 5 + 1 + 6 = 12, or
    // the string would stop at its inner NUL.
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"",
         "Language: fr\nX-Language-Name: Fran\xC3\xA7"
         "ais\n"},
        {"Back", "Retour"},
        {"apple", std::string("pomme\0pommes", 12)},
        {"ctx\x04Open", "Ouvrir"},
        {"untranslated", ""},
    };
    for (const bool big : {false, true}) {
        std::string error;
        auto cat = Mo_catalogue::parse(mo_file(pairs, big), &error);
        // Fatal on failure, since the lines below dereference the result.
        ASSERT_TRUE(cat) << error;
        // The "?" turns a missing entry into a plain mismatch instead of reading an empty
        // optional.
        EXPECT_EQ(cat->find("Back").value_or("?"), "Retour");
        EXPECT_EQ(cat->find("apple").value_or("?"), "pomme");  // the first plural form
        EXPECT_EQ(cat->find("ctx\x04Open").value_or("?"), "Ouvrir");
        EXPECT_FALSE(cat->find("untranslated"));  // an empty translation shows the source
        EXPECT_FALSE(cat->find("missing"));
        EXPECT_EQ(cat->header_field("Language"), "fr");
        EXPECT_EQ(cat->header_field("X-Language-Name"),
                  "Fran\xC3\xA7"
                  "ais");
        EXPECT_EQ(cat->header_field("Absent"), "");
        // Moved, the catalogue still answers from its own bytes.
        Mo_catalogue moved = std::move(*cat);
        EXPECT_EQ(moved.find("Back").value_or("?"), "Retour");
    }
}

TEST(MoCatalogue, RefusesForgedFilesWithinItsBounds) {
    // 68 bytes in all: 28 of header, two tables of 16, and 8 of strings. Each forged case below
    // spoils one place in a copy of it, or replaces it outright.
    const std::string good = mo_file({{"a", "b"}, {"c", "d"}});
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", ""});
    cases.push_back({"cut in the header", good.substr(0, 20)});
    // Leaves 65 bytes: the header and both tables are whole, but the last two translations run
    // past the end.
    cases.push_back({"cut in the strings", good.substr(0, good.size() - 3)});
    std::string magic = good;
    magic[0] = 'x';
    cases.push_back({"bad magic", magic});
    std::string revision = good;
    // The major revision is the upper half of the word, so this is 2.0.
    put_word(revision, 4, 2u << 16);
    cases.push_back({"unknown major revision", revision});
    std::string count = good;
    put_word(count, 8, 0xffffffffu);  // four billion entries claimed
    cases.push_back({"count beyond the file", count});
    std::string table = good;
    // Two entries take 16 bytes, and 0xfffffff0 + 16 wraps to 0 in 32 bits. A bounds check done in
    // that width would let the table through.
    put_word(table, 12, 0xfffffff0u);
    cases.push_back({"table beyond the file", table});
    std::string length = good;
    // The string starts at 60, and 60 + 0xffffffff wraps to 59 in 32 bits, again a small number
    // that would look in range.
    put_word(length, 28, 0xffffffffu);  // the first msgid's length
    cases.push_back({"string beyond the file", length});
    cases.push_back({"over the size bound", std::string(Mo_catalogue::MAX_BYTES + 1, '\0')});
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Mo_catalogue::parse(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }

    // Many entries that all point at one long string: refused before the lengths add up to
    // more than the bound, instead of hashing the same megabytes over and over.
    const uint32_t n = 60000, strings_at = 28 + 16 * n, long_len = 3 * 1024 * 1024;
    std::string alias(strings_at + long_len + 1, 'x');
    put_word(alias, 0, 0x950412de);
    put_word(alias, 4, 0);
    put_word(alias, 8, n);
    put_word(alias, 12, 28);
    put_word(alias, 16, 28 + 8 * n);
    // The two tables touch, so one loop over 2 * n entries fills both.
    for (uint32_t i = 0; i < 2 * n; ++i) {
        put_word(alias, 28 + 8 * i, long_len);
        put_word(alias, 28 + 8 * i + 4, strings_at);
    }
    EXPECT_FALSE(Mo_catalogue::parse(alias));

    // A pipe in a catalogue's place is refused without waiting on it.
    test::TempDir dir;
    const std::string pipe = dir.file("fr.mo");
    // No one ever opens the writing end, so a plain blocking open for reading would hang the test
    // here instead of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string error;
    EXPECT_FALSE(Mo_catalogue::load(pipe, &error));
    EXPECT_FALSE(error.empty());
}

TEST(MoCatalogue, TheBuiltCataloguesGiveEachLanguageItsTexts) {
    const auto fr = Mo_catalogue::load(game_path("assets/locale/fr.mo"));
    const auto en = Mo_catalogue::load(game_path("assets/locale/en.mo"));
    ASSERT_TRUE(fr);
    ASSERT_TRUE(en);
    EXPECT_EQ(fr->header_field("X-Language-Name"),
              "Fran\xC3\xA7"
              "ais");
    EXPECT_EQ(en->header_field("X-Language-Name"), "English");
    // Each text in its own language stays as written, the other language completes it.
    EXPECT_EQ(en->find("Back to menu").value_or("?"), "Back to menu");
    EXPECT_EQ(fr->find("Back to menu").value_or("?"), "Retour au menu");
    EXPECT_EQ(fr->find("Reprendre").value_or("?"), "Reprendre");
    EXPECT_EQ(en->find("Reprendre").value_or("?"), "Resume");
    EXPECT_EQ(fr->find("Revoir la derni\xC3\xA8re partie").value_or("?"),
              "Revoir la derni\xC3\xA8re partie");
    // The transport's texts without accents get them in French.
    EXPECT_EQ(fr->find("Connexion refusee - verifiez le code.").value_or("?"),
              "Connexion refus\xC3\xA9"
              "e - v\xC3\xA9rifiez le code.");
}

// Sets (or unsets, for nullptr) the locale variables for its lifetime.
class LocaleEnv {
  public:
    // The arguments come in the order of NAMES, which pairs them by index. A nullptr unsets a
    // variable while "" sets it to nothing, two cases the tests tell apart.
    LocaleEnv(const char* language, const char* lc_all, const char* lc_messages, const char* lang) {
        const char* values[] = {language, lc_all, lc_messages, lang};
        for (int i = 0; i < 4; ++i) {
            const char* old = std::getenv(NAMES[i]);
            // Copied before the variable changes, since setenv may invalidate what getenv
            // returned. The optional keeps "was unset" distinct from "was empty" for the
            // destructor.
            saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
            if (values[i])
                setenv(NAMES[i], values[i], 1);
            else
                unsetenv(NAMES[i]);
        }
    }
    ~LocaleEnv() {
        for (int i = 0; i < 4; ++i) {
            if (saved_[i])
                setenv(NAMES[i], saved_[i]->c_str(), 1);
            else
                unsetenv(NAMES[i]);
        }
    }
    // A copy would restore the saved values a second time, perhaps over a later change.
    LocaleEnv(const LocaleEnv&) = delete;
    LocaleEnv& operator=(const LocaleEnv&) = delete;

  private:
    static constexpr const char* NAMES[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> saved_[4];
};

TEST(Translation, TheSystemLanguageIsTheFirstLocaleVariableSet) {
    struct Case {
        const char *language, *lc_all, *lc_messages, *lang, *want;
    };
    // Columns run from the strongest variable to the weakest. In the en_GB row LC_ALL beats two
    // French values below it; "fr_CA" counts as fr by its language part, and "fr:en" by its first
    // entry.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "en"},
        {nullptr, nullptr, nullptr, "fr_FR.UTF-8", "fr"},
        {nullptr, nullptr, nullptr, "en_US.UTF-8", "en"},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", "en"},  // no catalogue: English
        {nullptr, nullptr, nullptr, "C", "en"},
        {nullptr, nullptr, "fr_CA", "en_US.UTF-8", "fr"},
        {nullptr, "en_GB.UTF-8", "fr_FR", "fr_FR", "en"},
        {"fr:en", "C", nullptr, "en_US.UTF-8", "fr"},  // LANGUAGE first, even over C
        {"", nullptr, nullptr, "fr_BE.UTF-8", "fr"},   // an empty variable is not set
    };
    for (const Case& c : cases) {
        // Lives for one turn of the loop, so each row starts from the real environment.
        const LocaleEnv env(c.language, c.lc_all, c.lc_messages, c.lang);
        EXPECT_EQ(translation::system_language(), c.want)
            << (c.language ? c.language : "-") << " " << (c.lc_all ? c.lc_all : "-") << " "
            << (c.lc_messages ? c.lc_messages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

TEST(Translation, TheStoredLanguageWinsOverTheSystemsWhenItHasACatalogue) {
    test::OwnGameDir dir;
    // French as the system's language makes the fallback differ from "en", so the "en" row is the
    // one that proves the stored value is read.
    const LocaleEnv env(nullptr, nullptr, nullptr, "fr_FR.UTF-8");
    EXPECT_EQ(translation::startup_language(), "fr");  // no settings file: the system's
    // The last three rows fall back to the system's: a code without a catalogue, a path in place
    // of a code, and a value that is not a string.
    for (const auto& [stored, want] : std::vector<std::pair<ojson, std::string>>{
             {"en", "en"}, {"fr", "fr"}, {"xx", "fr"}, {"../en", "fr"}, {42, "fr"}}) {
        ojson s = settings_manager::DEFAULTS();
        s["language"] = stored;
        settings_manager::save(s);
        EXPECT_EQ(translation::startup_language(), want) << stored.dump();
    }
}

TEST(Translation, SwitchingTakesEffectAtOnceAndFillsFields) {
    const std::vector<translation::Language> langs = translation::available();
    // Fatal, because the next lines index both entries.
    ASSERT_EQ(langs.size(), 2u);
    EXPECT_EQ(langs[0].code, "en");
    EXPECT_EQ(langs[1].code, "fr");

    translation::use("fr");
    EXPECT_EQ(translation::current(), "fr");
    EXPECT_EQ(tr("Settings"), "R\xC3\xA9glages");
    // The lookup uses the text with {round} still in it, and the value goes into the translation
    // afterwards.
    EXPECT_EQ(tr_fill("Round reached : {round}", {{"round", "7"}}), "Round atteint : 7");
    // Translation comes first, as the catalogue knows the text with its keyboard key. The key's
    // name is then swapped for the pad's button, here R for X.
    EXPECT_EQ(pad_names(tr("MAGAZINE EMPTY  \u2014  press R")),
              "CHARGEUR VIDE  \u2014  appuyez sur X");
    translation::use("en");
    EXPECT_EQ(tr("Settings"), "Settings");
    // Source texts exist in both languages, so English has to translate the French ones too.
    EXPECT_EQ(tr("Retour"), "Back");
    EXPECT_EQ(tr_fill("Meilleur round : {round}", {{"round", "12"}}), "Best round: 12");
    EXPECT_EQ(pad_names(tr("Head to the Uzi crate and press [E] to buy it")),
              "Head to the Uzi crate and press [A] to buy it");
    EXPECT_EQ(tr("a text no catalogue has"), "a text no catalogue has");
    // An unknown code shows the source texts, as before any choice.
    translation::use("xx");
    EXPECT_EQ(tr("Retour"), "Retour");
    EXPECT_EQ(tr("Settings"), "Settings");
    // The choice outlives the test, so "xx" is not left in place for tests that run later in the
    // same process.
    translation::use("");
}

}  // namespace
}  // namespace mirelune
