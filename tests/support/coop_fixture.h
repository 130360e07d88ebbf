#pragma once
// Two co-op games in one process: a host and a client joined by a pair of in-memory transports
// that carry every queued message to the other side between frames, and keep a copy of what
// went each way. Each game polls its own scripted input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/random.h"
#include "game/game_multiplayer.h"
#include "net/network_manager.h"
#include "tests/support/test_support.h"

namespace mirelune::test {

// A transport with no thread: "connected" until told otherwise, its queues filled by hand.
class FakeNetwork : public NetworkManager {
  public:
    FakeNetwork() {
        _running = true;
        _ws_open = true;
    }
    ~FakeNetwork() override { _shutdown(); }
    const char* class_name() const override { return "FakeNetwork"; }

    void drop_connection() { _ws_open = false; }
    void restore_connection() { _ws_open = true; }
    // The client's tries to come back, and the host's wait for him, as the test sets it.
    int reconnects = 0;
    bool rejoin_waiting = false;
    bool reconnect() override {
        ++reconnects;
        return true;
    }
    bool awaiting_rejoin() const override { return rejoin_waiting; }
    // A message as if it had come from the peer.
    void inject(Message m) { _recv_queue.push(std::move(m), NODE_WEIGHT); }
    // A text as the receiver takes it off the wire: decoded within the game's bounds and
    // queued with its weight; false when it was not queued.
    bool inject_text(const std::string& text) {
        DecodeStats stats;
        auto m = decode_wire_text(text, &stats);
        return m && _recv_queue.push(std::move(*m), stats.weight + text.size());
    }
    // Everything queued for sending since the last call.
    std::vector<Message> take_sent() { return _send_queue.drain(); }
    void carry_to(FakeNetwork& peer, std::vector<Message>& log) {
        for (Message& m : take_sent()) {
            log.push_back(m);
            if (connected() && peer.connected()) peer.inject(std::move(m));
        }
    }
};

// The lost-partner panel as the canvas shows it now: its dark fill inside the border, whatever
// overlay lies under it, and its title and lines in their colours.
inline void expect_partner_panel_reads(const GameMultiplayer& g, bool one_line = false) {
    const Image shot = Window::instance().canvas().read_pixels();
    const Rect box = g._partner_gone_panel();
    ASSERT_GT(box.w, 300);
    ASSERT_GT(box.h, one_line ? 30 : 60);
    for (int y = box.y + 6; y < box.bottom() - 6; y += 4) {
        EXPECT_TRUE(ColorNear(shot.get_at(box.x + 10, y), Color(12, 12, 12), 24)) << y;
        EXPECT_TRUE(ColorNear(shot.get_at(box.right() - 10, y), Color(12, 12, 12), 24)) << y;
    }
    const auto near = [](Color a, Color b) {
        return std::abs(a.r - b.r) <= 30 && std::abs(a.g - b.g) <= 30 && std::abs(a.b - b.b) <= 30;
    };
    int title = 0, text = 0;
    for (int y = box.y; y < box.bottom(); ++y)
        for (int x = box.x; x < box.right(); ++x) {
            const Color c = shot.get_at(x, y);
            title += near(c, Color(255, 110, 90));
            text += near(c, Color(235, 235, 235));
        }
    EXPECT_GT(title, 60);
    if (!one_line) {
        EXPECT_GT(text, 60);
    }
}

// Pixels of about `c` in the top-right corner where the HUD writes "Online" or "Disconnected".
inline int link_pixels(Color c) {
    Canvas& canvas = Window::instance().canvas();
    int n = 0;
    for (int y = 50; y < 76; y += 2)
        for (int x = 1100; x < 1262; x += 2)
            if (ColorNear(canvas.read_pixel(x, y), c, 40)) ++n;
    return n;
}

inline int count_type(const std::vector<Message>& log, const std::string& type) {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const Message& m) {
        return m.is_object() && m.value("type", "") == type;
    }));
}

