#pragma once
// The game's three data tables (data/weapons.json, data/bonus.json, data/perks.json) as typed
// rows, read and checked once when a game screen is built. A table that is missing, is not valid
// JSON or lacks what the game relies on is an AssetError naming the file; after that no caller
// re-checks a row.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/json_file.h"

namespace mirelune {

// The points a player starts with: the starting weapon must cost no more.
inline constexpr int STARTING_POINTS = 1000;

// One row of data/weapons.json; `name` is its key, the text the player sees.
struct WeaponRow {
    std::string name;
    int id = 0;
    std::string category;
    int damage = 0;
    int magazine_size = 0;
    bool automatic = false;
    int price = 0;
    std::string sound;
};

// The weapons in file order (crates list their weapons in that order).
struct Weapons_table {
    std::vector<WeaponRow> rows;
    const WeaponRow* find(const std::string& name) const;
};

// One row of data/bonus.json; `key` is "1" to "4".
struct BonusRow {
    std::string key;
    std::string type;   // "carnage", "full_ammo", "invicible", "annihilation"; others do nothing
    std::string image;  // file name in assets/bonus/
};

struct Bonus_table {
    std::vector<BonusRow> rows;
    const BonusRow* find(const std::string& key) const;
    // The first row carrying the effect `type`, or nullptr.
    const BonusRow* find_type(const std::string& type) const;
};

// One row of data/perks.json. Rows 1 to 5 must have a heart; the name and the icon may be absent
// (the notice then says "unknown", the HUD slot stays empty).
struct PerkRow {
    int id = 0;
    std::optional<std::string> name;
    std::optional<std::string> image;  // file name in assets/perks/
    std::optional<std::string> heart;  // file name in assets/perks/
};

struct Perks_table {
    std::map<int, PerkRow> rows;  // by id
    const PerkRow* find(int id) const;
};

struct Data_tables {
    Weapons_table weapons;
    Bonus_table bonus;
    Perks_table perks;

    // The three tables of the game directory.
    static std::shared_ptr<const Data_tables> load();
};

// Each table read from `path` and checked; throws AssetError naming the file (or the missing
// image) otherwise. The weapons table must hold "Glock 17" (at most STARTING_POINTS), "AK-47"
// and "SPAS-12", and an image for every row.
Weapons_table load_weapons_table(const std::string& path);
Bonus_table load_bonus_table(const std::string& path);
Perks_table load_perks_table(const std::string& path);

}  // namespace mirelune
