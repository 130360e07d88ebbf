#pragma once
// A single-player game on a shipped map, stepped frame by frame with a manual
// clock, scripted input and seeded randomness, plus the few placements the
// game tests share (zombies out of the way, the player on open floor, a
// bullet at a point).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/random.h"
#include "game/game.h"
#include "support/test_support.h"

namespace mirelune::test {

class GameFixture : public ::testing::Test {
  protected:
    FakePlatform fake{1};
    std::unique_ptr<Game> game;

    virtual std::string map_code() const { return "gdt"; }
    virtual std::unique_ptr<Game> make_game() {
        return std::make_unique<Game>(1280, 720, map_code());
    }
    void SetUp() override {
        seed_random(7);
        game = make_game();
        // A game that ends counts in the records: in a folder of the test's own.
        game->records_path = records_dir.file("records.json");
        game->start();
    }
    TempDir records_dir;

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            fake.next_frame();
            game->frame();
        }
    }
    // One frame whose tick falls on the world's last tick at or before `ms`.
    void frame_at(int64_t ms) {
        game->world->clock.tick = Tick_clock::tick_at(ms) - 1;
        step();
    }
    // The world's time moved on by `ms` with no tick stepped (as a long pause would).
    void pass_ms(int64_t ms) { game->world->clock.set_ms(game->world_ms() + ms); }
    Player& player() { return *game->player; }
    Inventory& inv() { return *game->player->inventory; }
    std::vector<std::shared_ptr<Zombie_entity>>& zombies() { return game->zombies->zombies; }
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
            game->zombies->kill_zombie(z.get());
            game->group->remove(z.get());
        }
    }
    void put(Sprite& s, double x, double y) {
        s.position = {x, y};
        s.save_location();
        s.sync_rect();
    }
    // A spot on the map with no wall, crate, buy zone or extractor spot near.
    Vec2 open_floor(int from_x = 40, int from_y = 40) {
        const int size = static_cast<int>(32 * game->info.sprite_scale);
        const int right = game->map_renderer->map_pixel_width() - size - 40;
        const int bottom = game->map_renderer->map_pixel_height() - size - 40;
        for (int y = from_y; y < bottom; y += 16)
            for (int x = from_x; x < right; x += 16) {
                Rect area(x - 40, y - 40, size + 80, size + 80);
                if (area.collidelist(game->world->walls) != -1 ||
                    area.collidelist(game->world->buy_zone_collid) != -1)
                    continue;
                bool zone = false;
                for (const BuyZone& z : game->world->buy_zone) zone |= area.colliderect(z.rect);
                if (zone) continue;
                if (std::abs(x - game->tool_position.x) < 80 &&
                    std::abs(y - game->tool_position.y) < 80)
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
        game->bullets.emplace_back(x, y, 0.0, damage);
        Bullet& b = game->bullets.back();
        b.world_pos = {x, y};
        game->_check_bullet_hits();
        return game->bullets.back();
    }
    // A fresh ordinary zombie (or boss) at (x, y), in the director and the group.
    std::shared_ptr<Zombie_entity> add_zombie(double x, double y, int64_t hp = 100,
                                              const std::string& type = "german",
                                              double scale = 0) {
        auto z = std::make_shared<Zombie_entity>(
            x, y, hp, 0.0, Zombie_target{game->player.get(), &game->player->health}, nullptr,
            game->world->clock, type, nullptr, scale > 0 ? scale : game->info.sprite_scale);
        game->zombies->zombies.push_back(z);
        game->group->add(z);
        return z;
    }
    // The buy zone selling weapon `id`, and the player standing just below
    // its crate: feet inside the grown rectangle, clear of the crate itself.
    const BuyZone& zone_of(int id) {
        for (const BuyZone& z : game->world->buy_zone)
            if (z.weapon_id() == id) return z;
        throw std::runtime_error("no buy zone for weapon " + std::to_string(id));
    }
    void stand_at_crate(int weapon_id) {
        const BuyZone& z = zone_of(weapon_id);
        const Rect crate(z.rect.x + 2, z.rect.y + 2, z.rect.w - 6, z.rect.h - 6);
        const int size = static_cast<int>(32 * game->info.sprite_scale);
        const int feet_h = static_cast<int>(12 * game->info.sprite_scale);
        put(player(), crate.centerx() - size / 2, crate.bottom() - (size - feet_h));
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
        game->current_weapon_index = current;
        player().weapon = slots[current].get();
    }
    std::vector<std::string> slot_names() {
        std::vector<std::string> out;
        for (const auto& w : inv().weapons_inventory) out.push_back(w ? w->name : "");
        return out;
    }
    // The boss heart for `perk` lying at (x, y), as a boss kill leaves it.
    void lay_heart(double x, double y, int perk) {
        Perks_utils& h = *game->perks_utils;
        h.position = {x, y};
        h.id = perk;
        h.set_info();
        game->group->add(game->perks_utils);
        game->perks_on_map = true;
    }
    int count_played(const std::string& file) const {
        const auto& p = game->sound->played;
        return static_cast<int>(std::count(p.begin(), p.end(), file));
    }
};

}  // namespace mirelune::test
