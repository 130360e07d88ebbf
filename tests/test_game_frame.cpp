// Frame-level play of a single-player game with scripted input, a manual
// clock and seeded randomness.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "support/game_fixture.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

class GameFrame : public test::GameFixture {};

}  // namespace

TEST_F(GameFrame, HeldKeysMoveInTheFixedOrder) {
    step();
    park_zombies();
    player_in_open();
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
    // Left and right held together ask for no sideways step: the player stands, facing as he
    // was, and his walk does not turn over.
    EXPECT_EQ(p.position, mid);
    EXPECT_EQ(p.facing, 1);
    EXPECT_EQ(p.direction_counter, counter + 2);
    fake.input.release(SDLK_d);
    step();
    EXPECT_EQ(p.position, (Vec2{mid.x - 3, mid.y}));
    EXPECT_EQ(p.facing, -1);
    EXPECT_EQ(p.direction_counter, counter + 3);
}

// The stored bindings replace the defaults: the keyboard's movement keys are the game's.
TEST_F(GameFrame, StoredBindingsReplaceTheDefaults) {
    step();
    park_zombies();
    player_in_open();
    game->controls = Controls{SDLK_UP, SDLK_LEFT, SDLK_DOWN, SDLK_RIGHT};
    Player& p = *game->player;
    const Vec2 start = p.position;
    fake.input.hold(SDLK_z);
    fake.input.hold(SDLK_q);
    step();
    EXPECT_EQ(p.position, start);
    fake.input.release(SDLK_z);
    fake.input.release(SDLK_q);
    fake.input.hold(SDLK_UP);
    fake.input.hold(SDLK_LEFT);
    step();
    EXPECT_EQ(p.position, (Vec2{start.x - 3, start.y - 3}));
    EXPECT_EQ(p.facing, -1);
}

// A diagonal step whose sideways part runs into a wall is lost whole: the player stays exactly
// where the frame began on both axes, although the downward part alone was free.
TEST_F(GameFrame, WallsStopTheWholeStepOnBothAxes) {
    step();
    park_zombies();
    Player& p = *game->player;
    const int fx = p.feet.x - p.rect.x, fy = p.feet.y - p.rect.y;
    const auto blocked = [&](double x, double y) {
        const Rect f(int(x) + fx, int(y) + fy, p.feet.w, p.feet.h);
        return f.collidelist(game->world->walls) != -1 ||
               f.collidelist(game->world->buy_zone_collid) != -1;
    };
    std::optional<Vec2> start;
    for (const Rect& wall : game->world->walls) {
        // Feet 1 pixel left of the wall's face, a little below its top.
        const Vec2 at{double(wall.left() - 1 - fx - p.feet.w + 1), double(wall.top() + 4 - fy)};
        if (wall.h < 40 || at.x < 40 || blocked(at.x, at.y)) continue;
        if (!blocked(at.x + p.speed, at.y) || blocked(at.x, at.y + p.speed)) continue;
        start = at;
        break;
    }
    ASSERT_TRUE(start) << "no wall face to walk into";
    p.position = *start;
    p.sync_rect();
    fake.input.hold(SDLK_d);
    fake.input.hold(SDLK_s);
    for (int i = 0; i < 3; ++i) {
        step();
        EXPECT_EQ(p.position, *start) << "frame " << i;
        EXPECT_EQ(p.rect.topleft(), std::make_pair(int(start->x), int(start->y)));
    }
    fake.input.release(SDLK_d);
    step();  // downward alone is free
    EXPECT_EQ(p.position, (Vec2{start->x, start->y + p.speed}));
}