inline std::vector<Message> of_type(const std::vector<Message>& log, const std::string& type) {
    std::vector<Message> out;
    for (const Message& m : log)
        if (m.is_object() && m.value("type", "") == type) out.push_back(m);
    return out;
}

class CoopPair : public ::testing::Test {
  protected:
    FakePlatform fake{1};
    ScriptedInputSource host_in, client_in;
    std::shared_ptr<FakeNetwork> host_net = std::make_shared<FakeNetwork>();
    std::shared_ptr<FakeNetwork> client_net = std::make_shared<FakeNetwork>();
    std::unique_ptr<GameMultiplayer> host, client;
    std::vector<Message> to_client, to_host;  // every message each side queued
    TempDir records_dir;

    virtual std::string map_code() const { return "gdt"; }
    void SetUp() override {
        seed_random(7);
        host = std::make_unique<GameMultiplayer>(1280, 720, host_net, true, map_code());
        client = std::make_unique<GameMultiplayer>(1280, 720, client_net, false, map_code());
        // A game that ends counts in the records: in a folder of the test's own.
        host->records_path = client->records_path = records_dir.file("records.json");
        host->start_coop();
        client->start_coop();
    }
    void TearDown() override { set_input_source(&fake.input); }

    void host_frame() {
        set_input_source(&host_in);
        host->frame();
        host_net->carry_to(*client_net, to_client);
    }
    void client_frame() {
        set_input_source(&client_in);
        client->frame();
        client_net->carry_to(*host_net, to_host);
    }
    // Both machines run `frames` frames, the host first in each.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            fake.clock.advance(16);
            host_frame();
            client_frame();
        }
    }
    // Both worlds' time moved on by `ms` with no tick stepped (a long wait, for the rules).
    void pass_ms(int64_t ms) {
        host->world->clock.set_ms(host->world_ms() + ms);
        client->world->clock.set_ms(client->world_ms() + ms);
    }
    // Every host zombie far away and still.
    void park_zombies() {
        int i = 0;
        for (auto& z : host->zombies->zombies) {
            z->position = {9000.0 + 40 * i++, 9000};
            z->speed = 0;
            z->sync_rect();
        }
    }
    void clear_zombies() {
        const auto wave = host->zombies->zombies;
        for (const auto& z : wave) {
            host->zombies->kill_zombie(z.get());
            host->group->remove(z.get());
        }
    }
    std::shared_ptr<Zombie_entity> add_zombie(double x, double y, int64_t hp = 100,
                                              const std::string& type = "german") {
        auto z = std::make_shared<Zombie_entity>(x, y, hp, 0.0, host->zombie_targets(), nullptr,
                                                 host->world->clock, type, nullptr,
                                                 host->info.sprite_scale);
        host->zombies->zombies.push_back(z);
        host->group->add(z);
        return z;
    }
    static void put(Sprite& s, double x, double y) {
        s.position = {x, y};
        s.save_location();
        s.sync_rect();
    }
    // A spot of `g`'s map with no wall, crate, buy zone or extractor spot within 40 pixels.
    static Vec2 open_floor(const Game& g, int from_x = 40, int from_y = 40) {
        // Inside the map: the game puts back a zombie whose feet leave it.
        const int size = static_cast<int>(32 * g.info.sprite_scale);
        const int right = g.map_renderer->map_pixel_width() - size - 40;
        const int bottom = g.map_renderer->map_pixel_height() - size - 40;
        for (int y = from_y; y < bottom; y += 16)
            for (int x = from_x; x < right; x += 16) {
                Rect area(x - 40, y - 40, size + 80, size + 80);
                if (area.collidelist(g.world->walls) != -1 ||
                    area.collidelist(g.world->buy_zone_collid) != -1)
                    continue;
                bool zone = false;
                for (const BuyZone& z : g.world->buy_zone) zone |= area.colliderect(z.rect);
                if (zone) continue;
                if (std::abs(x - g.tool_position.x) < 80 && std::abs(y - g.tool_position.y) < 80)
                    continue;
                return {double(x), double(y)};
            }
        ADD_FAILURE() << "no open floor";
        return {};
    }
};

}  // namespace mirelune::test
