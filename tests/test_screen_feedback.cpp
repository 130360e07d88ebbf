// What the play screen makes of the rules' events: the crates' sounds, the prompts' texts, the
// tutorial's steps, the power-ups' jingle on its channel and their art, the heart's picture (an
// unknown one included), and the music and the keys once the game is over. (The rules themselves
// are tested on a world in test_interactions, test_powerups and test_perks.)
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/paths.h"
#include "support/game_fixture.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

const std::string PURCHASE = "fx/action/purchase.wav";
const std::string ERROR_FX = "fx/action/error.wav";
constexpr int UZI = 31;

class ScreenFeedback : public test::GameFixture {
  protected:
    void SetUp() override {
        GameFixture::SetUp();
        park_zombies();
    }
    void press_e() {
        fake.input.press(SDLK_e);
        step();
    }
    // An item of the given effect at (x, y), dropped as a kill drops it.
    std::shared_ptr<Bonus> drop(double x, double y, const std::string& type) {
        game->spawn_bonus(x, y);
        auto item = game->bonus->bonus_active.back();
        if (const BonusRow* row = game->bonus_data->find_type(type)) item->bonus = *row;
        return item;
    }
};

}  // namespace

// A sale chimes, a refusal buzzes (too few points, or the ammunition already full), and a crate
// that sells no known weapon makes no sound at all.
TEST_F(ScreenFeedback, ACrateSaleChimesAndARefusalBuzzes) {
    struct Case {
        const char* what;
        std::vector<std::string> slots;
        int points;
        int purchases, errors;
    };
    const std::vector<Case> cases = {
        {"buy into a free slot", {"Glock 17", "", ""}, 1250, 1, 0},
        {"buy too poor", {"Glock 17", "", ""}, 999, 0, 1},
        {"restock at full ammunition", {"Glock 17", "Uzi", ""}, 600, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_slots(c.slots);
        inv().points = c.points;
        stand_at_crate(UZI);
        const int purchases = count_played(PURCHASE), errors = count_played(ERROR_FX);
        press_e();
        EXPECT_EQ(count_played(PURCHASE) - purchases, c.purchases);
        EXPECT_EQ(count_played(ERROR_FX) - errors, c.errors);
    }
    game->world->buy_zone = {make_zone(zone_of(UZI).rect, 999)};
    step();
    const size_t sounds = game->sound->played.size();
    press_e();
    EXPECT_EQ(game->sound->played.size(), sounds);
}

TEST_F(ScreenFeedback, BuyPromptTextsFollowTheCratesMode) {
    struct Case {
        std::vector<std::string> slots;
        std::string text;
        int fired = 0;  // rounds gone from the held Uzi's magazine
        int spares_used = 0;
    };
    const std::vector<Case> cases = {
        {{"Glock 17", "", ""}, "[E]  Buy  Uzi  \u2014  1000 pts"},
        {{"Glock 17", "Uzi", ""}, "[E]  Restock ammo  Uzi  \u2014  500 pts", 1},
        {{"Glock 17", "Uzi", ""}, "[E]  Restock ammo  Uzi  \u2014  500 pts", 0, 1},
        {{"Glock 17", "Uzi", ""}, "Uzi  \u2014  ammo full"},
        {{"Glock 17", "MP5", "P90"}, "[E]  Replace weapon with  Uzi  \u2014  1000 pts"},
    };
    for (const Case& c : cases) {
        stand_at_crate_holding(UZI, c.slots, c.fired, c.spares_used);
        step();
        ASSERT_TRUE(game->show_buy_prompt) << c.text;
        EXPECT_EQ(game->buy_prompt_text(game->buy_prompt_weapon, game->buy_prompt_price), c.text);
    }
}

// The press that buys the Uzi moves the tutorial on; the heart's prompt asks for the extractor,
// then counts the extraction down.
TEST_F(ScreenFeedback, OneEPressBuysPicksUpTheToolAndStartsTheExtraction) {
    crate_tool_and_heart_in_reach(UZI, 1000);
    game->tutorial.step = Tutorial::STEP_BUY_UZI;
    step();
    ASSERT_TRUE(game->show_perks_prompt);
    EXPECT_EQ(game->perks_prompt_text(), "You need an extractor");

    press_e();
    const int64_t t = game->world_ms();
    ASSERT_TRUE(inv()._extracting);
    EXPECT_EQ(game->tutorial.step, Tutorial::STEP_BONUS);
    const std::vector<std::pair<int64_t, std::string>> texts = {
        {0, "5s"}, {999, "5s"}, {1000, "4s"}, {3999, "2s"}, {4000, "1s"}, {4999, "1s"}};
    for (auto [elapsed, shown] : texts) {
        game->world->clock.set_ms(t + elapsed);
        EXPECT_EQ(game->perks_prompt_text(), "Extracting...  " + shown) << elapsed;
    }
}

TEST_F(ScreenFeedback, TheHeartsPromptOffersTheExtractionOnceTheToolIsHeld) {
    player_in_open();
    lay_heart(player().position.x + 10, player().position.y, 3);
    step();
    ASSERT_TRUE(game->show_perks_prompt);
    press_e();
    inv().extractor_tool = true;
    step();
    EXPECT_EQ(game->perks_prompt_text(), "[E]  Extract perk");
}

TEST_F(ScreenFeedback, DeathWithoutResurrectionEndsTheGame) {
    ASSERT_EQ(Mix_PlayingMusic(), 1);
    player_in_open();
    player().health = 0;
    step();
    EXPECT_TRUE(game->game_over);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    // Held keys and Escape do nothing.
    const Vec2 at = player().position;
    fake.input.hold(SDLK_d);
    fake.input.hold(SDLK_ESCAPE);
    step(3);
    EXPECT_EQ(player().position, at);
    EXPECT_TRUE(game->running);
    // Closing the window still quits.
    fake.input.quit();
    step();
    EXPECT_FALSE(game->running);
    EXPECT_EQ(game->next_screen, -1);
}

// Picking up power-ups moves the tutorial on and, nothing left on the ground, frees the jingle's
// channel.
TEST_F(ScreenFeedback, TwoItemsInReachAreBothTakenInOneFrame) {
    player_in_open();
    game->tutorial.step = Tutorial::STEP_BONUS;
    const Vec2 p = player().position;
    drop(p.x + 3, p.y - 2, "full_ammo");
    drop(p.x - 4, p.y + 5, "invicible");
    step();
    EXPECT_TRUE(game->bonus->bonus_active.empty());
    EXPECT_EQ(game->tutorial.step, Tutorial::STEP_FIND_TOOL);
    EXPECT_FALSE(game->sound->bonus_channel().has_value());
}

TEST_F(ScreenFeedback, AnItemNobodyTakesExpiresAndTheLastOneStopsTheJingle) {
    player_in_open();
    const Vec2 p = player().position;
    auto first = drop(p.x + 200, p.y, "carnage");
    auto second = drop(p.x + 300, p.y, "carnage");
    first->duration = 3;
    second->duration = 6;
    ASSERT_TRUE(game->sound->bonus_channel().has_value());
    step(3);
    EXPECT_EQ(game->bonus->nb_active_bonus, 1);
    // One item left: its jingle still plays.
    ASSERT_TRUE(game->sound->bonus_channel().has_value());
    EXPECT_EQ(Mix_Playing(*game->sound->bonus_channel()), 1);
    step(3);
    EXPECT_EQ(game->bonus->nb_active_bonus, 0);
    EXPECT_FALSE(game->sound->bonus_channel().has_value());
    for (int ch = 0; ch < MIX_CHANNELS; ++ch) EXPECT_EQ(Mix_Playing(ch), 0) << ch;
}

// The annihilation's kills leave no death animation, and its boss counts for the tutorial.
TEST_F(ScreenFeedback, AnnihilationCountsKillsWithoutDropsPointsOrHeart) {
    player_in_open();
    remove_all_zombies();
    for (int i = 0; i < 4; ++i) add_zombie(9000 + 50 * i, 9000);
    add_zombie(9300, 9000, 1000, "boss");
    game->tutorial.step = Tutorial::STEP_KILL_BOSS;
    drop(player().position.x, player().position.y, "annihilation");
    step();
    EXPECT_TRUE(zombies().empty());
    EXPECT_TRUE(game->_death_anims.empty());
    EXPECT_EQ(game->tutorial.step, Tutorial::STEP_EXTRACT_BLOOD);
}

TEST_F(ScreenFeedback, PowerUpsShowTheirArt) {
    auto a = drop(10, 10, "carnage");
    const Image& image = bonus_item_image(a->bonus, a->sprite_scale);
    EXPECT_EQ(image.width(), 32);
    EXPECT_EQ(image.colorkey(), Color(0, 0, 0));
}

// Drawn, a heart the perks table does not know ends nothing.
TEST_F(ScreenFeedback, AHeartTheTableDoesNotKnowLeavesTheGameRunning) {
    player_in_open();
    lay_heart(player().position.x + 200, player().position.y, 9);
    step(2);
    EXPECT_TRUE(game->perks_on_map);
    EXPECT_TRUE(game->running);
}

TEST(Heart, IsTwentySevenPixelsScaledOrThirtyTwoUnscaled) {
    const Perks_table perks = load_perks_table(game_path("data/perks.json"));
    const std::vector<std::pair<double, int>> cases = {{1.0, 32}, {2.0, 54}};
    for (auto [scale, size] : cases) {
        for (int id = 1; id <= 5; ++id) {
            Perks_utils heart(perks, 0, 0, scale);
            heart.position = {100.7, 50.2};
            heart.id = id;
            heart.set_info();
            const Image image = heart_image(heart);
            EXPECT_EQ(image.width(), size) << scale << " " << id;
            EXPECT_EQ(image.height(), size);
            EXPECT_EQ(heart.rect, Rect(100, 50, size, size));
            EXPECT_EQ(heart.feet.w, size / 2);
            EXPECT_EQ(heart.feet.h, static_cast<int>(12 * scale));
            EXPECT_EQ(heart.feet.bottom(), heart.rect.bottom());
            EXPECT_EQ(image.colorkey(), Color(0, 0, 0));
        }
    }
}
