// What the other machine owns moves smoothly on screen: the glide between two messages, and the
// co-op pair where a zombie of the host and each player's avatar are watched frame by frame.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <iostream>
#include <random>

#include "engine/clock.h"
#include "game/interpolation.h"
#include "game/playout.h"
#include "support/coop_fixture.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

TEST(Interp_track, GlidesOneIntervalThenGoesOnAtMostOneMoreAndHolds) {
    Interp_track t;
    t.reset({0, 0}, 1000);
    EXPECT_EQ(t.at(1040), (Vec2{0, 0}));  // nothing to glide from: it stands
    t.push({10, -20}, 1000);
    struct Case {
        int64_t at;
        Vec2 shown;
    };
    for (const Case& c : std::vector<Case>{{1000, {0, 0}},
                                           {1025, {5, -10}},
                                           {1050, {10, -20}},
                                           {1075, {15, -30}},  // late: goes on ...
                                           {1100, {20, -40}},  // ... one interval at most
                                           {1500, {20, -40}},  // then holds
                                           {900, {0, 0}}}) {   // a clock before the message
        EXPECT_DOUBLE_EQ(t.at(c.at).x, c.shown.x) << c.at;
        EXPECT_DOUBLE_EQ(t.at(c.at).y, c.shown.y) << c.at;
    }
    // A message that comes early starts from what is shown: no step back, no leap.
    t.reset({0, 0}, 0);
    t.push({30, 0}, 0);
    t.push({60, 0}, 25);
    EXPECT_DOUBLE_EQ(t.at(25).x, 15);
    EXPECT_DOUBLE_EQ(t.at(75).x, 60);
    // Repeating the same position ends exactly on it.
    for (int64_t now = 100; now <= 400; now += 48) t.push({60, 0}, now);
    EXPECT_EQ(t.at(400), (Vec2{60, 0}));
}

// The display delay follows how late the messages come: one interval plus the margin that covers
// nearly all of them, bounded; and it moves slowly, so the display time never runs backwards.
TEST(Net_timeline, DelayCoversTheLateMessagesWithinItsBound) {
    struct Case {
        const char* link;
        int late_lo, late_hi;  // extra delay of each message, uniform
        int64_t delay_lo, delay_hi;
    };
    for (const Case& c : std::vector<Case>{{"on time", 0, 0, 50, 60},
                                           {"40 +- 20 ms", 20, 60, 80, 110},
                                           {"a second late", 0, 1000, 300, 300}}) {
        Net_timeline tl;
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> late(c.late_lo, c.late_hi);
        int64_t arrival = 0, shown = std::numeric_limits<int64_t>::min();
        for (int64_t sent = 1000; sent < 21000; sent += 50) {
            arrival = std::max(arrival, sent + late(rng));  // in order, as over TCP
            tl.on_message(sent, arrival);
            const int64_t t = tl.display_time(arrival);
            EXPECT_GE(t, shown) << c.link << " " << sent;
            shown = t;
        }
        EXPECT_GE(tl.target_delay_ms(), c.delay_lo) << c.link;
        EXPECT_LE(tl.target_delay_ms(), c.delay_hi) << c.link;
        EXPECT_NEAR(tl.shown_delay_ms(arrival), tl.target_delay_ms(), 2) << c.link;
    }
    // A host without stamps: arrivals stand for them, and the delay is one interval and a bit.
    Net_timeline old_host;
    for (int64_t at = 0; at < 3000; at += 48) old_host.on_message(std::nullopt, at);
    EXPECT_LE(old_host.target_delay_ms(), 60);
    // A hostile stamp far ahead starts the timeline over instead of freezing the picture.
    old_host.on_message(int64_t{900000000}, 3048);
    EXPECT_LE(std::llabs(old_host.display_time(3100) - 900000000), 400);
}

TEST(Playout_track, DrawsBetweenTheStampsAroundTheTimeAndHoldsPastTheNewest) {
    Playout_track t;
    t.reset({0, 0}, 100);
    t.push({10, 0}, 150);
    t.push({20, 10}, 200);
    struct Case {
        int64_t at;
        Vec2 shown;
    };
    for (const Case& c : std::vector<Case>{{50, {0, 0}},     // before the first: stands there
                                           {125, {5, 0}},    // between two stamps
                                           {175, {15, 5}},   //
                                           {225, {25, 15}},  // late: on along the last ...
                                           {250, {30, 20}},  // ... one interval at most
                                           {900, {30, 20}}}) {
        EXPECT_DOUBLE_EQ(t.at(c.at).x, c.shown.x) << c.at;
        EXPECT_DOUBLE_EQ(t.at(c.at).y, c.shown.y) << c.at;
    }
}

