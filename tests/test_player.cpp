// The player: size and feet, the frames he is drawn with, walk animation, facing, movement in
// the fixed key order, the whole-frame move_back, and the sounds of a purchase.
#include <gtest/gtest.h>

#include <algorithm>

#include "actors/player.h"
#include "actors/weapon.h"
#include "audio/sound.h"
#include "engine/paths.h"
#include "game/sprite_pictures.h"
#include "tests/support/test_support.h"

// Checks the player directly, without a game loop or map: each test sets keys, speed, facing or
// points on a Player, then compares its public state with exact numbers. The fixture supplies the
// sound, the clock and the frames, and its frame() saves the location before moving, the order
// move_back depends on. Pictures live outside the Player, so the drawing tests ask the frame set
// which image matches his current state. Tests that need another scale, or a clean start for each
// table row, build their own Player.
MIRELUNE_TEST_ENV();

namespace mirelune {
namespace {

// Keys of the default bindings Z, Q, S, D held.
Movement_keys holding(const std::vector<SDL_Keycode>& keys) {
    // Keys not listed count as released, so an empty list stands for a frame without input.
    const auto has = [&](SDL_Keycode k) {
        return std::find(keys.begin(), keys.end(), k) != keys.end();
    };
    // Filled by position: the order here must stay that of the fields of Movement_keys.
    return Movement_keys{has(SDLK_z), has(SDLK_q), has(SDLK_s), has(SDLK_d)};
}

std::shared_ptr<const Weapons_table> shipped_weapons() {
    // The static is initialised on the first call only, so the JSON is read once and every Player
    // shares one read-only table.
    static const auto table =
        std::make_shared<const Weapons_table>(load_weapons_table(game_path("data/weapons.json")));
    return table;
}

class PlayerTest : public ::testing::Test {
  protected:
    // Members are initialised in declaration order, so sound and clock must stay above the player,
    // whose constructor takes them.
    Sound sound;
    ManualClock clock;
    Player player{100, 200, sound, clock, 1.0, shipped_weapons()};
    std::shared_ptr<const Player_frames> frames =
        player_frames(game_path("assets/player/player.png"), 1.0);
    const Image& shown() const { return frames->shown(player); }
    // One frame of movement as the game runs it.
    void frame(std::initializer_list<SDL_Keycode> keys) {
        player.save_location();
        player.handle_movement(holding(keys));
    }
};

TEST_F(PlayerTest, FramesAndFeetAtBothScales) {
    EXPECT_EQ(player.rect, Rect(100, 200, 32, 32));
    // The feet are half as wide as the body and 3/8 as high, centred on its bottom edge: x = 100 +
    // (32 - 16) / 2 = 108, y = 200 + 32 - 12 = 220.
    EXPECT_EQ(player.feet, Rect(108, 220, 16, 12));
    EXPECT_EQ(shown().id(), frames->right[0].id());

    Player big(10, 20, sound, clock, 2.0, shipped_weapons());
    EXPECT_EQ(big.rect, Rect(10, 20, 64, 64));
    EXPECT_EQ(player_frames(game_path("assets/player/player.png"), 2.0)->shown(big).width(), 64);
    EXPECT_EQ(big.feet.w, 32);
    EXPECT_EQ(big.feet.h, 24);
    EXPECT_EQ(big.feet.midbottom(), big.rect.midbottom());
}

TEST_F(PlayerTest, FramesAreOpaqueWithABlackColourKey) {
    const Image sheet = Image::load(game_path("assets/player/player.png"));
    for (int i = 0; i < 8; ++i) {
        const Image& f = frames->right[i];
        ASSERT_EQ(f.colorkey(), Color(0, 0, 0));
        ASSERT_EQ(frames->left[i].colorkey(), Color(0, 0, 0));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const Color s = sheet.get_at(i * 32 + x, y), c = f.get_at(x, y);
                EXPECT_EQ(c.a, 255);
                // Transparent sheet pixels must come out as opaque black, the colour key, whatever
                // colour the sheet stores under them.
                if (s.a == 0) {
                    EXPECT_EQ(c, Color(0, 0, 0)) << i << ":" << x << "," << y;
                }
                // The left frames are the right ones mirrored within each 32-pixel cell: column 0
                // matches column 31.
                EXPECT_EQ(frames->left[i].get_at(31 - x, y), c);
            }
    }
}

TEST_F(PlayerTest, WalkAnimationFirstChangesOnTheFourthCall) {
    std::vector<int> seen;
    for (int call = 1; call <= 40; ++call) {
        player.change_animation();
        seen.push_back(player.direction);
    }
    // Calls 4, 9, 14, ... advance; the cycle is frames 0 to 5.
    std::vector<int> expected;
    // Integer division groups the calls by five: call 4 gives 0 / 5 + 1 = 1, call 9 gives 2, and
    // call 29 gives (5 + 1) % 6 = 0, so 40 calls also cover the wrap.
    for (int call = 1; call <= 40; ++call)
        expected.push_back(call < 4 ? 0 : ((call - 4) / 5 + 1) % 6);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(shown().id(), frames->right[player.direction].id());
}

TEST_F(PlayerTest, TurningMidCycleKeepsTheFrameIndex) {
    for (int i = 0; i < 9; ++i) player.change_animation();  // frame 2
    ASSERT_EQ(player.direction, 2);
    player.set_facing(-1);
    EXPECT_EQ(player.direction, 2);
    EXPECT_EQ(shown().id(), frames->left[2].id());
    // Turning doesn't restart the count: these are calls 10 to 14, and call 14 is the next to
    // advance.
    for (int i = 0; i < 5; ++i) player.change_animation();
    EXPECT_EQ(shown().id(), frames->left[3].id());
    player.set_facing(1);
    EXPECT_EQ(shown().id(), frames->right[3].id());
}

TEST_F(PlayerTest, MovementTable) {
    // dx and dy are offsets from (100, 200) at the default speed of 3. A diagonal moves the full 3
    // on both axes, and counter_step grows by one for each held key, even when opposite keys
    // cancel out.
    struct Case {
        std::vector<SDL_Keycode> keys;
        double dx, dy;
        int facing, counter_step;
    };
    const std::vector<Case> cases = {
        {{SDLK_z}, 0, -3, 1, 1},
        {{SDLK_q}, -3, 0, -1, 1},
        {{SDLK_z, SDLK_d}, 3, -3, 1, 2},
        {{SDLK_q, SDLK_d}, 0, 0, 1, 2},  // cancel out; right is handled last
        {{SDLK_z, SDLK_q, SDLK_s, SDLK_d}, 0, 0, 1, 4},
        {{SDLK_s, SDLK_q}, -3, 3, -1, 2},
        {{}, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // A new Player for each row, since position, facing and direction_counter would otherwise
        // carry over.
        Player p(100, 200, sound, clock, 1.0, shipped_weapons());
        p.save_location();
        p.handle_movement(holding(c.keys));
        EXPECT_DOUBLE_EQ(p.position.x, 100 + c.dx);
        EXPECT_DOUBLE_EQ(p.position.y, 200 + c.dy);
        EXPECT_EQ(p.facing, c.facing);
        EXPECT_EQ(p.direction_counter, 1 + c.counter_step);
        EXPECT_EQ(p.rect.topleft(), std::make_pair(int(100 + c.dx), int(200 + c.dy)));
    }
}

// move_back returns to the point saved at the start of this frame (not of the game, not one axis
// only), and a second call in the same frame changes nothing. The game's walls call it
// (GameFrame.WallsStopTheWholeStepOnBothAxes).
TEST_F(PlayerTest, MoveBackReturnsToTheStartOfThisFrame) {
    frame({SDLK_d});
    // The first frame ends at (103, 200), which this one saves before moving to (106, 197). Going
    // back must therefore give (103, 200), not the starting (100, 200).
    frame({SDLK_z, SDLK_d});
    EXPECT_EQ(player.position, (Vec2{106, 197}));
    player.move_back();
    EXPECT_EQ(player.position, (Vec2{103, 200}));
    EXPECT_EQ(player.rect, Rect(103, 200, 32, 32));
    EXPECT_EQ(player.feet, Rect(111, 220, 16, 12));
    player.move_back();
    EXPECT_EQ(player.position, (Vec2{103, 200}));
    // At 2.5 the next frame reaches (100.5, 202.5), and the 0.25 added makes x 100.75. move_back
    // must restore those fractions while rect shows (100, 202).
    player.speed = 2.5;
    frame({SDLK_s, SDLK_q});  // fractional: the saved point keeps its fraction
    player.position.x += 0.25;
    player.save_location();
    frame({SDLK_s});
    player.move_back();
    EXPECT_EQ(player.position, (Vec2{100.75, 202.5}));
    EXPECT_EQ(player.rect.topleft(), std::make_pair(100, 202));
}

TEST_F(PlayerTest, FractionalSpeedShowsTheTruncatedPosition) {
    player.speed = 3.5;
    frame({SDLK_q, SDLK_s});
    EXPECT_DOUBLE_EQ(player.position.x, 96.5);
    EXPECT_DOUBLE_EQ(player.position.y, 203.5);
    EXPECT_EQ(player.rect.topleft(), std::make_pair(96, 203));
    // The feet follow the truncated rect: 96 + 8 = 104 and 203 + 20 = 223.
    EXPECT_EQ(player.feet.topleft(), std::make_pair(104, 223));
}

TEST_F(PlayerTest, PurchaseSounds) {
    struct Case {
        int points;
        const char* name;
        bool fill_slots;
        Purchase outcome;
        std::vector<std::string> played;
    };
    // No slots are filled for the Glock 17, yet buying it yields ammo instead of a new weapon. A
    // full inventory stays silent, while too few points play the error sound.
    const std::vector<Case> cases = {
        {5000, "Uzi", false, Purchase::bought, {"fx/action/purchase.wav"}},
        {600, "Glock 17", false, Purchase::ammo, {"fx/action/purchase.wav"}},
        {5000, "P90", true, Purchase::full, {}},
        {10, "Uzi", false, Purchase::refused, {"fx/action/error.wav"}},
    };
    for (const Case& c : cases) {
        // Each row gets its own Sound because the whole played list is compared, so sounds left
        // from an earlier row would fail it.
        Sound s;
        Player p(0, 0, s, clock, 1.0, shipped_weapons());
        Inventory& inv = *p.inventory;
        if (c.fill_slots) {
            inv.points = 100000;
            inv.add_weapon("Uzi", p);
            inv.add_weapon("MP5", p);
        }
        // Set after the slots are filled, so the purchase starts from the row's own points and not
        // from the 100000 used for filling.
        inv.points = c.points;
        EXPECT_EQ(p.buy_weapon(c.name), c.outcome) << c.name;
        EXPECT_EQ(s.played, c.played) << c.name;
    }
}

}  // namespace
}  // namespace mirelune