// A zombie is not held for good by a wall its way slants into: it keeps the part of its step
// along the wall (the player, above, loses the whole step).
TEST_F(GameFrame, AZombieKeepsThePartOfItsStepAlongAWall) {
    step();
    park_zombies();
    Zombie_entity& z = *game->zombies->zombies.front();
    const int fx = z.feet.x - z.rect.x, fy = z.feet.y - z.rect.y;
    const auto blocked = [&](double x, double y) {
        const Rect f(int(x) + fx, int(y) + fy, z.feet.w, z.feet.h);
        return f.collidelist(game->world->walls) != -1 ||
               f.collidelist(game->world->buy_zone_collid) != -1;
    };
    const double speed = 1.0;
    std::optional<Vec2> start;
    for (const Rect& wall : game->world->walls) {
        // Feet just left of the wall's face (a part of a pixel to spare), a little below its top.
        const Vec2 at{wall.left() - fx - z.feet.w + 0.5, double(wall.top() + 4 - fy)};
        if (wall.h < 40 || at.x < 40 || blocked(at.x, at.y)) continue;
        if (!blocked(at.x + 1, at.y) || blocked(at.x, at.y + 2 * speed)) continue;
        start = at;
        break;
    }
    ASSERT_TRUE(start) << "no wall face to walk into";
    z.position = *start;
    z.save_location();
    z.sync_rect();
    z.speed = speed;
    z._path.clear();
    z._path.timer = 0;  // walks straight for its first frames
    Player& p = *game->player;
    p.position = {start->x + 300, start->y + 300};
    p.sync_rect();
    step();
    EXPECT_DOUBLE_EQ(z.position.x, start->x);
    EXPECT_DOUBLE_EQ(z.position.y, start->y + std::sqrt(0.5) * speed);
}

TEST_F(GameFrame, WheelSwitchesSlotsAndWraps) {
    step();
    // Wheel 0 is a sideways turn: the previous slot, like a turn down.
    const std::vector<std::pair<int, int>> cases = {{0, 1}, {0, 2}, {2, -1}, {2, 1}, {1, 0}};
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
    // A tap pressed and let go between two frames: only its key-down tells of it.
    game->running = true;
    game->next_screen = -2;
    fake.input.press(SDLK_ESCAPE);
    step();
    EXPECT_FALSE(game->running);
    EXPECT_EQ(game->next_screen, 0);
}

TEST_F(GameFrame, SeparationPushesPairsApartInPlace) {
    step();
    player_in_open();  // 40 pixels of open floor all round
    const Vec2 o = game->player->position;
    auto& zs = game->zombies->zombies;
    ASSERT_GE(zs.size(), 3u);
    for (size_t i = 0; i < zs.size(); ++i) zs[i]->position = {9000.0 + 100 * i, 9000};
    zs[0]->position = {o.x, o.y};
    zs[1]->position = {o.x + 20, o.y};
    game->_separate_zombies();
    EXPECT_EQ(zs[0]->position, (Vec2{o.x - 4, o.y}));
    EXPECT_EQ(zs[1]->position, (Vec2{o.x + 24, o.y}));
    // A stack on one point (a wave on its spawn point): nudged apart symmetrically, then the
    // rule above takes them to 28 pixels in the next pass.
    zs[1]->position = zs[0]->position;
    const Vec2 at = zs[0]->position;
    const auto gap = [&] {
        return std::hypot(zs[1]->position.x - zs[0]->position.x,
                          zs[1]->position.y - zs[0]->position.y);
    };
    game->_separate_zombies();
    EXPECT_NEAR(gap(), 2 * Game::STACK_NUDGE, 1e-9);
    EXPECT_NEAR((zs[0]->position.x + zs[1]->position.x) / 2, at.x, 1e-9);
    EXPECT_NEAR((zs[0]->position.y + zs[1]->position.y) / 2, at.y, 1e-9);
    game->_separate_zombies();
    EXPECT_NEAR(gap(), 28.0, 1e-9);
}

