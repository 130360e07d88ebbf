// Several game controllers at once, through SDL's virtual joysticks: each pad keeps its index
// while it is plugged in, its events say which pad they come from, a pulse goes to one pad,
// and the first pad alone stays what single-player screens read.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/gamepad.h"
#include "engine/input.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_pad.h"

using namespace mirelune;

MIRELUNE_TEST_ENV();

namespace {

struct Seen {
    EventType type;
    int pad;
    int button;
    bool operator==(const Seen&) const = default;
};

std::vector<Seen> seen(const std::vector<InputEvent>& events) {
    std::vector<Seen> out;
    for (const InputEvent& e : events)
        if (e.type == EventType::PadButtonDown || e.type == EventType::PadButtonUp ||
            e.type == EventType::PadAdded || e.type == EventType::PadRemoved)
            out.push_back({e.type, e.pad,
                           e.type == EventType::PadButtonDown || e.type == EventType::PadButtonUp
                               ? e.pad_button
                               : 0});
    return out;
}

// The hot-plug events alone (a button's event may come a poll late on SDL's virtual pads).
std::vector<Seen> plugs(const std::vector<InputEvent>& events) {
    std::vector<Seen> out = seen(events);
    std::erase_if(out, [](const Seen& e) {
        return e.type != EventType::PadAdded && e.type != EventType::PadRemoved;
    });
    return out;
}

constexpr EventType DOWN = EventType::PadButtonDown, UP = EventType::PadButtonUp,
                    ADDED = EventType::PadAdded, REMOVED = EventType::PadRemoved;

class TwoPads : public ::testing::Test {
  protected:
    void SetUp() override {
        first = std::make_unique<test::VirtualPad>();
        sdl.poll();  // the pads are opened at the first poll, with no event
        second = std::make_unique<test::VirtualPad>();
        const InputSnapshot s = sdl.poll();
        ASSERT_EQ(seen(s.pad_events), (std::vector<Seen>{{ADDED, 1, 0}}));
        ASSERT_TRUE(seen(s.events).empty()) << "the first pad did not change";
    }

