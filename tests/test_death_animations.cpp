// What the screen keeps and shows of a kill: the death record and the death animation, its
// timing and its size on each map.
#include <gtest/gtest.h>

#include <vector>

#include "support/game_fixture.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

class DeathAnimations : public test::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        remove_all_zombies();
        put(player(), 1000, 1000);
    }
};

}  // namespace

// A boss's kill leaves one record and one animation where it stood, of its type and scale.
TEST_F(DeathAnimations, ABossKillLeavesItsRecordAndItsAnimation) {
    game->kill_counter = 29;
    add_zombie(300, 300, 30, "boss");
    shoot_at(310.5, 305.25, 50);
    EXPECT_EQ(game->_pending_deaths.size(), 1u);
    EXPECT_EQ(game->_death_anims.size(), 1u);

    const DeathRecord& d = game->_pending_deaths.back();
    EXPECT_EQ(d.x, 300);
    EXPECT_EQ(d.y, 300);
    EXPECT_EQ(d.type, "boss");
    EXPECT_EQ(d.ss, 1.0);
}

TEST_F(DeathAnimations, DeathRecordsNoStateCarriesAwayStayBounded) {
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

TEST_F(DeathAnimations, ShowImageZeroFourFramesThenFiveEach) {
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