// A stack right against a crate or a wall comes apart without any feet entering it, and the
// pushes never take feet out of the map: zombies held there would never move again.
TEST_F(GameFrame, SeparationNeverPushesFeetIntoWallsCratesOrOutOfTheMap) {
    step();
    park_zombies();
    auto& zs = game->zombies->zombies;
    const Zombie_entity& model = *zs[0];
    const int fx = model.feet.x - model.rect.x, fy = model.feet.y - model.rect.y;
    const int map_w = game->map_renderer->map_pixel_width();
    const int map_h = game->map_renderer->map_pixel_height();
    const auto feet_ok = [&](const Zombie_entity& z) {
        const Rect f(int(z.position.x) + fx, int(z.position.y) + fy, z.feet.w, z.feet.h);
        return f.collidelist(game->world->walls) == -1 &&
               f.collidelist(game->world->buy_zone_collid) == -1 && f.x >= 0 && f.y >= 0 &&
               f.right() <= map_w && f.bottom() <= map_h;
    };
    struct Spot {
        const char* what;
        Vec2 at;
    };
    std::vector<Spot> spots;
    // Feet touching a crate from below, and the top wall's face from below (the map edge above).
    for (const Rect& c : game->world->buy_zone_collid) {
        const Vec2 at{double(c.centerx() - model.rect.w / 2), double(c.bottom() - fy)};
        if (game->world->footing.is_free_at(model, at)) {
            spots.push_back({"below a crate", at});
            break;
        }
    }
    for (const Rect& w : game->world->walls) {
        const Vec2 at{double(w.centerx() - model.rect.w / 2), double(w.bottom() - fy)};
        if (w.top() == 0 && w.w > 200 && game->world->footing.is_free_at(model, at)) {
            spots.push_back({"below the top wall", at});
            break;
        }
    }
    ASSERT_EQ(spots.size(), 2u);
    for (const Spot& s : spots) {
        SCOPED_TRACE(s.what);
        for (size_t i = 0; i < zs.size(); ++i) zs[i]->position = s.at;
        for (int pass = 0; pass < 120; ++pass) {
            game->_separate_zombies();
            for (size_t i = 0; i < zs.size(); ++i)
                ASSERT_TRUE(feet_ok(*zs[i])) << "zombie " << i << " pass " << pass;
        }
        for (size_t i = 0; i < zs.size(); ++i)
            for (size_t j = i + 1; j < zs.size(); ++j)
                EXPECT_GT(std::hypot(zs[i]->position.x - zs[j]->position.x,
                                     zs[i]->position.y - zs[j]->position.y),
                          10.0)
                    << i << " and " << j << " still overlap";
    }
}

// However a zombie's feet got into a wall or a crate, the next frame puts it on the nearest
// free spot: a short step, not across the map, and only once.
TEST_F(GameFrame, AZombieInsideAWallOrCrateIsPutOnTheNearestFreeSpot) {
    step();
    park_zombies();
    auto& z = *game->zombies->zombies[0];
    const int fy = z.feet.y - z.rect.y, fx = z.feet.x - z.rect.x;
    const Rect wall = *std::find_if(game->world->walls.begin(), game->world->walls.end(),
                                    [](const Rect& w) { return w.w >= 48 && w.h >= 48; });
    const Rect crate = game->world->buy_zone_collid.front();
    for (const Rect& inside : {wall, crate}) {
        SCOPED_TRACE(inside.x);
        // Feet a few pixels into its top-left corner.
        const Vec2 in{double(inside.x + 4 - fx), double(inside.y + 4 - fy)};
        z.position = in;
        z.speed = 0;
        z.sync_rect();
        ASSERT_FALSE(game->world->footing.is_free(z.feet));
        const int64_t before = game->unstuck_count;
        step();
        EXPECT_EQ(z.feet.collidelist(game->world->walls), -1);
        EXPECT_EQ(z.feet.collidelist(game->world->buy_zone_collid), -1);
        EXPECT_EQ(game->unstuck_count, before + 1);
        EXPECT_LT(std::hypot(z.position.x - in.x, z.position.y - in.y),
                  3.0 * game->world->nav.tile);
        step(5);
        EXPECT_EQ(game->unstuck_count, before + 1);
    }
}

