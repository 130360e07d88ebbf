// Bullets against zombies: the hit box, one zombie per bullet, the kill and
// its consequences in their order, power-up drops, the boss heart, and the
// death animation's timing and size on each map.
#include <gtest/gtest.h>

#include <vector>

#include "support/game_fixture.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

class Combat : public test::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        remove_all_zombies();
        put(player(), 1000, 1000);
    }
};

}  // namespace

TEST_F(Combat, HitBoxHoldsTheTruncatedPointLeftAndTopInside) {
    struct Case {
        double zx, zy, scale, bx, by;
        bool hit;
    };
    const std::vector<Case> cases = {
        {100, 100, 1.0, 127.9, 100, true},  // truncates to 127
        {100, 100, 1.0, 128, 100, false},   // right edge outside
        {100, 100, 1.0, 100, 127.99, true},
        {100, 100, 1.0, 100, 128, false},     // bottom edge outside
        {100, 100, 1.0, 100, 100, true},      // top-left corner inside
        {100, 100, 1.0, 99.99, 110, false},   // truncates to 99
        {100.9, 100.9, 1.0, 100, 100, true},  // the zombie's corner truncates too
        {100, 100, 2.0, 155.9, 155.9, true},  // 56 pixels at scale 2
        {100, 100, 2.0, 156, 120, false},
        {100, 100, 2.0, 120, 156, false},
    };
    for (const Case& c : cases) {
        auto z = add_zombie(c.zx, c.zy, 1000, "german", c.scale);
        Bullet& b = shoot_at(c.bx, c.by, 10);
        EXPECT_EQ(z->hp, c.hit ? 990 : 1000) << c.bx << "," << c.by << " scale " << c.scale;
        EXPECT_EQ(b.alive, !c.hit);
        game->zombies->kill_zombie(z.get());
        game->group->remove(z.get());
        game->bullets.clear();
    }
}

TEST_F(Combat, ABulletHitsOnlyTheFirstZombieInOrder) {
    auto first = add_zombie(200, 200, 100);
    auto second = add_zombie(195, 195, 100);
    const int points = inv().points;
    Bullet& b = shoot_at(205, 205, 40);
    EXPECT_EQ(first->hp, 60);
    EXPECT_EQ(second->hp, 100);
    EXPECT_FALSE(b.alive);
    EXPECT_EQ(inv().points, points);  // a hit that does not kill earns nothing
    // A spent bullet is not tested again in a later pass.
    game->_check_bullet_hits();
    EXPECT_EQ(first->hp, 60);
    // Overkill: damage beyond the health left is simply lost.
    shoot_at(205, 205, 90);
    EXPECT_FALSE(alive(first));
    EXPECT_EQ(second->hp, 100);
    EXPECT_EQ(inv().points, points + 100);
    EXPECT_EQ(game->kill_counter, 1);
}

namespace {

// Notes the world's events as the screen takes them.
class RecordingGame : public Game {
  public:
    using Game::Game;
    std::vector<World_event> seen;
    void _on_event(const World_event& e) override {
        seen.push_back(e);
        Game::_on_event(e);
    }
};

class KillOrder : public Combat {
  protected:
    std::unique_ptr<Game> make_game() override {
        return std::make_unique<RecordingGame>(1280, 720, "gdt");
    }
    RecordingGame& rec() { return static_cast<RecordingGame&>(*game); }
};

}  // namespace

// The kill comes out first (the thirtieth, the shooter's), then the power-up it drops; by then the
// zombie is off the list and the map, the heart and the item lie at the bullet's point, and the
// shooter has his points.
TEST_F(KillOrder, ABossKilledAsTheThirtiethKillRunsEveryStepInOrder) {
    game->kill_counter = 29;
    auto boss = add_zombie(300, 300, 30, "boss");
    const int points = inv().points;
    shoot_at(310.5, 305.25, 50);

    std::vector<World_event> s;
    for (const World_event& e : rec().seen)
        if (e.kind == World_event_kind::kill || e.kind == World_event_kind::bonus_dropped)
            s.push_back(e);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].kind, World_event_kind::kill);
    EXPECT_EQ(s[0].slot, 0);
    EXPECT_EQ(s[0].value, 30);
    EXPECT_EQ(s[0].name, "boss");
    EXPECT_EQ(s[1].kind, World_event_kind::bonus_dropped);
    EXPECT_EQ(game->kill_counter, 30);
    EXPECT_EQ(inv().points, points + 100);
    EXPECT_FALSE(game->group->has(boss.get()));
    for (const auto& z : game->zombies->zombies) EXPECT_NE(z.get(), boss.get());
    EXPECT_EQ(game->_pending_deaths.size(), 1u);
    EXPECT_EQ(game->_death_anims.size(), 1u);

    const DeathRecord& d = game->_pending_deaths.back();
    EXPECT_EQ(d.x, 300);
    EXPECT_EQ(d.y, 300);
    EXPECT_EQ(d.type, "boss");
    EXPECT_EQ(d.ss, 1.0);
    // Heart and power-up both lie at the bullet's point.
    EXPECT_TRUE(game->perks_on_map);
    EXPECT_EQ(game->perks_utils->position, (Vec2{310.5, 305.25}));
    EXPECT_GE(game->perks_utils->id, 1);
    EXPECT_LE(game->perks_utils->id, 5);
    EXPECT_TRUE(game->group->has(game->perks_utils.get()));
    ASSERT_EQ(game->bonus->bonus_active.size(), 1u);
    EXPECT_EQ(game->bonus->bonus_active[0]->position, (Vec2{310.5, 305.25}));
    EXPECT_TRUE(game->group->has(game->bonus->bonus_active[0].get()));
}

