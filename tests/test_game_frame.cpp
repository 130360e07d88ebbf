// Frame-level play of a single-player game with scripted input, a manual
// clock and seeded randomness.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/random.h"
#include "game/game.h"
#include "support/test_support.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

class GameFrame : public ::testing::Test {
  protected:
    test::FakePlatform fake{1};
    std::unique_ptr<Game> game;
    void SetUp() override {
        seed_random(7);
        game = std::make_unique<Game>(1280, 720, "gdt");
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            fake.clock.advance(16);
            game->frame();
        }
    }
    // Moves every zombie far from the player so that nothing interferes.
    void park_zombies() {
        for (auto& z : game->zombies->zombies) {
            z->position = {game->player->position.x + 5000, game->player->position.y + 5000};
            z->speed = 0;
            z->sync_rect();
        }
    }
    // Free floor: a spot with no wall or crate within reach, for movement tests.
    void place_player_in_open() {
        Player& p = *game->player;
        for (int y = 40; y < 2000; y += 16)
            for (int x = 40; x < 2000; x += 16) {
                Rect area(x - 40, y - 40, 32 + 80, 32 + 80);
                if (area.collidelist(game->walls) == -1 &&
                    area.collidelist(game->buy_zone_collid) == -1) {
                    bool crate_near = false;
                    for (const BuyZone& z : game->buy_zone) crate_near |= area.colliderect(z.rect);
                    if (crate_near) continue;
                    p.position = {double(x), double(y)};
                    p.sync_rect();
                    return;
                }
            }
        FAIL() << "no open floor";
    }
};

}  // namespace

TEST_F(GameFrame, HeldKeysMoveInTheFixedOrder) {
    step();
    park_zombies();
    place_player_in_open();
    Player& p = *game->player;
    const Vec2 start = p.position;
    const int counter = p.direction_counter;
    fake.input.hold(SDLK_z);
    fake.input.hold(SDLK_d);
    step();
    EXPECT_DOUBLE_EQ(p.position.x, start.x + 3);
    EXPECT_DOUBLE_EQ(p.position.y, start.y - 3);
    EXPECT_EQ(p.facing, 1);
    EXPECT_EQ(p.direction_counter, counter + 2);
    fake.input.release(SDLK_z);
    fake.input.hold(SDLK_q);
    const Vec2 mid = p.position;
    step();
    EXPECT_EQ(p.position, mid);  // left then right cancel out
    EXPECT_EQ(p.facing, 1);      // right is handled last
    EXPECT_EQ(p.direction_counter, counter + 4);
}

TEST_F(GameFrame, WallsStopTheWholeStep) {
    step();
    park_zombies();
    Player& p = *game->player;
    // Put the player's feet just left of a wall and walk diagonally into it.
    const Rect wall = game->walls.front();
    p.position = {double(wall.left() - p.rect.w + p.rect.w / 4 - 1),
                  double(wall.top() + 2 - p.rect.h + p.feet.h)};
    p.sync_rect();
    ASSERT_EQ(p.feet.collidelist(game->walls), -1);
    const Vec2 start = p.position;
    fake.input.hold(SDLK_d);
    fake.input.hold(SDLK_s);
    for (int i = 0; i < 5; ++i) {
        step();
        if (p.position == start) break;
    }
    EXPECT_EQ(p.feet.collidelist(game->walls), -1);
}

TEST_F(GameFrame, WheelSwitchesSlotsAndWraps) {
    step();
    const std::vector<std::pair<int, int>> cases = {{0, 1}, {0, 2}, {2, -1}, {2, 1}};
    for (auto [from, wheel] : cases) {
        game->current_weapon_index = from;
        fake.input.wheel(wheel);
        step();
        const int expected = wheel > 0 ? (from + 1) % 3 : (from + 2) % 3;
        EXPECT_EQ(game->current_weapon_index, expected) << from << " " << wheel;
        EXPECT_EQ(game->player->weapon->name, "Glock 17");  // empty slots keep the weapon in hand
    }
}

TEST_F(GameFrame, EscapeLeavesForTheMenuAndWindowCloseQuits) {
    step();
    fake.input.hold(SDLK_ESCAPE);
    step();
    EXPECT_FALSE(game->running);
    EXPECT_EQ(game->next_screen, 0);
    fake.input.release(SDLK_ESCAPE);
    game->running = true;
    fake.input.quit();
    step();
    EXPECT_FALSE(game->running);
    EXPECT_EQ(game->next_screen, -1);
}

