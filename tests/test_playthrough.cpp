// A whole tutorial played at frame level on "gdt": shots by mouse clicks, the
// Uzi bought with E at its crate, a power-up walked onto, the extractor
// picked up, the round-3 boss shot dead and its heart extracted, the banner
// gone 4000 ms later; then the player dies and the game-over screen reports
// the round and the kills. Zombies and the player are placed by hand so that
// the fight is deterministic; every action goes through the input.
#include <gtest/gtest.h>

#include "support/game_fixture.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

const Color BANNER(255, 230, 80);

class Playthrough : public test::GameFixture {
  protected:
    Vec2 arena;  // open floor where the fights happen

    // Shoots `z`, held 80 pixels to the right of the player, until it falls.
    void shoot_dead(const std::shared_ptr<Zombie_entity>& z) {
        for (int frames = 0; alive(z); ++frames) {
            ASSERT_LT(frames, 2000) << "zombie not killed";
            z->position = {player().position.x + 80 * game->info.sprite_scale, player().position.y};
            const auto [cx, cy] = game->get_player_screen_center();
            fake.input.move_mouse(cx + 200, cy - 8);
            Weapon& w = *player().weapon;
            if (w.current_ammo == 0) {
                fake.input.release_button(SDL_BUTTON_LEFT);
                fake.input.press(SDLK_r);
            } else if (w.automatic) {
                fake.input.hold_button(SDL_BUTTON_LEFT);
            } else if (frames % 4 == 0) {
                fake.input.click(cx + 200, cy - 8);
            }
            step();
        }
        fake.input.release_button(SDL_BUTTON_LEFT);
    }
    // Shoots ordinary zombies of the wave until `kills` are counted.
    void kill_until(int kills) {
        while (game->kill_counter < kills) {
            park_zombies();
            std::shared_ptr<Zombie_entity> target;
            for (const auto& z : zombies())
                if (z->type != "boss") target = z;
            ASSERT_TRUE(target) << "no zombie left to shoot";
            shoot_dead(target);
        }
    }
    void next_wave() {
        ASSERT_TRUE(zombies().empty());
        const int round = game->round.round;
        step();
        pass_ms(3000);
        step();
        ASSERT_EQ(game->round.round, round + 1);
        park_zombies();
    }
    void press(SDL_Keycode k) {
        fake.input.press(k);
        step();
    }
    bool banner_shown() {
        step();
        return Window::instance().canvas().read_pixel(640, 600) == BANNER;
    }
};

}  // namespace

TEST_F(Playthrough, TheWholeTutorialThenDeath) {
    arena = open_floor(200, 200);
    put(player(), arena.x, arena.y);
    park_zombies();
    ASSERT_EQ(zombies().size(), 6u);
    EXPECT_TRUE(banner_shown());

    // Shoot: five kills with the starting pistol.
    kill_until(5);
    EXPECT_EQ(game->tutorial.step, Tutorial::STEP_BUY_UZI);
    EXPECT_EQ(inv().points, 500 + 500);

    // The Uzi at its crate, for every point left.
    stand_at_crate(31);
    step();
    ASSERT_TRUE(game->show_buy_prompt);
    press(SDLK_e);
    EXPECT_EQ(inv().weapons_inventory[1]->name, "Uzi");
    EXPECT_EQ(inv().points, 0);
    EXPECT_EQ(game->tutorial.step, Tutorial::STEP_BONUS);
    put(player(), arena.x, arena.y);
    fake.input.wheel(1);
    step();
    ASSERT_EQ(player().weapon->name, "Uzi");

    // The rest of round 1, then round 2 up to the tenth kill, which drops a power-up.
    kill_until(6);
    next_wave();
    EXPECT_EQ(zombies().size(), 8u);
    kill_until(10);
    ASSERT_EQ(game->bonus->bonus_active.size(), 1u);
    auto item = game->bonus->bonus_active[0];
    // Walk onto it: two steps to the right from 6 pixels to its left.
    put(player(), item->position.x - 6 - 3, item->position.y);
    fake.input.hold(SDLK_d);
    step();
    EXPECT_EQ(game->bonus->nb_active_bonus, 1);
    step();
    fake.input.release(SDLK_d);
    EXPECT_EQ(game->bonus->nb_active_bonus, 0);
    EXPECT_EQ(game->tutorial.step, Tutorial::STEP_FIND_TOOL);

    // The extractor at its hidden spot.
    put(player(), game->tool_position.x + 12, game->tool_position.y - 12);
    step();
    ASSERT_TRUE(game->show_tool_prompt);
    press(SDLK_e);
    EXPECT_TRUE(inv().extractor_tool);
    EXPECT_EQ(game->tutorial.step, Tutorial::STEP_WAIT_BOSS);

    // Round 3 brings the boss after its wave.
    put(player(), arena.x, arena.y);
    while (!zombies().empty()) kill_until(game->kill_counter + 1);
    next_wave();
    ASSERT_EQ(game->round.round, 3);
    EXPECT_EQ(zombies().back()->type, "boss");
    EXPECT_EQ(game->tutorial.step, Tutorial::STEP_KILL_BOSS);
    const int kills_before_boss = game->kill_counter;
    const auto boss = zombies().back();
    shoot_dead(boss);
    EXPECT_EQ(game->kill_counter, kills_before_boss + 1);
    EXPECT_EQ(game->tutorial.step, Tutorial::STEP_EXTRACT_BLOOD);
    ASSERT_TRUE(game->perks_on_map);
    const int perk = game->perks_utils->id;

    // Extract its heart, then walk away while the five seconds run.
    park_zombies();
    put(player(), game->perks_utils->position.x - 20, game->perks_utils->position.y + 20);
    step();
    ASSERT_TRUE(game->show_perks_prompt);
    press(SDLK_e);
    ASSERT_TRUE(inv()._extracting);
    const int64_t pressed = game->world_ms();
    put(player(), arena.x, arena.y);
    game->world->clock.set_ms(pressed + 4990);
    step();
    EXPECT_FALSE(game->perks_on_map);
    ASSERT_TRUE(inv().perks_inventory[0]);
    EXPECT_EQ(inv().perks_inventory[0]->id, perk);
    EXPECT_EQ(game->tutorial.step, Tutorial::STEP_DONE);
    // The banner's time is the screen's (the wall clock), not the world's.
    const int64_t done = fake.clock.ticks_ms();
    EXPECT_TRUE(banner_shown());
    fake.clock.set(done + 3980);
    EXPECT_TRUE(banner_shown());  // 3996 ms after
    EXPECT_TRUE(game->tutorial.is_active());
    EXPECT_FALSE(banner_shown());  // 4012 ms after
    EXPECT_FALSE(game->tutorial.is_active());

    // Death: let every timed effect run out, then a zombie strikes until the end.
    pass_ms(61000);
    step();
    const auto killer = zombies().front();
    for (int frames = 0; !game->game_over; ++frames) {
        ASSERT_LT(frames, 3000) << "the player does not die";
        killer->position = player().position;
        step();
    }
    EXPECT_LE(player().health, 0);
    EXPECT_EQ(game->round.round, 3);
    EXPECT_EQ(game->kill_counter, kills_before_boss + 1);
    // The game-over screen and its button, hovered.
    fake.input.move_mouse(640, 470);
    step();
    EXPECT_EQ(Window::instance().canvas().read_pixel(510, 450), Color(140, 20, 20));
    fake.input.click(640, 470);
    step();
    EXPECT_FALSE(game->running);
    EXPECT_EQ(game->next_screen, 0);
}