TEST_F(Combat, EveryTenthBulletKillDropsAPowerUp) {
    game->kill_counter = 8;
    const std::vector<std::pair<int, size_t>> expected = {
        {9, 0}, {10, 1}, {11, 1}, {19, 1}, {20, 2}};
    for (auto [kill, items] : expected) {
        game->kill_counter = kill - 1;
        add_zombie(400, 400, 10);
        shoot_at(401.5, 402.5, 35);
        EXPECT_EQ(game->kill_counter, kill);
        EXPECT_EQ(game->bonus->bonus_active.size(), items) << "kill " << kill;
    }
    EXPECT_EQ(game->bonus->bonus_active.back()->position, (Vec2{401.5, 402.5}));
    EXPECT_FALSE(game->perks_on_map);  // only a boss leaves a heart
}

TEST_F(Combat, DeathRecordsNoStateCarriesAwayStayBounded) {
    // Single play sends no "state": a long game must not keep every kill, and the newest stay.
    for (int i = 0; i < 2 * int(Game::MAX_PENDING_DEATHS) + 100; ++i) {
        add_zombie(400 + i % 50, 400, 10);
        shoot_at(401 + i % 50, 402, 35);
        game->bullets.clear();
        game->_death_anims.clear();
        ASSERT_LE(game->_pending_deaths.size(), Game::MAX_PENDING_DEATHS);
    }
    EXPECT_GE(game->_pending_deaths.size(), Game::MAX_PENDING_DEATHS / 2);
    EXPECT_EQ(game->_pending_deaths.back().x, 400 + (2 * Game::MAX_PENDING_DEATHS + 99) % 50);
}

TEST_F(Combat, ASecondBossMovesTheOneHeart) {
    add_zombie(300, 300, 1, "boss");
    shoot_at(301, 301, 35);
    add_zombie(600, 600, 1, "boss");
    shoot_at(605, 606, 35);
    EXPECT_EQ(game->perks_utils->position, (Vec2{605, 606}));
    int hearts = 0;
    for (const auto& s : game->group->sprites()) hearts += s.get() == game->perks_utils.get();
    EXPECT_EQ(hearts, 1);
}

TEST_F(Combat, DeathAnimationShowsImageZeroFourFramesThenFiveEach) {
    add_zombie(1000, 1000, 1);
    shoot_at(1001, 1001, 35);
    ASSERT_EQ(game->_death_anims.size(), 1u);
    std::vector<int> drawn;
    for (int f = 0; f < 40 && !game->_death_anims.empty(); ++f) {
        game->late_update();
        game->draw_frame();
        game->_drop_spent();
        if (!game->_death_anims.empty()) drawn.push_back(game->_death_anims[0]._frame);
    }
    // The 30th update ends it and the same frame drops it: 29 frames drawn.
    std::vector<int> expected(4, 0);
    for (int i = 1; i < 6; ++i) expected.insert(expected.end(), 5, i);
    EXPECT_EQ(drawn, expected);
    EXPECT_TRUE(game->_death_anims.empty());
}

namespace {

class DeathAnimSize : public test::GameFixture,
                      public ::testing::WithParamInterface<std::pair<const char*, int>> {
  protected:
    std::string map_code() const override { return GetParam().first; }
};

}  // namespace

TEST_P(DeathAnimSize, IsTheZombiesSizeOnScreen) {
    remove_all_zombies();
    const Vec2 at = open_floor();
    put(player(), at.x, at.y);
    const double scale = game->info.sprite_scale;
    add_zombie(at.x + 100 * scale, at.y, 1);
    shoot_at(at.x + 100 * scale + 1, at.y + 1, 35);
    ASSERT_EQ(game->_death_anims.size(), 1u);
    const DeathAnimation& a = game->_death_anims[0];
    ASSERT_EQ(a.frames->size(), 6u);
    for (const Image& f : *a.frames) {
        EXPECT_EQ(f.width(), GetParam().second);
        EXPECT_EQ(f.height(), GetParam().second);
    }
    EXPECT_EQ(a.x, at.x + 100 * scale);
    EXPECT_EQ(a.y, at.y);
}

INSTANTIATE_TEST_SUITE_P(Maps, DeathAnimSize,
                         ::testing::Values(std::pair{"gdt", 96}, std::pair{"dotb", 128},
                                           std::pair{"jnt", 128}),
                         [](const auto& p) { return std::string(p.param.first); });
