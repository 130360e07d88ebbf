#pragma once
// What a player owns: the weapon slots, the points, the perk slots and the
// extractor tool; and the timed extraction of a perk from a boss's heart.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actors/perks.h"
#include "actors/weapon.h"
#include "engine/data_tables.h"

namespace mirelune {

class Clock;
class Player;

// The answer to a purchase.
enum class Purchase { bought, ammo, full, refused };
const char* to_string(Purchase p);

class Inventory {
  public:
    static constexpr int START_POINTS = STARTING_POINTS;
    static constexpr int RESTOCK_PRICE = 500;
    static constexpr int64_t EXTRACT_TIME_MS = 5000;

    // The weapons it can buy come from `weapons_table`, shared with the game; the extraction
    // runs on `clock`, the world's, which outlives it.
    Inventory(Player& player, std::shared_ptr<const Weapons_table> weapons_table,
              const Clock& clock);

    Purchase add_weapon(const std::string& weapon_name, Player& player);
    // Puts the weapon into `slot` (dropping what was there) when affordable.
    bool replace_weapon(int slot, const std::string& weapon_name, Player& player);
    void update_points(int points);
    bool add_perks(int perks_id);
    void extract(int perks_id);
    // True exactly once, on the call that completes an extraction.
    bool check_extract();
    // Whether `weapon` is the weapon of one of the slots.
    bool holds(const Weapon* weapon) const;

    std::vector<std::unique_ptr<Weapon>> weapons_inventory;  // empty slots are null
    int weapon_size = 3;
    std::vector<std::unique_ptr<Perks>> perks_inventory;
    int points = START_POINTS;
    Player* player;
    bool extractor_tool = false;
    std::shared_ptr<const Weapons_table> weapons_data;

    bool _extracting = false;
    int _extract_perks_id = 0;
    int64_t _extract_start = 0;
    const Clock& clock;  // of the extraction: the world's
};

}  // namespace mirelune
