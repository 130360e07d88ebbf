// The world's hash tells two games apart by their rules state alone: equal for games from the
// same seed after the same input, different when any part of the state differs.
#include <gtest/gtest.h>

#include <functional>

#include "support/game_fixture.h"
#include "world/world_hash.h"

MIRELUNE_TEST_ENV();

using namespace mirelune;

namespace {

class WorldHash : public test::GameFixture {};

TEST_F(WorldHash, SameSeedAndInputSameHashAndTheStateItCovers) {
    step(30);
    // A second game from the same seed, stepped with the same (empty) input.
    seed_random(7);
    auto twin = std::make_unique<Game>(1280, 720, map_code());
    twin->start();
    std::swap(game, twin);
    step(30);
    std::swap(game, twin);
    const uint64_t base = world_hash(*game->world);
    ASSERT_EQ(world_hash(*twin->world), base);

    struct Change {
        const char* what;
        std::function<void()> apply, undo;
    };
    Zombie_entity& z = *zombies().front();
    const uint64_t rng_state = game->world->rng.state();
    const std::vector<Change> changes = {
        {"the tick", [&] { ++game->world->clock.tick; }, [&] { --game->world->clock.tick; }},
        {"the generator", [&] { game->world->rng.randint(1, 6); },
         [&] { game->world->rng.seed(rng_state); }},
        {"a zombie's health", [&] { z.hp -= 1; }, [&] { z.hp += 1; }},
        {"a zombie's position", [&] { z.position.x += 0.25; }, [&] { z.position.x -= 0.25; }},
        {"the player's ammunition", [&] { --player().weapon->current_ammo; },
         [&] { ++player().weapon->current_ammo; }},
        {"the points", [&] { inv().points += 10; }, [&] { inv().points -= 10; }},
        {"a bullet", [&] { game->bullets.emplace_back(10, 10, 0.0, 35); },
         [&] { game->bullets.pop_back(); }},
        {"a running effect",
         [&] {
             game->bonus->active_effects.push_back({"carnage", 5, 0});
         },
         [&] { game->bonus->active_effects.pop_back(); }},
        {"the round", [&] { ++game->round.round; }, [&] { --game->round.round; }},
        {"the heart", [&] { game->perks_on_map = true; }, [&] { game->perks_on_map = false; }},
    };
    for (const Change& c : changes) {
        c.apply();
        EXPECT_NE(world_hash(*game->world), base) << c.what;
        c.undo();
        EXPECT_EQ(world_hash(*game->world), base) << c.what << " undone";
    }
}

}  // namespace