TEST_F(GameFrame, SeparationPushesPairsApartInPlace) {
    step();
    auto& zs = game->zombies->zombies;
    ASSERT_GE(zs.size(), 3u);
    zs[0]->position = {100, 100};
    zs[1]->position = {120, 100};
    zs[2]->position = {5000, 5000};
    for (size_t i = 3; i < zs.size(); ++i) zs[i]->position = {9000.0 + 100 * i, 9000};
    game->_separate_zombies();
    EXPECT_DOUBLE_EQ(zs[0]->position.x, 96);
    EXPECT_DOUBLE_EQ(zs[1]->position.x, 124);
    EXPECT_DOUBLE_EQ(zs[0]->position.y, 100);
    // A stack on one point (a wave on its spawn point) is fanned out, 28 apart.
    zs[1]->position = zs[0]->position;
    game->_separate_zombies();
    EXPECT_NEAR(
        std::hypot(zs[1]->position.x - zs[0]->position.x, zs[1]->position.y - zs[0]->position.y),
        28.0, 1e-9);
}

TEST_F(GameFrame, RegenerationTicksEveryTwoSeconds) {
    Player& p = *game->player;
    const std::vector<std::pair<int64_t, int64_t>> cases = {
        {30, 55}, {90, 100}, {0, 0}, {-5, -5}, {100, 100}};
    int64_t t = 10000;
    for (auto [before, after] : cases) {
        p.health = before;
        fake.clock.set(t);
        game->_regen_health();
        EXPECT_EQ(p.health, after) << before;
        p.health = before;
        fake.clock.set(t + 1999);
        game->_regen_health();
        EXPECT_EQ(p.health, before) << "no tick before 2000 ms";
        t += 2000;
    }
}

TEST_F(GameFrame, DamageFlashFadesOverThirtyOneFrames) {
    std::vector<int> seen;
    game->player->health = 75;
    game->_check_damage_flash();
    seen.push_back(game->_damage_flash_alpha);
    while (game->_damage_flash_alpha > 0) {
        game->_check_damage_flash();
        seen.push_back(game->_damage_flash_alpha);
    }
    EXPECT_EQ(seen.front(), 213);
    EXPECT_EQ(seen[1], 206);
    EXPECT_EQ(seen[seen.size() - 2], 3);
    EXPECT_EQ(seen.size(), 32u);  // 31 frames shown, then 0
    game->player->health = 100;   // health that rises never flashes
    game->_check_damage_flash();
    EXPECT_EQ(game->_damage_flash_alpha, 0);
}

TEST_F(GameFrame, DamageFlashBandsAreDrawnAtTheirStrength) {
    step();
    park_zombies();
    game->_damage_flash_alpha = 220;
    game->player->health = game->_prev_health;
    Canvas& canvas = Window::instance().canvas();
    game->draw_frame();
    const Color edge = canvas.read_pixel(5, 360);
    const Color inside = canvas.read_pixel(640, 360);
    EXPECT_GT(edge.r, 150);
    EXPECT_LT(edge.g, 60);
    EXPECT_NE(inside, edge);
}

TEST_F(GameFrame, NextRoundFollowsThreeSecondsAfterTheLastKill) {
    step();
    ASSERT_EQ(game->zombies->zombies.size(), 6u);
    const auto wave = game->zombies->zombies;
    for (const auto& z : wave) game->del_zombie(z);
    EXPECT_EQ(game->kill_counter, 6);
    game->sound->played.clear();
    step();
    const int64_t t = fake.clock.ticks_ms();
    EXPECT_TRUE(game->round_ended);
    EXPECT_NE(std::find(game->sound->played.begin(), game->sound->played.end(),
                        "fx/event/next_round.wav"),
              game->sound->played.end());
    EXPECT_EQ(game->round.round, 1);
    fake.clock.set(t + 2999);
    game->frame();
    EXPECT_TRUE(game->zombies->zombies.empty());
    fake.clock.set(t + 3000);
    game->frame();
    EXPECT_EQ(game->round.round, 2);
    EXPECT_EQ(game->zombies->zombies.size(), 8u);
    EXPECT_FALSE(game->round_ended);
}

TEST_F(GameFrame, ABossJoinsEveryThirdRound) {
    step();
    for (int round = 2; round <= 6; ++round) {
        const auto wave = game->zombies->zombies;
        for (const auto& z : wave) game->del_zombie(z);
        step();
        fake.clock.advance(3000);
        step();
        ASSERT_EQ(game->round.round, round);
        int bosses = 0;
        for (const auto& z : game->zombies->zombies) bosses += z->type == "boss";
        EXPECT_EQ(bosses, round % 3 == 0 ? 1 : 0) << round;
        EXPECT_EQ(game->zombies->zombies.back()->type, round % 3 == 0 ? "boss" : "german");
    }
}