class CoopSmoothing : public test::CoopPair {
  protected:
    static constexpr double SPEED = 1.5;  // world pixels per frame, the first rounds' zombie
    void SetUp() override {
        CoopPair::SetUp();
        clear_zombies();
        const Vec2 at = open_floor(*host);
        put(*host->player, at.x, at.y);
        put(*client->player, at.x, at.y);
    }
    std::shared_ptr<VisualZombie> shown_for(const Zombie_entity& z) const {
        for (const auto& v : client->_visual_zombies)
            if (v->net_id == z.net_id) return v;
        return nullptr;
    }
    static double distance(Vec2 a, Vec2 b) { return std::hypot(b.x - a.x, b.y - a.y); }
};

// A zombie walking a straight line on the host, and each player walking on his own machine:
// the other machine shows them moving a little every frame and stopping where they stopped.
TEST_F(CoopSmoothing, StraightWalksShowWithoutJumpsAndEndWhereTheyStopped) {
    const Vec2 start = host->player->position;
    auto z = add_zombie(start.x + 200, start.y + 150);  // speed 0: the test walks it
    // A line of free floor for the walk: feet pushed into a wall would be put back by the host.
    const auto line_is_free = [&](Vec2 from) {
        for (int f = 0; f <= 90; ++f)
            if (!host->world->footing.is_free_at(*z, {from.x + f * SPEED, from.y})) return false;
        return true;
    };
    bool found = false;
    for (int dy = 150; dy > -300 && !found; dy -= 8)
        for (int dx = 200; dx > -300 && !found; dx -= 8)
            if (line_is_free({start.x + dx, start.y + dy})) {
                z->position = {start.x + dx, start.y + dy};
                found = true;
            }
    ASSERT_TRUE(found) << "no free line for the zombie's walk";
    z->sync_rect();
    step(3);
    const auto sprite = shown_for(*z);
    ASSERT_TRUE(sprite);

    struct Watch {
        const char* what;
        std::function<Vec2()> shown;
        double max_step = 0;
        Vec2 last{};
    };
    std::vector<Watch> watches = {
        {"zombie on the client", [&] { return sprite->shown_position(); }},
        {"host avatar on the client", [&] { return client->remote_player->shown_position(); }},
        {"client avatar on the host", [&] { return host->remote_player->shown_position(); }}};
    for (int f = 0; f < 30; ++f) step();  // every glide settles
    for (auto& w : watches) w.last = w.shown();

    for (int f = 0; f < 120; ++f) {
        const bool walking = f < 90;
        if (walking) {
            z->position.x += SPEED;
            z->sync_rect();
            host->player->position.y += SPEED;
            client->player->position.x -= SPEED;
        }
        step();
        for (auto& w : watches) {
            const Vec2 now = w.shown();
            w.max_step = std::max(w.max_step, distance(w.last, now));
            w.last = now;
        }
    }
    for (const auto& w : watches) {
        EXPECT_LE(w.max_step, 1.5 * SPEED) << w.what;
        EXPECT_GT(w.max_step, 0.5 * SPEED) << w.what << " did not move";
        std::cout << "[ STEP     ] " << w.what << ": largest step " << w.max_step << " px/frame, "
                  << w.max_step / SPEED << " x the walking speed\n";
    }
    EXPECT_EQ(sprite->shown_position(), z->position);
    EXPECT_EQ(sprite->rect.x, static_cast<int>(z->position.x));
    EXPECT_EQ(client->remote_player->shown_position(), host->player->position);
    EXPECT_EQ(host->remote_player->shown_position(), client->player->position);
    // On the host the zombies aim at the client's last reported point, not at the picture.
    EXPECT_EQ(host->remote_player->position, client->player->position);
}

