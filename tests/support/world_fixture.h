#pragma once
// The rules on their own: a world built as a game builds its own (the shipped data tables, the
// player at the map's start, the extractor on one of its spots, the directors, the first wave),
// on a tiny map the test writes, stepped one tick at a time on commands. And
// the placements the world and game tests share (zombies out of the way, the player on open
// floor or at a crate, a bullet at a point, the weapon slots, the heart on the map).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/data_tables.h"
#include "engine/tmx.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace mirelune::test {

// 80 x 60 tiles of 16 pixels (1280 x 960), open but for one wall: the Uzi's crate (weapon 31)
// and the MP5's (32), each a collision box inside its buy zone as on the shipped maps; the
// player's start, two spawn points and two extractor spots. Written into `dir`; its path.
inline std::string write_small_map(const TempDir& dir) {
    const auto crate = [](int id, const char* weapon, int x, int y, int number) {
        const std::string n = std::to_string(number), xs = std::to_string(x),
                          ys = std::to_string(y);
        return "  <object id=\"" + n + "\" name=\"" + weapon + "\" type=\"buy_zone\" x=\"" + xs +
               "\" y=\"" + ys +
               "\" width=\"32\" height=\"16\">\n"
               "   <properties><property name=\"weapons\" type=\"int\" value=\"" +
               std::to_string(id) +
               "\"/></properties>\n  </object>\n"
               "  <object id=\"" +
               std::to_string(number + 1) + "\" type=\"collision\" x=\"" + std::to_string(x + 4) +
               "\" y=\"" + std::to_string(y + 4) + "\" width=\"24\" height=\"8\"/>\n";
    };
    return dir.write(
        "small/map.tmx",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<map version=\"1.8\" tiledversion=\"1.8.2\" orientation=\"orthogonal\" "
        "renderorder=\"right-down\" width=\"80\" height=\"60\" tilewidth=\"16\" "
        "tileheight=\"16\" infinite=\"0\">\n"
        " <objectgroup id=\"1\" name=\"collision\">\n"
        "  <object id=\"1\" type=\"collision\" x=\"640\" y=\"64\" width=\"16\" height=\"160\"/>\n"
        " </objectgroup>\n"
        " <objectgroup id=\"2\" name=\"entities\">\n" +
            crate(31, "Uzi", 480, 480, 2) + crate(32, "MP5", 880, 480, 4) +
            "  <object id=\"6\" name=\"player\" x=\"200\" y=\"700\" width=\"32\" height=\"32\"/>\n"
            "  <object id=\"7\" name=\"tool\" x=\"1100\" y=\"96\" width=\"16\" height=\"16\"/>\n"
            "  <object id=\"8\" name=\"tool\" x=\"1100\" y=\"820\" width=\"16\" height=\"16\"/>\n"
            "  <object id=\"9\" name=\"spawner\" type=\"spawners\" x=\"1200\" y=\"48\" "
            "width=\"32\" height=\"32\"/>\n"
            "  <object id=\"10\" name=\"spawner\" type=\"spawners\" x=\"48\" y=\"880\" "
            "width=\"32\" height=\"32\"/>\n"
            " </objectgroup>\n"
            "</map>\n");
}

// Placements on a world, for the fixture that holds it (a world alone, or a game's).
class WorldPlacements {
  public:
    virtual ~WorldPlacements() = default;

  protected:
    virtual World& w() = 0;
    virtual double sprite_scale() = 0;
    // The bullets' hit test, as the holder runs it (a game also handles its events).
    virtual void check_hits() { w().check_bullet_hits(); }

    Player& player() { return w().player(); }
    Inventory& inv() { return *player().inventory; }
    std::vector<std::shared_ptr<Zombie_entity>>& zombies() { return w().zombies->zombies; }
    bool alive(const std::shared_ptr<Zombie_entity>& z) {
        return std::find(zombies().begin(), zombies().end(), z) != zombies().end();
    }

