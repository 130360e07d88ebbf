#pragma once
// A single-player game on a shipped map, stepped frame by frame with a manual
// clock, scripted input and seeded randomness, with the placements of the
// world tests on its world (world_fixture.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/random.h"
#include "game/game.h"
#include "tests/support/test_support.h"
#include "tests/support/world_fixture.h"

namespace mirelune::test {

class GameFixture : public ::testing::Test, protected WorldPlacements {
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
    World& w() override { return *game->world; }
    double sprite_scale() override { return game->info.sprite_scale; }
    // The game handles the hit test's events (death animations, sounds).
    void check_hits() override { game->_check_bullet_hits(); }
    int count_played(const std::string& file) const {
        const auto& p = game->sound->played;
        return static_cast<int>(std::count(p.begin(), p.end(), file));
    }
};

}  // namespace mirelune::test