TEST_F(GameFrame, RegenerationTicksEveryTwoSeconds) {
    Player& p = *game->player;
    const std::vector<std::pair<int64_t, int64_t>> cases = {
        {30, 55}, {90, 100}, {0, 0}, {-5, -5}, {100, 100}};
    int64_t t = 10000;
    for (auto [before, after] : cases) {
        p.health = before;
        game->world->clock.set_ms(t);
        game->_regen_health();
        EXPECT_EQ(p.health, after) << before;
        p.health = before;
        game->world->clock.set_ms(t + 1999);
        game->_regen_health();
        EXPECT_EQ(p.health, before) << "no tick before 2000 ms";
        t += 2000;
    }
}

TEST_F(GameFrame, DamageFlashFadesOverThirtyOneFrames) {
    // A tick's flash: the world's hit test, its event, the fading.
    const auto flash_tick = [&] {
        game->world->check_hit(0);
        game->_handle_events();
        game->_decay_damage_flash();
    };
    std::vector<int> seen;
    game->player->health = 75;
    flash_tick();
    seen.push_back(game->_damage_flash_alpha);
    while (game->_damage_flash_alpha > 0) {
        flash_tick();
        seen.push_back(game->_damage_flash_alpha);
    }
    EXPECT_EQ(seen.front(), 213);
    EXPECT_EQ(seen[1], 206);
    EXPECT_EQ(seen[seen.size() - 2], 3);
    EXPECT_EQ(seen.size(), 32u);  // 31 frames shown, then 0
    game->player->health = 100;   // health that rises never flashes
    flash_tick();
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
    const int64_t t = game->world_ms();
    EXPECT_TRUE(game->round_ended);
    EXPECT_NE(std::find(game->sound->played.begin(), game->sound->played.end(),
                        "fx/event/next_round.wav"),
              game->sound->played.end());
    EXPECT_EQ(game->round.round, 1);
    frame_at(t + 2999);
    EXPECT_TRUE(game->zombies->zombies.empty());
    frame_at(t + 3000);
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
        frame_at(game->world_ms() + 3000);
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
    player_in_open();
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

    // A bullet that ends in a tick is drawn where it stopped (drawing leaves it in the world),
    // then leaves the world as the next tick begins.
    game->bullets[0].lifetime = 1;
    game->late_update();
    ASSERT_EQ(game->bullets.size(), 1u);
    EXPECT_FALSE(game->bullets[0].is_alive());
    game->draw_frame();
    game->_drop_spent();
    ASSERT_EQ(game->bullets.size(), 1u);
    step();
    EXPECT_TRUE(game->bullets.empty());
}

TEST_F(GameFrame, ScriptedFightKillsAWaveWithAimedShots) {
    step();
    player_in_open();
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
        last_kill_time = game->world_ms();
    }
    EXPECT_EQ(p.inventory->points, points_before + 600);
    EXPECT_EQ(game->kill_counter, 6);
    EXPECT_EQ(game->_death_anims.empty(), false);
    step();  // the next-round sound starts the pause
    const int64_t pause_start = game->world_ms();
    EXPECT_LE(pause_start - last_kill_time, 17);
    frame_at(pause_start + 3000);
    EXPECT_EQ(game->zombies->zombies.size(), 8u);
}

TEST_F(GameFrame, TicksFollowRealTimeAndInputWaitsForTheNextTick) {
    step();
    park_zombies();
    const int64_t tick = game->world->clock.tick;
    // A frame 5 ms after the last is drawn with no tick due: the wheel turned in it waits.
    fake.input.wheel(1);
    fake.clock.advance(5);
    game->frame();
    EXPECT_EQ(game->world->clock.tick, tick);
    EXPECT_EQ(game->current_weapon_index, 0);
    fake.clock.advance(12);
    game->frame();
    EXPECT_EQ(game->world->clock.tick, tick + 1);
    EXPECT_EQ(game->current_weapon_index, 1) << "the wheel of the frame before, stepped now";
    // A frame of 50 ms runs the three ticks of its time; a stall of a second runs only a few.
    fake.clock.advance(50);
    game->frame();
    EXPECT_EQ(game->world->clock.tick, tick + 4);
    fake.clock.advance(1000);
    game->frame();
    EXPECT_EQ(game->world->clock.tick, tick + 4 + Tick_pacer::MAX_TICKS);
}