    // Every zombie far away and still, so that nothing strikes or blocks.
    void park_zombies() {
        int i = 0;
        for (auto& z : zombies()) {
            z->position = {9000.0 + 40 * i++, 9000};
            z->speed = 0;
            z->sync_rect();
        }
    }
    void remove_all_zombies() {
        const auto wave = zombies();
        for (const auto& z : wave) {
            w().zombies->kill_zombie(z.get());
            w().sprites.remove(z.get());
        }
    }
    void put(Sprite& s, double x, double y) {
        s.position = {x, y};
        s.save_location();
        s.sync_rect();
    }
    // A spot on the map with no wall, crate, buy zone or extractor spot near.
    Vec2 open_floor(int from_x = 40, int from_y = 40) {
        World& world = w();
        const int size = static_cast<int>(32 * sprite_scale());
        const int right = world.bounds.w - size - 40;
        const int bottom = world.bounds.h - size - 40;
        for (int y = from_y; y < bottom; y += 16)
            for (int x = from_x; x < right; x += 16) {
                Rect area(x - 40, y - 40, size + 80, size + 80);
                if (area.collidelist(world.walls) != -1 ||
                    area.collidelist(world.buy_zone_collid) != -1)
                    continue;
                bool zone = false;
                for (const BuyZone& z : world.buy_zone) zone |= area.colliderect(z.rect);
                if (zone) continue;
                if (std::abs(x - world.tool_position.x) < 80 &&
                    std::abs(y - world.tool_position.y) < 80)
                    continue;
                return {double(x), double(y)};
            }
        ADD_FAILURE() << "no open floor";
        return {};
    }
    void player_in_open() {
        const Vec2 at = open_floor();
        put(player(), at.x, at.y);
    }
    // A bullet of `damage` at (x, y), tested against the zombies now.
    Bullet& shoot_at(double x, double y, int damage) {
        w().bullets.emplace_back(x, y, 0.0, damage);
        Bullet& b = w().bullets.back();
        b.world_pos = {x, y};
        check_hits();
        return w().bullets.back();
    }
    // A fresh ordinary zombie (or boss) at (x, y), in the director and the world's objects.
    std::shared_ptr<Zombie_entity> add_zombie(double x, double y, int64_t hp = 100,
                                              const std::string& type = "german",
                                              double scale = 0) {
        auto z = std::make_shared<Zombie_entity>(
            x, y, hp, 0.0, Zombie_target{&player(), &player().health}, nullptr, w().clock, type,
            nullptr, scale > 0 ? scale : sprite_scale());
        w().zombies->zombies.push_back(z);
        w().sprites.add(z);
        return z;
    }
    // The buy zone selling weapon `id`, and the player standing just below
    // its crate: feet inside the grown rectangle, clear of the crate itself.
    const BuyZone& zone_of(int id) {
        for (const BuyZone& z : w().buy_zone)
            if (z.weapon_id() == id) return z;
        throw std::runtime_error("no buy zone for weapon " + std::to_string(id));
    }
    void stand_at_crate(int weapon_id) {
        const BuyZone& z = zone_of(weapon_id);
        const Rect crate(z.rect.x + 2, z.rect.y + 2, z.rect.w - 6, z.rect.h - 6);
        const int size = static_cast<int>(32 * sprite_scale());
        const int feet_h = static_cast<int>(12 * sprite_scale());
        put(player(), crate.centerx() - size / 2, crate.bottom() - (size - feet_h));
    }
    // The slots filled by name, the crate's own weapon (where held) short of `fired` rounds and
    // `spares_used` spare magazines, and the player standing at that crate.
    void stand_at_crate_holding(int weapon_id, const std::vector<std::string>& names, int fired = 0,
                                int spares_used = 0) {
        set_slots(names);
        for (auto& weapon : inv().weapons_inventory)
            if (weapon && weapon->id == weapon_id) {
                weapon->current_ammo -= fired;
                weapon->magazine -= spares_used;
            }
        stand_at_crate(weapon_id);
    }
    // The player at the crate of `weapon_id` with a free slot and its price, the extractor just
    // to his right and the heart of perk 2 just to his left: one press reaches all three.
    void crate_tool_and_heart_in_reach(int weapon_id, int price) {
        set_slots({"Glock 17", "", ""});
        inv().points = price;
        stand_at_crate(weapon_id);
        const Vec2 at = player().position;
        w().tool_position.x = at.x + 20;
        w().tool_position.y = at.y - 10;
        lay_heart(at.x - 25, at.y + 5, 2);
    }
    static BuyZone make_zone(const Rect& r, int weapon_id) {
        TmxProperty p;
        p.type = TmxProperty::Type::Int;
        p.int_value = weapon_id;
        p.text = std::to_string(weapon_id);
        return BuyZone{r, {{"weapons", p}}};
    }
    // Fills the weapon slots by name ("" leaves a slot empty) and puts the
    // selected slot's weapon in hand.
    void set_slots(const std::vector<std::string>& names, int current = 0) {
        auto& slots = inv().weapons_inventory;
        slots.clear();
        for (const std::string& n : names)
            slots.push_back(n.empty()
                                ? nullptr
                                : std::make_unique<Weapon>(*inv().weapons_data->find(n), player()));
        inv().weapon_size = static_cast<int>(slots.size());
        w().slot(0).weapon_index = current;
        player().weapon = slots[static_cast<size_t>(current)].get();
    }
    std::vector<std::string> slot_names() {
        std::vector<std::string> out;
        for (const auto& weapon : inv().weapons_inventory)
            out.push_back(weapon ? weapon->name : "");
        return out;
    }
    // The boss heart for `perk` lying at (x, y), as a boss kill leaves it.
    void lay_heart(double x, double y, int perk) {
        Perks_utils& h = *w().perks_utils;
        h.position = {x, y};
        h.id = perk;
        h.set_info();
        w().sprites.add(w().perks_utils);
        w().perks_on_map = true;
    }
};

