// The tutorial banner: its steps, each ended only by its own event, the
// done timer on the game clock, and what it draws.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/tmx.h"
#include "support/game_fixture.h"
#include "tests/support/test_support.h"
#include "ui/settings_manager.h"
#include "ui/tutorial.h"

using namespace mirelune;
namespace fs = std::filesystem;

MIRELUNE_TEST_ENV();

namespace {

using T = Tutorial;

// Every event the game reports, as it reports it.
struct Event {
    // Label that the step and event test prints when a pair fails, so the failing event can be
    // told from its index.
    const char* name;
    std::function<void(Tutorial&)> fire;
};
// The order is a rule: entry i is the event that ends step i. at_step fires entries by index and
// the pair test compares the index with the step number, so a new step needs its event inserted at
// the same position.
const std::vector<Event>& all_events() {
    static const std::vector<Event> events = {
        {"kill #5", [](Tutorial& t) { t.notify_kill(5); }},
        {"E with an Uzi",
         [](Tutorial& t) {
             // A braced list of weapon names stands in for an inventory here. The Uzi sits second,
             // so the search has to look past the first weapon.
             t.notify_uzi_bought({"Glock 17", "Uzi"});
         }},
        {"bonus", [](Tutorial& t) { t.notify_bonus_collected(); }},
        {"tool", [](Tutorial& t) { t.notify_tool_picked(); }},
        {"boss spawned", [](Tutorial& t) { t.notify_boss_spawned(); }},
        {"boss killed", [](Tutorial& t) { t.notify_boss_killed(); }},
        {"perk extracted", [](Tutorial& t) { t.notify_blood_extracted(); }},
    };
    return events;
}

// Reaches a step by firing the real events in order rather than setting the field: for step 2 it
// fires entries 0 and 1. Going to STEP_DONE also fires the extraction, which starts the done
// timer, so a test that cares about time needs its FakePlatform in place first.
Tutorial at_step(int step) {
    Tutorial t;
    for (int s = 0; s < step; ++s) all_events()[s].fire(t);
    // A non-fatal check, since the function returns a value and gtest's ASSERT macros need a void
    // one.
    EXPECT_EQ(t.step, step);
    return t;
}

TEST(TutorialSteps, EachStepEndsOnlyOnItsOwnEvent) {
    test::FakePlatform fake(1000);
    for (int step = T::STEP_SHOOT; step < T::STEP_DONE; ++step) {
        for (int e = 0; e < static_cast<int>(all_events().size()); ++e) {
            // A fresh tutorial for each pair, so an event that did advance the step cannot affect
            // the next pair. At step 2, event 2 must give 3 and event 3 must leave 2.
            Tutorial t = at_step(step);
            all_events()[e].fire(t);
            EXPECT_EQ(t.step, e == step ? step + 1 : step)
                << "step " << step << ", event " << all_events()[e].name;
        }
    }
}

TEST(TutorialSteps, EventsBeforeTheirStepAreNotRemembered) {
    test::FakePlatform fake(1000);
    Tutorial t = at_step(T::STEP_BONUS);
    t.notify_tool_picked();  // too early: forgotten
    t.notify_bonus_collected();
    EXPECT_EQ(t.step, T::STEP_FIND_TOOL);
    t.notify_boss_spawned();  // a boss before the wait step does not count
    t.notify_tool_picked();
    EXPECT_EQ(t.step, T::STEP_WAIT_BOSS);
    // Neither later event may count while the boss is still awaited. Had the kill been remembered,
    // the spawn below would lead past STEP_KILL_BOSS.
    t.notify_boss_killed();
    t.notify_blood_extracted();
    EXPECT_EQ(t.step, T::STEP_WAIT_BOSS);
    t.notify_boss_spawned();
    EXPECT_EQ(t.step, T::STEP_KILL_BOSS);
}

TEST(TutorialSteps, KillCountAndUziConditions) {
    Tutorial t;
    t.notify_kill(4);
    EXPECT_EQ(t.step, T::STEP_SHOOT);
    t.notify_uzi_bought({"Uzi"});  // not its step yet
    // The total goes from 4 to 6 without 5 ever being reported, so the step must end on five or
    // more, not on exactly five.
    t.notify_kill(6);              // the game's total counts, not kills in the step
    ASSERT_EQ(t.step, T::STEP_BUY_UZI);
    t.notify_uzi_bought({"Glock 17", "AK-47"});
    EXPECT_EQ(t.step, T::STEP_BUY_UZI);
    t.notify_uzi_bought({"Glock 17", "Uzi"});  // whatever slot holds it
    EXPECT_EQ(t.step, T::STEP_BONUS);
}

// Inventories of the game's shape: slots by pointer (empty ones null) or by value.
struct FakeWeapon {
    std::string name;
};
struct PointerInventory {
    std::vector<std::shared_ptr<FakeWeapon>> weapons_inventory;
};
struct OptionalInventory {
    std::vector<std::optional<FakeWeapon>> weapons_inventory;
};

TEST(TutorialSteps, UziFoundInAnyInventoryShape) {
    Tutorial a = at_step(T::STEP_BUY_UZI);
    // The empty slot is a null pointer that the search must pass over without reading a name from
    // it.
    PointerInventory p{{std::make_shared<FakeWeapon>(FakeWeapon{"Glock 17"}), nullptr}};
    a.notify_uzi_bought(p);
    EXPECT_EQ(a.step, T::STEP_BUY_UZI);
    p.weapons_inventory[1] = std::make_shared<FakeWeapon>(FakeWeapon{"Uzi"});
    a.notify_uzi_bought(p);
    EXPECT_EQ(a.step, T::STEP_BONUS);

    Tutorial b = at_step(T::STEP_BUY_UZI);
    // The empty slot comes first, so the search must carry on after it instead of stopping.
    b.notify_uzi_bought(OptionalInventory{{std::nullopt, FakeWeapon{"Uzi"}}});
    EXPECT_EQ(b.step, T::STEP_BONUS);
}

TEST(TutorialSteps, AdvanceNeverSkipsNorGoesBack) {
    Tutorial t;
    // Only the step right after the current one is accepted; a jump of two leaves the tutorial
    // where it was.
    t.advance(T::STEP_BONUS);
    EXPECT_EQ(t.step, T::STEP_SHOOT);
    t.advance(T::STEP_BUY_UZI);
    // Going back and repeating the current step are both ignored, which makes a second identical
    // call harmless.
    t.advance(T::STEP_SHOOT);
    t.advance(T::STEP_BUY_UZI);
    EXPECT_EQ(t.step, T::STEP_BUY_UZI);
    Tutorial done = at_step(T::STEP_DONE);
    // This is the next number up, so the one-step rule alone would let it through; STEP_DONE has
    // to be a limit of its own.
    done.advance(T::STEP_DONE + 1);
    EXPECT_EQ(done.step, T::STEP_DONE);
}

TEST(TutorialSteps, LastMessageStaysFourSecondsFromTheExtraction) {
    // Two starts: one at the clock's very first millisecond.
    for (int64_t start : {int64_t{0}, int64_t{123456}}) {
        test::FakePlatform fake(start);
        Tutorial t = at_step(T::STEP_EXTRACT_BLOOD);
        fake.clock.advance(50);
        // An update before the extraction must not start the countdown. The timer then takes the
        // time of the event itself, start + 50.
        t.update();
        t.notify_blood_extracted();
        EXPECT_EQ(t._done_timer, start + 50);
        // With start 0 the timer reads 50: the message is still active at 4049 and gone at 4050,
        // so the end is reached at exactly 4000 ms.
        fake.clock.advance(3999);
        t.update();
        EXPECT_TRUE(t.is_active()) << start;
        fake.clock.advance(1);
        t.update();
        EXPECT_FALSE(t.is_active()) << start;
        t.notify_kill(100);  // nothing brings it back
        fake.clock.advance(10000);
        t.update();
        EXPECT_FALSE(t.is_active());
    }
}

TEST(TutorialSteps, NoTimerBeforeTheLastStep) {
    test::FakePlatform fake(5000);
    Tutorial t = at_step(T::STEP_KILL_BOSS);
    fake.clock.advance(60000);
    t.update();
    EXPECT_TRUE(t.is_active());
    // Zero is the timer's value while it has not started, however long the earlier steps last.
    EXPECT_EQ(t._done_timer, 0);
}

TEST(TutorialSteps, MessagesAsWritten) {
    const char* expected[] = {
        "Shoot zombies using the LEFT MOUSE BUTTON  \u2014  kill 5 to continue",
        "Head to the Uzi crate and press [E] to buy it",
        "After having killed a total of 10 zombies, collect the green item off the ground",
        "Find the hidden extractor tool somewhere on the map and press [E] to pick it up",
        "Keep playing until the boss zombie appears...",
        "A Boss has appeared!  Eliminate it to proceed",
        "Use the extractor on the heart left by the boss \u2014 press [E] near it",
        "A new Perk has been added to your inventory!  Explore its power and enjoy the game!",
    };
    // The step number is the index into the table, and STEP_DONE is included, so the table needs
    // one row per step in step order.
    for (int s = 0; s <= T::STEP_DONE; ++s) EXPECT_EQ(T::message(s), expected[s]) << s;
}

TEST(TutorialSteps, PulseWrapsOnItsPeriod) {
    Tutorial t;
    // Each update adds 0.06 whatever the clock says: 104 x 0.06 = 6.24, just short of 6.28318.
    for (int i = 0; i < 104; ++i) t.update();
    EXPECT_NEAR(t._pulse, 6.24, 1e-9);
    t.update();  // 6.30 is past the period: about 105 frames a pulse
    // The wrap subtracts the period instead of resetting to zero, so the remainder of about 0.0168
    // is kept and the pulse does not jump.
    EXPECT_NEAR(t._pulse, 6.30 - 6.28318, 1e-9);
}

// ---- drawing -------------------------------------------------------------

struct Zone {
    Rect rect;
    TmxProperties properties;
};
// Builds a zone with a "weapons" property, or with no properties at all for nullopt. The number is
// stored in its integer, float and text forms so that they agree.
Zone zone(Rect r, std::optional<int> weapons) {
    Zone z{r, {}};
    if (weapons) {
        TmxProperty p;
        p.type = TmxProperty::Type::Int;
        p.int_value = *weapons;
        p.float_value = *weapons;
        p.text = std::to_string(*weapons);
        z.properties.emplace_back("weapons", p);
    }
    return z;
}

TEST(TutorialDrawing, UziCrateHighlightPulsesOverTheZone) {
    Canvas& c = test::open_canvas();
    const std::vector<Zone> zones = {zone(Rect(100, 50, 20, 20), 31),
                                     zone(Rect(200, 50, 20, 20), 30),
                                     zone(Rect(300, 50, 20, 20), std::nullopt)};
    const Rect view(80, 40, 427, 240);

    Tutorial shoot;
    c.fill(Color(0, 0, 0));
    shoot.draw_uzi_highlight(c, zones, view, 3);
    EXPECT_TRUE(test::ColorNear(c.read_pixel(90, 60), Color(0, 0, 0)));  // not its step

    Tutorial t = at_step(T::STEP_BUY_UZI);
    c.fill(Color(0, 0, 0));
    t.draw_uzi_highlight(c, zones, view, 3);  // pulse 0: opacity 140
    test::save_screen("tutorial_highlight");
    // World (100, 50) at zoom 3 from the view's corner: screen (60, 30), 60 x 60.
    EXPECT_TRUE(test::ColorNear(c.read_pixel(90, 60), Color(27, 121, 44), 3));
    EXPECT_TRUE(test::ColorNear(c.read_pixel(90, 31), Color(50, 220, 80)));  // border
    EXPECT_TRUE(test::ColorNear(c.read_pixel(90, 29), Color(0, 0, 0)));      // outside
    EXPECT_TRUE(test::ColorNear(c.read_pixel(121, 60), Color(0, 0, 0)));     // outside
    // The second zone lands at x = (200 - 80) x 3 = 360 and is 60 wide, so 390 is its middle; the
    // third starts at 660, with its middle at 690.
    EXPECT_TRUE(test::ColorNear(c.read_pixel(390, 60), Color(0, 0, 0)));     // id 30
    EXPECT_TRUE(test::ColorNear(c.read_pixel(690, 60), Color(0, 0, 0)));     // no id

    // A quarter period on, sin = 1: opacity 220.
    t._pulse = 3.14159265 / 2;
    c.fill(Color(0, 0, 0));
    t.draw_uzi_highlight(c, zones, view, 3);
    // At 220/255 the same colour gives 43, 190 and 69.
    EXPECT_TRUE(test::ColorNear(c.read_pixel(90, 60), Color(43, 190, 69), 3));
}

TEST(TutorialDrawing, BannerSitsCentredAboveTheBottom) {
    test::setup();
    test::FakePlatform fake(1000);
    Canvas& c = test::open_canvas();
    Tutorial t;
    c.fill(Color(255, 255, 255));
    t.draw(c);
    test::save_screen("tutorial_banner");
    // Checked after the draw and fatal on failure, because the expected size below is measured
    // with this font.
    ASSERT_TRUE(t._font);
    // The first message's two lines, the wider one setting the width.
    const std::string shoot = T::message(T::STEP_SHOOT);
    ASSERT_EQ(t.text(), "Move with Z Q S D\n" + shoot);
    const int tw =
        std::max(t._font.text_size(shoot).first, t._font.text_size("Move with Z Q S D").first);
    // One full line for the movement text plus the measured height of the message; the banner then
    // adds 20 pixels to the sum.
    const int th = t._font.line_height() + t._font.text_size(shoot).second;
    const Rect b = T::banner_rect(tw, th, 1280, 720);
    EXPECT_EQ(t.last_banner(), b);
    EXPECT_EQ(b.y, 600);
    EXPECT_EQ(b.h, th + 20);
    EXPECT_NEAR(b.centerx(), 640, 1);
    // 190/255 of (20, 20, 20) over white; the border in the text's yellow.
    EXPECT_TRUE(test::ColorNear(c.read_pixel(b.x + 6, b.y + 5), Color(80, 80, 80), 3));
    EXPECT_TRUE(test::ColorNear(c.read_pixel(b.centerx(), b.y), Color(255, 230, 80)));
    EXPECT_TRUE(test::ColorNear(c.read_pixel(b.centerx(), b.y - 1), Color(255, 255, 255)));
    EXPECT_TRUE(test::ColorNear(c.read_pixel(b.x - 1, b.y + 10), Color(255, 255, 255)));

    // Finished: nothing is drawn.
    Tutorial done = at_step(T::STEP_DONE);
    // The extraction in at_step set the timer at 1000, so 4000 ms later the next update ends the
    // tutorial. The pixel read below lies where the banner was.
    fake.clock.advance(4000);
    done.update();
    c.fill(Color(255, 255, 255));
    done.draw(c);
    EXPECT_TRUE(test::ColorNear(c.read_pixel(640, 610), Color(255, 255, 255)));
}

}  // namespace