// The host walks straight while its "state" messages reach the client late by a random 20 to
// 60 ms each (in order, as over TCP). The client's picture of him moves every frame by about his
// own step: a step more than twice his is a jump, no step at all a hold.
TEST_F(CoopSmoothing, UnderJitterTheHostIsShownWithoutJumpsOrHolds) {
    struct Case {
        const char* link;
        int late_lo, late_hi;
        double dx;  // the host's step each frame
        double max_step;
    };
    std::mt19937 rng(24);
    std::deque<std::pair<int64_t, Message>> in_flight;
    int64_t last_due = 0;
    for (const Case& c : std::vector<Case>{{"no delay", 0, 0, SPEED, 1.5 * SPEED},
                                           {"40 +- 20 ms", 20, 60, -SPEED, 1.5 * SPEED}}) {
        std::uniform_int_distribution<int> late(c.late_lo, c.late_hi);
        constexpr int WARM_UP = 90, MEASURED = 300;
        int jumps = 0, holds = 0;
        double largest = 0;
        Vec2 last = client->remote_player->shown_position();
        for (int f = 0; f < WARM_UP + MEASURED; ++f) {
            fake.clock.advance(16);
            host->player->position.x += c.dx;
            set_input_source(&host_in);
            host->frame();  // the link below carries its messages
            for (Message& m : host_net->take_sent()) {
                last_due = std::max(last_due, now_ms() + late(rng));
                in_flight.emplace_back(last_due, std::move(m));
            }
            while (!in_flight.empty() && in_flight.front().first <= now_ms()) {
                client_net->inject(std::move(in_flight.front().second));
                in_flight.pop_front();
            }
            client_frame();
            const Vec2 now = client->remote_player->shown_position();
            const double moved = distance(last, now);
            last = now;
            if (f < WARM_UP) continue;
            largest = std::max(largest, moved);
            jumps += moved > 2 * SPEED;
            holds += moved < 0.01;
        }
        const double jump_share = 100.0 * jumps / MEASURED, hold_share = 100.0 * holds / MEASURED;
        std::cout << "[ JITTER   ] " << c.link << ": largest step " << largest << " px ("
                  << largest / SPEED << " x), jumps " << jump_share << " %, holds " << hold_share
                  << " %, display delay +" << client->_state_timeline.shown_delay_ms(now_ms())
                  << " ms\n";
        EXPECT_LE(largest, c.max_step) << c.link;
        EXPECT_LE(jump_share, 3.0) << c.link;
        EXPECT_LE(hold_share, 2.0) << c.link;
        EXPECT_LE(client->_state_timeline.shown_delay_ms(now_ms()), Net_timeline::MAX_DELAY_MS);
    }
}

TEST_F(CoopSmoothing, ADeathInTheMiddleOfTheListMovesNoOtherSprite) {
    const Vec2 at = host->player->position;
    auto a = add_zombie(at.x + 200, at.y);
    auto b = add_zombie(at.x + 300, at.y + 100);
    auto c = add_zombie(at.x + 400, at.y + 200);
    step(3);
    const auto sa = shown_for(*a), sb = shown_for(*b), sc = shown_for(*c);
    ASSERT_TRUE(sa && sb && sc);
    // New ids appear where the host put them, and every entry carries its id.
    EXPECT_EQ(sc->shown_position(), c->position);
    const Message last = test::of_type(to_client, "state").back();
    ASSERT_EQ(last["zombies"].size(), 3u);
    EXPECT_EQ(last["zombies"][2]["id"], c->net_id);

    host->del_zombie(b);
    for (int f = 0; f < 6; ++f) {
        step();
        EXPECT_EQ(sa->shown_position(), a->position) << f;
        EXPECT_EQ(sc->shown_position(), c->position) << f;
    }
    ASSERT_EQ(client->_visual_zombies.size(), 2u);
    EXPECT_EQ(client->_visual_zombies[1], sc);  // the same sprite goes on showing c
    EXPECT_FALSE(client->group->has(sb.get()));
    EXPECT_TRUE(client->group->has(sc.get()));
}

// A host that sends no ids, or an id twice: sprites are matched by place in the list and stand
// at their entry at once.
TEST_F(CoopSmoothing, StatesWithoutUsableIdsAreMatchedByPlace) {
    auto entry = [](double x, std::optional<int> id) {
        Message e{{"x", x}, {"y", 50}};
        if (id) e["id"] = *id;
        return e;
    };
    struct Case {
        const char* what;
        std::vector<Message> entries;
        std::vector<double> shown_x;
    };
    const std::vector<Case> cases = {
        {"with ids", {entry(100, 1), entry(200, 2), entry(300, 3)}, {100, 200, 300}},
        {"without ids", {entry(110, {}), entry(310, {})}, {110, 310}},
        {"one entry without", {entry(120, 1), entry(220, {}), entry(320, 3)}, {120, 220, 320}},
        {"an id twice", {entry(130, 7), entry(230, 7)}, {130, 230}},
    };
    for (const Case& c : cases) {
        client_net->inject({{"type", "state"}, {"zombies", c.entries}});
        fake.clock.advance(16);
        client_frame();
        ASSERT_EQ(client->_visual_zombies.size(), c.shown_x.size()) << c.what;
        for (size_t i = 0; i < c.shown_x.size(); ++i) {
            const auto& z = *client->_visual_zombies[i];
            EXPECT_DOUBLE_EQ(z.shown_position().x, c.shown_x[i]) << c.what << " " << i;
            EXPECT_EQ(z.rect.x, static_cast<int>(c.shown_x[i])) << c.what << " " << i;
            EXPECT_TRUE(client->group->has(&z)) << c.what;
        }
    }
}

}  // namespace
