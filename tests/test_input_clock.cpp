/*
 * Checks time, input, random numbers and the fixed 60-per-second tick. While a FakePlatform lives,
 * the global now_ms() and input() answer from its manual clock and scripted input; destroying it
 * brings back whatever was there before. Input tests queue events and then poll, because a poll
 * takes the events away but leaves held keys and buttons in place. The random tests pin exact
 * sequences and keep world seeds apart from presentation draws. The last tests convert between
 * ticks and milliseconds and turn display frame times into whole ticks due.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "engine/clock.h"
#include "engine/input.h"
#include "engine/random.h"
#include "tests/support/test_support.h"

MIRELUNE_TEST_ENV();

using namespace mirelune;
using mirelune::test::FakePlatform;

TEST(Clock, FakePlatformInstallsAndRestoresTheManualClock) {
    const int64_t before = now_ms();
    {
        // The value lies far above what the system clock reaches in a test run, about 11.6 days,
        // so the last check can tell which clock is installed.
        FakePlatform outer(1'000'000'000);
        EXPECT_EQ(now_ms(), 1'000'000'000);
        outer.clock.advance(3000);
        EXPECT_EQ(now_ms(), 1'000'003'000);
        {
            // Fakes nest like a stack: the inner one is destroyed first and must give back the
            // outer one, not the system clock.
            FakePlatform inner(5);
            EXPECT_EQ(now_ms(), 5);
            // Comparing addresses proves that input() hands out the fake's own source object.
            EXPECT_EQ(&input(), &inner.input);
        }
        EXPECT_EQ(now_ms(), 1'000'003'000) << "the inner fake gives back the outer one";
        EXPECT_EQ(&input(), &outer.input);
    }
    const int64_t after = now_ms();
    EXPECT_GE(after, before);
    EXPECT_LT(after, 1'000'000'000) << "back on the system clock";
}

TEST(Clock, SystemClockIsMonotonicMilliseconds) {
    SystemClock c;
    const int64_t t0 = c.ticks_ms();
    EXPECT_GE(t0, 0);
    EXPECT_LT(t0, 1000) << "counts from its own start";
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int64_t t1 = c.ticks_ms();
    // One millisecond of slack is allowed, and there is no upper limit because a sleep may
    // overrun.
    EXPECT_GE(t1 - t0, 29);
}

TEST(Clock, FrameLimiterSpacesFramesWhenEnabled) {
    // The switch is static and so shared by all limiters. It is turned off again below so that
    // later tests in this process are not slowed down.
    FrameLimiter::set_enabled(true);
    FrameLimiter lim;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i) lim.wait(100);  // three gaps of at least 10 ms
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    FrameLimiter::set_enabled(false);
    // Four calls make three gaps, 3 * 10 = 30 ms, less one millisecond of slack.
    EXPECT_GE(ms, 29);
}

TEST(ScriptedInput, EventsInOrderOncePerPollHeldStatePersists) {
    FakePlatform fake;
    ScriptedInputSource& in = fake.input;
    // hold() and hold_button() change state without queuing an event, so the seven calls here
    // yield five events, in call order.
    in.hold(SDLK_z);
    in.press(SDLK_e, KMOD_LSHIFT);
    in.click(40, 50);
    in.wheel(-1);
    in.type_text("é");
    in.hold_button(SDL_BUTTON_LEFT);
    in.quit();

    InputSnapshot s = input().poll();
    ASSERT_EQ(s.events.size(), 5u);
    EXPECT_EQ(s.events[0].type, EventType::KeyDown);
    EXPECT_EQ(s.events[0].key, SDLK_e);
    EXPECT_EQ(s.events[0].mod, KMOD_LSHIFT);
    EXPECT_EQ(s.events[1].type, EventType::MouseButtonDown);
    EXPECT_EQ(s.events[1].button, SDL_BUTTON_LEFT);
    EXPECT_EQ(s.events[1].x, 40);
    EXPECT_EQ(s.events[2].wheel_y, -1);
    EXPECT_EQ(s.events[3].text, "é");
    EXPECT_EQ(s.events[4].type, EventType::Quit);
    EXPECT_TRUE(s.quit_requested());
    EXPECT_TRUE(s.key_pressed(SDLK_e));
    EXPECT_FALSE(s.key_pressed(SDLK_z)) << "held is not pressed";
    EXPECT_TRUE(s.key_held(SDLK_z));
    EXPECT_FALSE(s.key_held(SDLK_e)) << "a press is not held";
    EXPECT_TRUE(s.button_held(SDL_BUTTON_LEFT));
    // The snapshot's pointer position follows the scripted click at (40, 50).
    EXPECT_EQ(s.mouse_x, 40);
    EXPECT_EQ(s.mouse_y, 50);

    // Nothing new was scripted, so this poll shows what survives: the held key does, the press and
    // the quit request do not.
    InputSnapshot next = input().poll();
    EXPECT_TRUE(next.events.empty()) << "events are consumed";
    EXPECT_TRUE(next.key_held(SDLK_z));
    EXPECT_FALSE(next.quit_requested());
    in.release(SDLK_z);
    in.release_button(SDL_BUTTON_LEFT);
    next = input().poll();
    EXPECT_FALSE(next.key_held(SDLK_z));
    EXPECT_FALSE(next.button_held(SDL_BUTTON_LEFT));
}

TEST(SdlInput, TranslatesTheEventQueue) {
    mirelune::test::setup();
    SdlInputSource src;
    // Draining the queue first makes the indexes below start at this test's own events.
    src.poll();  // whatever the driver queued so far
    // SDL copies the pushed event, so one variable can be reused. A failed assertion leaves only
    // this lambda, not the test, but the event count checked later would then be short.
    auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); };
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_r;
    e.key.keysym.mod = KMOD_LCTRL;
    push(e);
    e.key.repeat = 1;  // auto-repeat of the same key: dropped
    push(e);
    // SDL_Event is a union, so it is cleared before each new kind; otherwise bytes of the previous
    // event would show through as other fields.
    e = SDL_Event{};
    e.type = SDL_KEYUP;
    e.key.keysym.sym = SDLK_r;
    push(e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 7;
    e.button.y = 9;
    push(e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 2;
    // With a flipped wheel SDL reports the opposite sign, so y = 2 must arrive as -2.
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    push(e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = 1;  // sideways: still a wheel event (the previous slot)
    push(e);
    e = SDL_Event{};
    e.type = SDL_TEXTINPUT;
    std::strcpy(e.text.text, "A1");
    push(e);
    e = SDL_Event{};
    e.type = SDL_QUIT;
    push(e);

    InputSnapshot s = src.poll();
    // Eight events were pushed and the auto-repeat is dropped, which leaves seven.
    ASSERT_EQ(s.events.size(), 7u);
    EXPECT_EQ(s.events[0].type, EventType::KeyDown);
    EXPECT_EQ(s.events[0].key, SDLK_r);
    EXPECT_EQ(s.events[0].mod, KMOD_LCTRL);
    EXPECT_EQ(s.events[1].type, EventType::KeyUp);
    EXPECT_EQ(s.events[2].type, EventType::MouseButtonDown);
    EXPECT_EQ(s.events[2].button, SDL_BUTTON_RIGHT);
    EXPECT_EQ(s.events[2].x, 7);
    EXPECT_EQ(s.events[2].y, 9);
    EXPECT_EQ(s.events[3].type, EventType::MouseWheel);
    EXPECT_EQ(s.events[3].wheel_y, -2) << "flipped wheels are turned back";
    EXPECT_EQ(s.events[4].type, EventType::MouseWheel);
    EXPECT_EQ(s.events[4].wheel_y, 0);
    EXPECT_EQ(s.events[5].text, "A1");
    EXPECT_TRUE(s.quit_requested());
    EXPECT_TRUE(src.poll().events.empty());
}

TEST(Random, TheGeneratorIsSplitMix64AndTheMappingOurOwn) {
    // The published SplitMix64 sequence: the same on every standard library and compiler.
    Rng r(1234567);
    EXPECT_EQ(r.next_u64(), 6457827717110365317ull);
    EXPECT_EQ(r.next_u64(), 3203168211198807973ull);
    EXPECT_EQ(r.next_u64(), 9817491932198370423ull);
    // The range mapping, worked out by hand from those draws (no std distribution involved).
    Rng a(42);
    std::vector<int> drawn;
    for (int i = 0; i < 12; ++i) drawn.push_back(a.randint(1, 21));
    EXPECT_EQ(drawn, (std::vector<int>{16, 4, 6, 8, 1, 19, 5, 17, 8, 13, 5, 11}));
    Rng wide(42);
    // This range holds 2^32 values, and its width overflows a signed 32-bit int, so it covers the
    // widest case of the mapping.
    EXPECT_EQ(wide.randint(INT32_MIN, INT32_MAX), 1037513254);
    EXPECT_EQ(wide.randint(INT32_MIN, INT32_MAX), -1460673741);
}

TEST(Random, InclusiveRangeSeedableAndReversedRangeSafe) {
    Rng r(42);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i) first.push_back(r.randint(1, 21));
    // Seeding again must restart the sequence exactly as constructing with that seed does.
    r.seed(42);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(r.randint(1, 21), first[size_t(i)]);

    std::set<int> seen;
    // With 2000 draws over four values, missing one is practically impossible, and the continuing
    // seeded sequence makes the result repeatable.
    for (int i = 0; i < 2000; ++i) {
        const int v = r.randint(1, 4);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 4);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 4u) << "both ends are drawn";
    EXPECT_EQ(r.randint(7, 7), 7);
    for (int i = 0; i < 100; ++i) {
        // Reversed bounds are taken as the range 2 to 5.
        const int v = r.randint(5, 2);
        ASSERT_GE(v, 2);
        ASSERT_LE(v, 5);
    }
}

TEST(Random, WorldSeedsRepeatAfterTheSameSeedAndPresentationDrawsApart) {
    seed_random(9);
    // The declarations run left to right, so a is the first seed drawn after seeding and can be
    // compared with the first draw below.
    const uint64_t a = new_world_seed(), b = new_world_seed();
    EXPECT_NE(a, b) << "two worlds built in a row do not share a generator";
    seed_random(9);
    EXPECT_EQ(new_world_seed(), a);
    // Drawing for presentation leaves the world seeds where they were.
    seed_random(9);
    // If both kinds of draw shared one generator, these 50 calls would move it on and the next
    // world seed would differ.
    for (int i = 0; i < 50; ++i) presentation_rng().randint(1, 21);
    EXPECT_EQ(new_world_seed(), a);
}

TEST(TickClock, MillisecondsAreTicksTimesAThousandOverSixty) {
    Tick_clock c;
    EXPECT_EQ(c.ticks_ms(), 0);
    for (int i = 0; i < 180; ++i) c.advance();
    EXPECT_EQ(c.ticks_ms(), 3000) << "the round pause is 180 ticks";
    // The division rounds down: 1000 / 60 gives 16 and 2000 / 60 gives 33.
    EXPECT_EQ(Tick_clock::ms_of(1), 16);
    EXPECT_EQ(Tick_clock::ms_of(2), 33);
    // tick_at: the last tick at or before a time.
    for (int64_t ms : {0, 1, 16, 17, 33, 2999, 3000, 4999, 5000, 123457}) {
        // The two checks allow exactly one answer. At 16 ms it must be tick 1, which begins at 16,
        // although 16 * 60 / 1000 rounds down to 0. At 17 ms it is still tick 1, since tick 2
        // begins at 33.
        const int64_t t = Tick_clock::tick_at(ms);
        EXPECT_LE(Tick_clock::ms_of(t), ms) << ms;
        EXPECT_GT(Tick_clock::ms_of(t + 1), ms) << ms;
    }
}

TEST(TickPacer, DisplayFramesBecomeWholeTicks) {
    struct Case {
        int fps;
        int64_t offset;  // where in the 16, 17, 17 ms pattern the frames start
        int each;        // ticks every frame after the first
    };
    for (const Case c : {Case{60, 0, 1}, Case{60, 1, 1}, Case{60, 2, 1}, Case{30, 0, 2},
                         Case{30, 1, 2}, Case{15, 0, 4}}) {
        Tick_pacer pacer;
        int64_t frame = c.offset;
        // The time is computed from the frame number, so rounding does not build up: at 60 fps the
        // frames fall at 0, 16, 33 and 50 ms.
        const auto at = [&] { return frame * 1000 / c.fps; };
        EXPECT_EQ(pacer.due(at()), 1) << "the first frame steps at once";
        for (int i = 0; i < 600; ++i) {
            ++frame;
            // The count must be exact on each frame. A pacer that simply divided elapsed time
            // would give 0 for a 16 ms gap and now and then 2 to catch up.
            ASSERT_EQ(pacer.due(at()), c.each) << c.fps << " fps, frame " << i;
        }
    }
    // 144 frames a second: 60 ticks in every 144 frames, none more than one apart.
    Tick_pacer fast;
    // The first call returns 1 at once. That tick is taken off so the total covers only the 1440
    // frames after it, which is ten seconds or about 600 ticks.
    int total = fast.due(0) - 1;
    for (int64_t f = 1; f <= 144 * 10; ++f) {
        const int n = fast.due(f * 1000 / 144);
        // Frames come about 7 ms apart, shorter than a tick, so many of them step nothing and none
        // should step twice.
        ASSERT_LE(n, 1);
        total += n;
    }
    EXPECT_NEAR(total, 600, 1);
}

TEST(TickPacer, AStallRunsAFewTicksThenDropsTheRest) {
    Tick_pacer pacer;
    EXPECT_EQ(pacer.due(1000), 1);
    EXPECT_EQ(pacer.due(1000 + 2000), Tick_pacer::MAX_TICKS);  // two seconds lost, not 120 ticks
    int64_t now = 3000;
    for (int i = 0; i < 60; ++i) {
        // Gaps of 16, 17 and 17 ms add up to 50 ms for three ticks. One tick each time shows that
        // the time lost in the stall is not made up later.
        now += i % 3 == 0 ? 16 : 17;
        ASSERT_EQ(pacer.due(now), 1) << "back to one a frame, frame " << i;
    }
    // The time passed in is 50 ms before the last one, and the result must be zero, not negative.
    EXPECT_EQ(pacer.due(now - 50), 0) << "a clock that went back steps nothing";
}