// The first message says how to move: the keys bound in the settings, or the pad's stick while
// the pad is the active device. The other messages are shown as written.
TEST(TutorialMovement, FirstMessageNamesTheBoundKeysOrThePadStick) {
    test::setup();
    test::FakePlatform fake(1000);
    test::OwnGameDir own;
    const std::string shoot =
        "Shoot zombies using the LEFT MOUSE BUTTON  \u2014  kill 5 to continue";
    {
        Game g(1280, 720, "gdt");
        EXPECT_EQ(g.tutorial.text(), "Move with Z Q S D\n" + shoot);
    }
    // The settings are loaded, changed and saved whole, so those not touched here are kept. The
    // save must come before the second Game is built, which is expected to show the new keys from
    // the start.
    ojson data = settings_manager::load();
    data["controls"]["MOVE UP"] = SDLK_UP;
    data["controls"]["MOVE LEFT"] = SDLK_LEFT;
    data["controls"]["MOVE DOWN"] = SDLK_DOWN;
    data["controls"]["MOVE RIGHT"] = SDLK_RIGHT;
    settings_manager::save(data);
    Game g(1280, 720, "gdt");
    // The keys are named in the order up, left, down, right, which is also why the defaults read Z
    // Q S D.
    EXPECT_EQ(g.tutorial.text(), "Move with UP LEFT DOWN RIGHT\n" + shoot);
    // The text follows the flag at the next call, and the shooting line changes along with the
    // movement line.
    g.tutorial.pad_prompts = true;
    EXPECT_EQ(g.tutorial.text(),
              "Move with the LEFT STICK\nShoot zombies using the RIGHT TRIGGER  \u2014  "
              "kill 5 to continue");
    g.tutorial.pad_prompts = false;
    g.tutorial.advance(T::STEP_BUY_UZI);
    // From the second step on, the movement line is gone and the text is the message alone.
    EXPECT_EQ(g.tutorial.text(), T::message(T::STEP_BUY_UZI));
}
