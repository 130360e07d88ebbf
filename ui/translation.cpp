/*
 * Translates display texts through one gettext catalogue shared by the whole program, and works
 * out which language to load. use() loads the file for a code and later tr() calls read it;
 * tr_fill() and pad_names() go through tr(), so they follow the same switch. startup_language()
 * loads nothing: it returns a code, from the stored setting or else the environment, for the
 * caller to hand to use().
 */
#include "ui/translation.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/log.h"
#include "engine/paths.h"
#include "ui/mo_catalogue.h"
#include "ui/settings_manager.h"

namespace mirelune {
namespace {

std::optional<Mo_catalogue> catalogue;
std::string code_in_use;

std::string locale_dir() {
    return game_path("assets/locale");
}

bool has_catalogue(const std::string& code) {
    std::error_code ec;
    return !code.empty() && std::filesystem::is_regular_file(locale_dir() + "/" + code + ".mo", ec);
}

// "fr_FR.UTF-8" -> "fr", "pt_BR" -> "pt", "fr:en" -> "fr".
std::string language_of(std::string_view value) {
    value = value.substr(0, value.find(':'));
    std::string code;
    for (const char c : value) {
        // Stops at the first byte outside a-z, so the result cannot hold a slash or a dot; "C"
        // gives an empty code.
        if (c < 'a' || c > 'z') break;
        code += c;
    }
    return code;
}

}  // namespace

std::string tr(std::string_view msgid) {
    if (catalogue)
        if (const auto found = catalogue->find(msgid)) return std::string(*found);
    return std::string(msgid);
}

std::string tr_fill(std::string_view msgid,
                    std::initializer_list<std::pair<std::string_view, std::string>> fields) {
    std::string text = tr(msgid);
    // Fields are filled in order on the same string, so a value that contains a later field's
    // token can have that token filled too. A token absent from the text is passed over.
    for (const auto& [name, value] : fields) {
        const std::string token = "{" + std::string(name) + "}";
        const std::size_t at = text.find(token);
        if (at != std::string::npos) text.replace(at, token.size(), value);
    }
    return text;
}

std::string pad_names(std::string text) {
    static constexpr std::pair<const char*, const char*> SWAPS[] = {
        {N_("LEFT MOUSE BUTTON"), N_("RIGHT TRIGGER")},
        {"[E]", "[A]"},
        {N_("press R"), N_("press X")},
    };
    for (const auto& [from_id, to_id] : SWAPS) {
        const std::string from = tr(from_id), to = tr(to_id);
        // The search resumes after the inserted words, so a replacement that itself contains
        // `from` is not replaced again.
        for (size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

namespace translation {

std::vector<Language> available() {
    std::vector<Language> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(locale_dir(), ec)) {
        const std::filesystem::path& p = entry.path();
        if (p.extension() != ".mo" || !entry.is_regular_file(ec)) continue;
        const auto cat = Mo_catalogue::load(p.string());
        if (!cat) continue;
        Language lang{p.stem().string(), cat->header_field("X-Language-Name")};
        if (lang.name.empty()) lang.name = lang.code;
        out.push_back(std::move(lang));
    }
    std::sort(out.begin(), out.end(),
              [](const Language& a, const Language& b) { return a.code < b.code; });
    return out;
}

std::string system_language() {
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        const std::string code = language_of(v);
        // The first variable that is set decides alone: LANGUAGE="de:fr" without a "de" catalogue
        // gives "en", and neither "fr" nor LC_ALL is tried.
        return has_catalogue(code) ? code : "en";
    }
    return "en";
}

std::string startup_language() {
    const ojson s = settings_manager::load();
    const auto it = s.find("language");
    if (it != s.end() && it->is_string()) {
        const std::string code = it->get<std::string>();
        // Only lowercase letters pass the first test, so a stored value such as "../fr" never
        // becomes part of a file path.
        if (language_of(code) == code && has_catalogue(code)) return code;
    }
    return system_language();
}

void use(const std::string& code) {
    // Kept even when no catalogue loads: current() then returns the code asked for while tr()
    // shows the source texts.
    code_in_use = code;
    catalogue.reset();
    if (!has_catalogue(code)) return;
    std::string error;
    catalogue = Mo_catalogue::load(locale_dir() + "/" + code + ".mo", &error);
    if (!catalogue) log_line("[WARN] Catalogue " + code + ".mo illisible : " + error);
}

const std::string& current() {
    return code_in_use;
}

}  // namespace translation
}  // namespace mirelune
