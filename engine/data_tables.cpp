/*
 * Turns the three JSON tables into typed rows and stops at the first fault with an AssetError.
 * Data_tables::load runs the three loaders in turn; each reads its object, fills the rows in one
 * pass, then checks the entries the game cannot do without, down to their picture files. The
 * lookups return pointers into the table's own rows, so such a pointer must not outlive the table
 * or a change to its rows.
 */
#include "engine/data_tables.h"

#include <filesystem>

#include "engine/errors.h"
#include "engine/paths.h"

namespace mirelune {
namespace {

// The result points into `row` and copies nothing, so it is good only while `row` lives.
const ojson* member(const ojson& row, const char* key) {
    const auto it = row.find(key);
    return it == row.end() ? nullptr : &*it;
}

// A missing key and a value of another type both give nothing; an empty string counts as text.
std::optional<std::string> text_of(const ojson& row, const char* key) {
    const ojson* v = member(row, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

// With the error_code overload a file system error also reads as "not a regular file", so callers
// see an AssetError and no other exception. A directory is refused too.
void require_file(const std::string& file, const char* why) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) throw AssetError(file, why);
}

ojson load_object(const std::string& path) {
    ojson table = load_json_required(path);
    // The loaders walk the table by key, and the iterator's key() is only valid on an object.
    if (!table.is_object()) throw AssetError(path, "un objet JSON est attendu");
    return table;
}

WeaponRow weapon_row(const std::string& name, const ojson& row, const std::string& path) {
    // Always throws, so the code after each check can rely on what was checked.
    auto fail = [&](const std::string& why) {
        throw AssetError(path, "arme \"" + name + "\" : " + why);
    };
    if (!row.is_object()) fail("un objet est attendu");
    // These checks must come before the reads below: `row` is const, and indexing a const object
    // with a missing key is undefined. A value written 12.0 is refused, as it is not an integer.
    for (const char* key : {"id", "damage", "magazine_size", "price"}) {
        const ojson* v = member(row, key);
        if (!v || !v->is_number_integer()) fail(std::string("\"") + key + "\" entier attendu");
    }
    for (const char* key : {"category", "sound"})
        if (!text_of(row, key)) fail(std::string("\"") + key + "\" texte attendu");
    const ojson* automatic = member(row, "automatic");
    if (!automatic || !automatic->is_boolean()) fail("\"automatic\" booléen attendu");
    WeaponRow w;
    w.name = name;
    w.id = row["id"].get<int>();
    w.category = row["category"].get<std::string>();
    w.damage = row["damage"].get<int>();
    w.magazine_size = row["magazine_size"].get<int>();
    w.automatic = automatic->get<bool>();
    w.price = row["price"].get<int>();
    w.sound = row["sound"].get<std::string>();
    if (w.magazine_size <= 0) fail("\"magazine_size\" doit être positif");
    return w;
}

// "1" gives 1; a key that is not a plain decimal number gives nothing.
std::optional<int> perk_id_of(const std::string& key) {
    try {
        // stoi skips leading spaces and stops at the first non-digit. The length test refuses
        // "3x", and the round trip through to_string refuses "03" and "+3". Text without digits or
        // out of range throws and ends as no id.
        size_t used = 0;
        const int id = std::stoi(key, &used);
        if (used == key.size() && std::to_string(id) == key) return id;
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace

const WeaponRow* Weapons_table::find(const std::string& name) const {
    for (const WeaponRow& r : rows)
        if (r.name == name) return &r;
    return nullptr;
}

const BonusRow* Bonus_table::find(const std::string& key) const {
    for (const BonusRow& r : rows)
        if (r.key == key) return &r;
    return nullptr;
}

const BonusRow* Bonus_table::find_type(const std::string& type) const {
    for (const BonusRow& r : rows)
        if (r.type == type) return &r;
    return nullptr;
}

const PerkRow* Perks_table::find(int id) const {
    const auto it = rows.find(id);
    return it == rows.end() ? nullptr : &it->second;
}

Weapons_table load_weapons_table(const std::string& path) {
    const ojson table = load_object(path);
    Weapons_table out;
    for (auto it = table.begin(); it != table.end(); ++it)
        out.rows.push_back(weapon_row(it.key(), *it, path));
    for (const char* needed : {"Glock 17", "AK-47", "SPAS-12"})
        if (!out.find(needed))
            throw AssetError(path, std::string("l'arme \"") + needed + "\" manque");
    // The loop above has already thrown if this row is absent, so the pointer is not null here.
    if (out.find("Glock 17")->price > STARTING_POINTS)
        throw AssetError(path, "\"Glock 17\" coûte plus que les points de départ");
    // Every row's image is required: a missing one fails now, not at the first purchase.
    for (const WeaponRow& w : out.rows)
        require_file(
            game_path("assets/weapons/" + w.category + "/" + std::to_string(w.id) + ".png"),
            "image d'arme introuvable");
    return out;
}

Bonus_table load_bonus_table(const std::string& path) {
    const ojson table = load_object(path);
    Bonus_table out;
    for (auto it = table.begin(); it != table.end(); ++it) {
        const std::string& key = it.key();
        auto fail = [&](const std::string& why) {
            throw AssetError(path, "power-up \"" + key + "\" : " + why);
        };
        if (!it->is_object()) fail("un objet est attendu");
        BonusRow row{key, text_of(*it, "type").value_or(""), text_of(*it, "image").value_or("")};
        // Asked again of the JSON because row.type is "" both for a missing type and for an empty
        // one, and only the missing one is refused. An empty image is refused either way.
        if (!text_of(*it, "type")) fail("\"type\" texte attendu");
        if (row.image.empty()) fail("\"image\" texte attendu");
        out.rows.push_back(std::move(row));
    }
    // A drop draws one of the keys "1" to "4", and its picture is required.
    for (const char* key : {"1", "2", "3", "4"}) {
        // Rows under other keys are kept, but their pictures are not looked for.
        const BonusRow* row = out.find(key);
        if (!row) throw AssetError(path, std::string("le power-up \"") + key + "\" manque");
        require_file(game_path("assets/bonus/" + row->image), "image de power-up introuvable");
    }
    return out;
}

Perks_table load_perks_table(const std::string& path) {
    const ojson table = load_object(path);
    Perks_table out;
    for (auto it = table.begin(); it != table.end(); ++it) {
        const auto id = perk_id_of(it.key());
        if (!id) continue;  // a key that is not a number names no perk
        PerkRow row;
        row.id = *id;
        // A value that is not an object still makes a row, with the id alone and all texts absent.
        if (it->is_object()) {
            row.name = text_of(*it, "name");
            row.image = text_of(*it, "image");
            row.heart = text_of(*it, "heart");
        }
        // Nothing is overwritten by a second spelling of an id: perk_id_of accepts "1" but not
        // "01".
        out.rows[*id] = std::move(row);
    }
    // A boss leaves the hearts of perks 1 to 5: those rows and their pictures are required.
    for (int id = 1; id <= 5; ++id) {
        const PerkRow* row = out.find(id);
        if (!row) throw AssetError(path, "la perk \"" + std::to_string(id) + "\" manque");
        if (!row->heart)
            throw AssetError(path, "perk \"" + std::to_string(id) + "\" : \"heart\" texte attendu");
        require_file(game_path("assets/perks/" + *row->heart), "image de coeur introuvable");
    }
    return out;
}

std::shared_ptr<const Data_tables> Data_tables::load() {
    // Filled while still mutable, then handed out as const for all holders to share. If a loader
    // throws, the half-filled object is freed and the caller gets nothing.
    auto t = std::make_shared<Data_tables>();
    t->weapons = load_weapons_table(game_path("data/weapons.json"));
    t->bonus = load_bonus_table(game_path("data/bonus.json"));
    t->perks = load_perks_table(game_path("data/perks.json"));
    return t;
}

}  // namespace mirelune