class WorldFixture : public ::testing::Test, protected WorldPlacements {
  protected:
    TempDir dir;
    std::shared_ptr<const Data_tables> tables;
    std::unique_ptr<TmxImageMap> map;
    std::unique_ptr<World> world;
    // Every event the world gave since it was built, in order.
    std::vector<World_event> events;

    void SetUp() override {
        const std::string path = write_small_map(dir);
        tables = Data_tables::load();
        map = std::make_unique<TmxImageMap>(TmxImageMap::load(path));
        world = std::make_unique<World>(*map, path, tables,
                                        World_setup{7, World_mode::solo, 2, SCALE, "small"});
        world->start();
        gather();
    }

    World& w() override { return *world; }
    double sprite_scale() override { return SCALE; }

    // Ticks on `command` (the same each tick); the events of the last one.
    std::vector<World_event> step(const PlayerCommand& command = {}, int ticks = 1) {
        std::vector<World_event> last;
        for (int i = 0; i < ticks; ++i) {
            gather();
            last = world->step({command});
            events.insert(events.end(), last.begin(), last.end());
        }
        return last;
    }
    // The interact button pressed for one tick.
    std::vector<World_event> press_interact() {
        PlayerCommand c;
        c.interact = true;
        return step(c);
    }
    // One tick that falls on the world's last tick at or before `ms`.
    std::vector<World_event> tick_at(int64_t ms, const PlayerCommand& command = {}) {
        world->clock.tick = Tick_clock::tick_at(ms) - 1;
        return step(command);
    }
    // The world's time moved on by `ms` with no tick stepped (as a long pause would).
    void pass_ms(int64_t ms) { world->clock.set_ms(world->now_ms() + ms); }
    // What the world did outside a tick (a hit test, a drop, a death check), into `events`.
    void gather() {
        for (World_event& e : world->take_events()) events.push_back(std::move(e));
    }
    // Where the events gathered so far end: the `from` of count and of.
    size_t mark() {
        gather();
        return events.size();
    }
    // The events of `kind` since `from` (a mark).
    int count(World_event_kind kind, size_t from = 0) {
        gather();
        int n = 0;
        for (size_t i = from; i < events.size(); ++i) n += events[i].kind == kind;
        return n;
    }
    std::vector<World_event> of(World_event_kind kind, size_t from = 0) {
        gather();
        std::vector<World_event> out;
        for (size_t i = from; i < events.size(); ++i)
            if (events[i].kind == kind) out.push_back(events[i]);
        return out;
    }

    static constexpr double SCALE = 1.0;  // the sprites', as on the first shipped map
};

}  // namespace mirelune::test