    SdlInputSource sdl;
    std::unique_ptr<test::VirtualPad> first, second;
};

TEST_F(TwoPads, EachPadHasItsStateAndEventsAndOnlyTheFirstIsTheSinglePlayersPad) {
    first->button(SDL_CONTROLLER_BUTTON_A, true);
    second->button(SDL_CONTROLLER_BUTTON_START, true);
    second->stick(true, 1, 0);
    second->trigger(true, true);
    InputSnapshot s = sdl.poll();

    EXPECT_EQ(s.first_pad, 0);
    ASSERT_TRUE(s.pads[0].connected && s.pads[1].connected);
    EXPECT_FALSE(s.pads[2].connected);
    EXPECT_TRUE(s.pads[0].held(PAD_A));
    EXPECT_FALSE(s.pads[0].held(PAD_START));
    EXPECT_TRUE(s.pads[1].held(PAD_START));
    EXPECT_TRUE(s.pads[1].held(PAD_RIGHT_TRIGGER));
    EXPECT_GT(s.pads[1].axis(SDL_CONTROLLER_AXIS_LEFTX), PAD_STICK_DEAD_ZONE);
    EXPECT_EQ(s.pads[0].axis(SDL_CONTROLLER_AXIS_LEFTX), 0);

    // The single-player view is the first pad's, exactly as with one pad.
    EXPECT_EQ(s.pad.buttons, s.pads[0].buttons);
    EXPECT_EQ(s.pad.axes, s.pads[0].axes);
    EXPECT_TRUE(s.pad_pressed(PAD_A));
    EXPECT_FALSE(s.pad_pressed(PAD_START)) << "the second pad's Start is not the first pad's";
    EXPECT_FALSE(s.pad_pressed(PAD_RIGHT_TRIGGER));
    EXPECT_EQ(seen(s.events), (std::vector<Seen>{{DOWN, 0, PAD_A}}));

    const std::vector<Seen> every = seen(s.pad_events);
    for (const Seen& e :
         {Seen{DOWN, 0, PAD_A}, Seen{DOWN, 1, PAD_START}, Seen{DOWN, 1, PAD_RIGHT_TRIGGER}})
        EXPECT_NE(std::find(every.begin(), every.end(), e), every.end())
            << "pad " << e.pad << " button " << e.button;
    EXPECT_TRUE(s.pad_pressed_on(1, PAD_START));
    EXPECT_FALSE(s.pad_pressed_on(0, PAD_START));

    second->button(SDL_CONTROLLER_BUTTON_START, false);
    second->trigger(true, false);
    s = sdl.poll();
    const std::vector<Seen> ups = seen(s.pad_events);
    EXPECT_NE(std::find(ups.begin(), ups.end(), Seen{UP, 1, PAD_START}), ups.end());
    EXPECT_NE(std::find(ups.begin(), ups.end(), Seen{UP, 1, PAD_RIGHT_TRIGGER}), ups.end());
    EXPECT_TRUE(seen(s.events).empty());
}

TEST_F(TwoPads, IndicesStayPutThroughUnplugAndReplug) {
    second->button(SDL_CONTROLLER_BUTTON_B, true);
    first->detach();
    InputSnapshot s = sdl.poll();
    EXPECT_EQ(plugs(s.pad_events).front(), (Seen{REMOVED, 0, 0}));
    // The next pad takes the first's place for single-player screens, as it always did.
    const std::vector<Seen> firsts = plugs(s.events);
    ASSERT_GE(firsts.size(), 2u);
    EXPECT_EQ(firsts[0], (Seen{REMOVED, 0, 0}));
    EXPECT_EQ(firsts[1], (Seen{ADDED, 1, 0}));
    EXPECT_EQ(s.first_pad, 1);
    EXPECT_FALSE(s.pads[0].connected);
    EXPECT_TRUE(s.pads[1].connected) << "the second pad keeps its index";
    EXPECT_TRUE(s.pad.connected);
    EXPECT_TRUE(s.pad.held(PAD_B));

    // A pad plugged in now takes the free index 0; the first pad stays the one playing.
    test::VirtualPad third;
    s = sdl.poll();
    EXPECT_EQ(plugs(s.pad_events), (std::vector<Seen>{{ADDED, 0, 0}}));
    EXPECT_TRUE(plugs(s.events).empty());
    EXPECT_EQ(s.first_pad, 1);
    EXPECT_TRUE(s.pads[0].connected);

    second->detach();
    s = sdl.poll();
    EXPECT_EQ(plugs(s.pad_events), (std::vector<Seen>{{REMOVED, 1, 0}}));
    EXPECT_EQ(plugs(s.events), (std::vector<Seen>{{REMOVED, 1, 0}, {ADDED, 0, 0}}));
    EXPECT_EQ(s.first_pad, 0);

    third.detach();
    s = sdl.poll();
    EXPECT_EQ(s.first_pad, -1);
    EXPECT_FALSE(s.pad.connected);
    EXPECT_EQ(plugs(s.events), (std::vector<Seen>{{REMOVED, 0, 0}}));
}

TEST_F(TwoPads, APulseReachesOnlyThePadItIsFor) {
    const auto strong = [](const test::VirtualPad& p) {
        return std::count_if(p.pulses.begin(), p.pulses.end(),
                             [](const auto& q) { return q.low != 0 || q.high != 0; });
    };
    sdl.rumble_pad(1, 0x4000, 0xA000, 150);
    sdl.poll();
    EXPECT_EQ(strong(*second), 1);
    EXPECT_EQ(strong(*first), 0);

    sdl.rumble(0xFFFF, 0xFFFF, 700);  // the first pad's
    sdl.poll();
    EXPECT_EQ(strong(*first), 1);
    EXPECT_EQ(strong(*second), 1);

    sdl.rumble_pad(5, 0xFFFF, 0xFFFF, 700);  // no such pad: nothing, no crash
    sdl.rumble_pad(-1, 0xFFFF, 0xFFFF, 700);
    sdl.rumble_pad(MAX_PADS, 0xFFFF, 0xFFFF, 700);
    sdl.poll();
    EXPECT_EQ(strong(*first) + strong(*second), 2);
}

// The scripted source that game tests drive reports pads as SDL's does.
TEST(ScriptedPads, FollowTheSameFirstPadRule) {
    ScriptedInputSource in;
    in.connect_pad(true);
    in.connect_pad_at(1, true);
    InputSnapshot s = in.poll();
    EXPECT_EQ(seen(s.events), (std::vector<Seen>{{ADDED, 0, 0}}));
    EXPECT_EQ(seen(s.pad_events), (std::vector<Seen>{{ADDED, 0, 0}, {ADDED, 1, 0}}));

    in.press_pad_at(1, PAD_START);
    in.hold_pad_at(1, PAD_START);
    in.press_pad(PAD_A);
    s = in.poll();
    EXPECT_TRUE(s.pad_pressed_on(1, PAD_START));
    EXPECT_FALSE(s.pad_pressed(PAD_START));
    EXPECT_TRUE(s.pad_pressed(PAD_A));
    EXPECT_TRUE(s.pads[1].held(PAD_START));
    EXPECT_FALSE(s.pad.held(PAD_START));

    in.connect_pad(false);
    s = in.poll();
    EXPECT_EQ(seen(s.events), (std::vector<Seen>{{REMOVED, 0, 0}, {ADDED, 1, 0}}));
    EXPECT_EQ(s.first_pad, 1);
    EXPECT_TRUE(s.pad.held(PAD_START));

    in.connect_pad_at(MAX_PADS, true);  // out of range: ignored
    in.press_pad_at(-1, PAD_A);
    s = in.poll();
    EXPECT_TRUE(s.pad_events.empty());

    in.rumble_pad(1, 1, 1, 150);
    ASSERT_EQ(in.pad_rumbles.size(), 1u);
    EXPECT_EQ(in.pad_rumbles[0].pad, 1);
    EXPECT_TRUE(in.rumbles.empty());
}

}  // namespace