// The steps of a frame keep their order: the shot leaves along the aim of the frame before (the
// weapon turns after the shot), is tested against the zombies where it starts, then flies one
// step and is drawn there; a spent bullet is drawn once more, then dropped; and drawing alone
// changes nothing.
TEST_F(GameFrame, StepsOfAFrameKeepTheirOrder) {
    step();
    place_player_in_open();
    park_zombies();
    step();
    const auto [cx, cy] = game->get_player_screen_center();
    fake.input.move_mouse(cx + 200, cy);
    step();
    Weapon& weapon = *game->player->weapon;
    EXPECT_DOUBLE_EQ(weapon.angle, 0.0);  // aiming right

    // A zombie just beyond the muzzle: the hit test runs before the bullet moves onto it.
    const auto target = game->zombies->zombies.front();
    const double sx = game->player->rect.centerx(), sy = game->player->rect.centery();
    target->position = {sx + Bullet::SPEED - 2, sy - 14 * target->sprite_scale};
    target->sync_rect();
    const int hp = target->hp;
    fake.input.click(cx, cy - 200);  // turns up and shoots in the same frame
    step();
    ASSERT_EQ(game->bullets.size(), 1u);
    const Bullet& shot = game->bullets[0];
    EXPECT_GT(shot.velocity.x, 0) << "the shot must follow the aim of the frame before";
    EXPECT_NEAR(shot.velocity.y, 0, 1e-9);
    EXPECT_DOUBLE_EQ(shot.world_pos.x, sx + Bullet::SPEED);
    EXPECT_EQ(target->hp, hp) << "hit test after the bullet moved";
    EXPECT_DOUBLE_EQ(weapon.angle, 90.0);  // turned after the shot

    // Drawing is read-only: the world is as it was.
    const Vec2 at = shot.world_pos;
    const auto anims = game->_death_anims.size();
    game->draw_frame();
    game->draw_frame();
    ASSERT_EQ(game->bullets.size(), 1u);
    EXPECT_EQ(game->bullets[0].world_pos, at);
    EXPECT_EQ(game->_death_anims.size(), anims);

    // A bullet that ends in a frame is drawn in it, then leaves the list.
    game->bullets[0].lifetime = 1;
    game->late_update();
    ASSERT_EQ(game->bullets.size(), 1u);
    EXPECT_FALSE(game->bullets[0].is_alive());
    game->_drop_spent();
    EXPECT_TRUE(game->bullets.empty());
}

TEST_F(GameFrame, ScriptedFightKillsAWaveWithAimedShots) {
    step();
    place_player_in_open();
    Player& p = *game->player;
    const int points_before = p.inventory->points;
    const auto wave = game->zombies->zombies;
    ASSERT_EQ(wave.size(), 6u);
    park_zombies();
    int64_t last_kill_time = 0;
    for (const auto& z : wave) {
        // The zombie stands to the right of the player; aim at it and click until it falls.
        const Vec2 spot{p.position.x + 80, p.position.y};
        int frames = 0;
        while (std::find(game->zombies->zombies.begin(), game->zombies->zombies.end(), z) !=
                   game->zombies->zombies.end() &&
               frames < 600) {
            z->position = spot;
            const auto [cx, cy] = game->get_player_screen_center();
            fake.input.move_mouse(cx + 200, cy - 8);
            if (game->player->weapon->current_ammo == 0)
                fake.input.press(SDLK_r);
            else if (frames % 4 == 0)
                fake.input.click(cx + 200, cy - 8);
            step();
            ++frames;
        }
        ASSERT_LT(frames, 600) << "zombie not killed";
        last_kill_time = fake.clock.ticks_ms();
    }
    EXPECT_EQ(p.inventory->points, points_before + 600);
    EXPECT_EQ(game->kill_counter, 6);
    EXPECT_EQ(game->_death_anims.empty(), false);
    step();  // the next-round sound starts the pause
    const int64_t pause_start = fake.clock.ticks_ms();
    EXPECT_LE(pause_start - last_kill_time, 16);
    fake.clock.set(pause_start + 3000);
    game->frame();
    EXPECT_EQ(game->zombies->zombies.size(), 8u);
}
