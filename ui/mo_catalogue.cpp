/*
 * Turns a compiled translation catalogue into a table from source text to translated text. load()
 * reads an ordinary file within the size bound and hands the bytes to parse(), which checks the
 * header, then the two string tables, then the strings, before it keeps a view of them. The
 * catalogue owns the bytes and its table holds views into them, so a lookup copies nothing and its
 * result must not outlive the catalogue. Failure gives nullopt and, if asked for, a reason in
 * French.
 */
#include "ui/mo_catalogue.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <utility>

namespace mirelune {
namespace {

constexpr uint32_t MAGIC = 0x950412de;
// The magic word of a file in the other byte order: the bytes 95 04 12 de, read low byte first,
// give 0xde120495.
constexpr uint32_t MAGIC_SWAPPED = 0xde120495;
constexpr std::size_t HEADER_BYTES = 28;

bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

class Reader {
  public:
    explicit Reader(std::string_view b) : b_(b) {}
    void set_swapped(bool s) { swapped_ = s; }
    // The 32-bit word at `at`; the caller has checked that it lies inside.
    uint32_t word(uint64_t at) const {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const auto byte = static_cast<uint8_t>(b_[static_cast<std::size_t>(at) + i]);
            // The bytes 00 00 00 05 are shifted by 24, 16, 8 and 0 when swapped, which gives 5.
            // Building the word by shifts makes the result independent of the machine's byte order
            // and of alignment.
            const int shift = swapped_ ? (3 - i) * 8 : i * 8;
            v |= static_cast<uint32_t>(byte) << shift;
        }
        return v;
    }

  private:
    std::string_view b_;
    bool swapped_ = false;
};

}  // namespace

std::optional<Mo_catalogue> Mo_catalogue::parse(std::string bytes, std::string* error) {
    if (bytes.size() > MAX_BYTES) {
        fail(error, "catalogue trop grand");
        return std::nullopt;
    }
    // The fixed header words read below end at byte 20, so this check must come before them.
    if (bytes.size() < HEADER_BYTES) {
        fail(error, "catalogue tronqué");
        return std::nullopt;
    }
    Mo_catalogue cat;
    cat.bytes_ = std::make_unique<const std::string>(std::move(bytes));
    const std::string_view b = *cat.bytes_;
    Reader r(b);
    const uint32_t magic = r.word(0);
    if (magic == MAGIC_SWAPPED) {
        r.set_swapped(true);
    } else if (magic != MAGIC) {
        fail(error, "pas un catalogue .mo");
        return std::nullopt;
    }
    // Major revisions 0 and 1 share this layout.
    if ((r.word(4) >> 16) > 1) {
        fail(error, "révision de catalogue inconnue");
        return std::nullopt;
    }
    // Widened to 64 bits so that the sums below cannot wrap: n * 8 stays under 2^35.
    const uint64_t n = r.word(8), originals = r.word(12), translations = r.word(16);
    const uint64_t size = b.size();
    if (originals + n * 8 > size || translations + n * 8 > size) {
        fail(error, "tables hors du fichier");
        return std::nullopt;
    }
    uint64_t total = 0;
    auto string_at = [&](uint64_t table, uint64_t i, std::string_view& out) {
        const uint64_t len = r.word(table + i * 8), off = r.word(table + i * 8 + 4);
        if (off + len > size) return false;
        total += len;
        if (total > MAX_STRING_BYTES) return false;
        out = b.substr(static_cast<std::size_t>(off), static_cast<std::size_t>(len));
        return true;
    };
    // The table check limits n to an eighth of the file, at most 524288 entries, so the count in
    // the header cannot ask for more.
    cat.entries_.reserve(static_cast<std::size_t>(n));
    for (uint64_t i = 0; i < n; ++i) {
        std::string_view id, str;
        if (!string_at(originals, i, id) || !string_at(translations, i, str)) {
            fail(error, "texte hors du fichier");
            return std::nullopt;
        }
        // A plural entry holds its forms one after the other, each ended by a NUL.
        id = id.substr(0, id.find('\0'));
        str = str.substr(0, str.find('\0'));
        if (id.empty()) {
            cat.header_ = str;
            continue;
        }
        // An untranslated entry is left out, so find() answers nothing for it. For a repeated
        // source text emplace keeps the first translation.
        if (!str.empty()) cat.entries_.emplace(id, str);
    }
    return cat;
}

std::optional<Mo_catalogue> Mo_catalogue::load(const std::string& path, std::string* error) {
    // A pipe or a device in a catalogue's place would hold the game at its start.
    std::error_code kind_ec;
    if (std::filesystem::exists(path, kind_ec) &&
        !std::filesystem::is_regular_file(path, kind_ec)) {
        fail(error, "pas un fichier ordinaire");
        return std::nullopt;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        fail(error, "fichier introuvable");
        return std::nullopt;
    }
    // Read in pieces up to one byte over the bound, which tells a file that is too long.
    std::string bytes;
    char buf[16 * 1024];
    while (f && bytes.size() <= MAX_BYTES) {
        // The last read usually comes up short and ends the loop, but gcount() still counts its
        // bytes. A file over the bound stops the loop within one 16 KB piece, and parse() refuses
        // it by size.
        f.read(buf, sizeof buf);
        bytes.append(buf, static_cast<std::size_t>(f.gcount()));
    }
    return parse(std::move(bytes), error);
}

std::optional<std::string_view> Mo_catalogue::find(std::string_view msgid) const {
    const auto it = entries_.find(msgid);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

std::string Mo_catalogue::header_field(std::string_view name) const {
    std::string_view rest = header_;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // The colon must follow the name directly, so asking for "Language" passes over a
        // "Language-Team:" line. The comparison is case-sensitive.
        if (line.size() > name.size() && line.substr(0, name.size()) == name &&
            line[name.size()] == ':') {
            line.remove_prefix(name.size() + 1);
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
                line.remove_suffix(1);
            return std::string(line);
        }
    }
    return {};
}

}  // namespace mirelune
