// A hostile peer against both games: each attack a stranger's machine can make through the
// messages of co-op play, fed through the receiver's own decoding and queue, and what bounds
// it. Memory is read from the process's resident size; speed is the benchmark's business
// (bench/bench_hostile_peer.cpp).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "engine/image_cache.h"
#include "engine/log.h"
#include "net/drop_log.h"
#include "support/coop_fixture.h"
#include "ui/map.h"

using namespace mirelune;
MIRELUNE_TEST_ENV();

namespace {

long rss_mib() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// The bound on what one attack may add to the process, far below what each cost unbounded
// (hundreds of megabytes to gigabytes). Sanitizers shadow every allocation several times over.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long ATTACK_MIB = 8 * 64;
#else
constexpr long ATTACK_MIB = 64;
#endif

std::string list_of(const char* key, int n, const std::function<Message(int)>& entry,
                    Message base = {{"type", "state"}}) {
    base[key] = Message::array();
    for (int i = 0; i < n; ++i) base[key].push_back(entry(i));
    return base.dump();
}

class HostilePeer : public test::CoopPair {
  protected:
    // `text` arrives at the client (from the host) and the client runs `frames` frames.
    void to_client(const std::string& text, int frames = 1) {
        client_net->inject_text(text);
        for (int i = 0; i < frames; ++i) {
            fake.clock.advance(16);
            client_frame();
        }
    }
    void to_host(const std::string& text, int frames = 1) {
        host_net->inject_text(text);
        for (int i = 0; i < frames; ++i) {
            fake.clock.advance(16);
            host_frame();
        }
    }
};

TEST_F(HostilePeer, TenThousandDeathsShareTheirFramesAndStayBounded) {
    for (double ss : {1.0, 2.0}) {
        const long before = rss_mib();
        const std::string deaths = list_of("zombie_deaths", 10000, [&](int i) {
            return Message{
                {"x", i % 500}, {"y", 40}, {"type", i % 2 ? "boss" : "german"}, {"ss", ss}};
        });
        to_client(deaths);
        to_client(deaths);
        ASSERT_FALSE(client->_death_anims.empty());
        EXPECT_LE(client->_death_anims.size(), GameMultiplayer::MAX_DEATH_ANIMS);
        // One set of scaled frames per zombie type and size, not one per animation.
        std::set<const void*> sets;
        for (const DeathAnimation& a : client->_death_anims) sets.insert(a.frames.get());
        EXPECT_LE(sets.size(), 2u);
        EXPECT_LT(rss_mib() - before, ATTACK_MIB) << "sprite scale " << ss;
        for (int i = 0; i < 40; ++i) to_client("{}");  // the animations run out
        EXPECT_TRUE(client->_death_anims.empty());
    }
}

TEST_F(HostilePeer, PowerUpsWithNewIdsEveryStateNeitherPileUpNorReadTheDisk) {
    // The power-up images came with the game: no item, the first of its kind included, reads
    // the disk.
    const size_t reads = image_cache::disk_reads();
    to_client(list_of("bonuses", 4, [](int i) {
        return Message{{"id", i + 1}, {"x", 10}, {"y", 10}, {"bkey", std::to_string(i + 1)}};
    }));
    EXPECT_EQ(image_cache::disk_reads(), reads);
    const long before = rss_mib();
    for (int round = 0; round < 20; ++round) {
        to_client(list_of("bonuses", 10000, [&](int i) {
            return Message{{"id", round * 10000 + i + 5},
                           {"x", i % 700},
                           {"y", 20},
                           {"btype", "full_ammo"},
                           {"bkey", std::to_string(1 + i % 4)}};
        }));
        EXPECT_LE(client->_client_bonus_sprites.size(), GameMultiplayer::MAX_SHOWN_BONUSES);
    }
    EXPECT_EQ(image_cache::disk_reads(), reads);
    EXPECT_LT(rss_mib() - before, ATTACK_MIB);
}

TEST_F(HostilePeer, ZombieListsSwingingFromTenThousandToNoneStayWithinAWave) {
    const std::string many = list_of("zombies", 10000, [](int i) {
        return Message{
            {"x", i % 800}, {"y", 50}, {"frame", i}, {"type", i % 3 ? "german" : "boss"}};
    });
    const std::string none = Message{{"type", "state"}, {"zombies", Message::array()}}.dump();
    to_client(many);
    const size_t reads = image_cache::disk_reads();
    const long before = rss_mib();
    for (int i = 0; i < 10; ++i) {
        to_client(many);
        EXPECT_EQ(client->_visual_zombies.size(), MAX_CONTAINER_ITEMS);
        to_client(none);
        EXPECT_TRUE(client->_visual_zombies.empty());
    }
    EXPECT_EQ(client->group->size(), 2u);  // the player and the host's avatar
    EXPECT_EQ(image_cache::disk_reads(), reads);
    EXPECT_LT(rss_mib() - before, ATTACK_MIB);
}

TEST_F(HostilePeer, AFloodOfStatesCostsOneFramesBudgetAndTheNewestWins) {
    for (int i = 1; i <= 300; ++i)
        client_net->inject_text(Message{{"type", "state"}, {"kill_counter", i}}.dump());
    client_frame();
    // Only the newest of the frame's portion is applied; the rest waits for later frames.
    EXPECT_EQ(client->kill_counter, static_cast<int>(FRAME_MESSAGES));
    EXPECT_EQ(client_net->_recv_count(), 300 - FRAME_MESSAGES);
    for (int i = 0; i < 5; ++i) client_frame();
    EXPECT_EQ(client->kill_counter, 300);
    EXPECT_EQ(client_net->_recv_count(), 0u);

    // A replaced "state" still brings its deaths: each death is shown once.
    for (int i = 0; i < 3; ++i)
        client_net->inject_text(
            Message{{"type", "state"}, {"zombie_deaths", {{{"x", 10 * i}, {"y", 5}}}}}.dump());
    client_frame();
    EXPECT_EQ(client->_death_anims.size(), 3u);
}

TEST_F(HostilePeer, HudNumbersAndTextsStayWhatTheGameCanShow) {
    LogCapture log;
    to_client(R"({"type":"state","round":99999999999,"host_health":1e300,"kill_counter":-7})");
    EXPECT_EQ(client->round.round, MAX_ROUND);
    EXPECT_EQ(client->remote_player->health, MAX_HEALTH);
    EXPECT_EQ(client->kill_counter, 0);
    to_client(R"({"type":"state","host_health":-1e300})");
    EXPECT_EQ(client->remote_player->health, MIN_HEALTH);
    // A text that is no JSON, full of terminal escapes, is logged with them replaced.
    EXPECT_FALSE(
        client_net->inject_text("\x1b[31m\x1b]2;title\x07\xc2\x9b"
                                "1m"));
    ASSERT_TRUE(log.contains("JSON invalide ignore"));
    for (const auto& l : log.lines()) {
        EXPECT_EQ(l.find('\x1b'), std::string::npos) << l;
        EXPECT_EQ(l.find('\x07'), std::string::npos) << l;
        EXPECT_EQ(l.find("\xc2\x9b"), std::string::npos) << l;
    }
}

TEST_F(HostilePeer, InputsSwitchingWeaponsReadNoImageAndOneAppliesPerFrame) {
    to_host(R"({"type":"input","weapon_cat":"smg","weapon_id":31})");
    to_host(R"({"type":"input","weapon_cat":"handgun","weapon_id":1})");
    const size_t reads = image_cache::disk_reads();
    const auto input = [](int i) {
        return Message{{"type", "input"},
                       {"x", i},
                       {"weapon_cat", i % 2 ? "smg" : "handgun"},
                       {"weapon_id", i % 2 ? 31 : 1}}
            .dump();
    };
    for (int i = 0; i < 400; ++i) ASSERT_TRUE(host_net->inject_text(input(i)));
    host_frame();
    // The newest of the frame's portion is applied, the rest waits.
    EXPECT_EQ(host->remote_player->position.x, FRAME_MESSAGES - 1);
    EXPECT_EQ(host_net->_recv_count(), 400 - FRAME_MESSAGES);
    for (int i = 400; i < 2000; ++i) {
        if (i % FRAME_MESSAGES == 0) host_frame();
        ASSERT_TRUE(host_net->inject_text(input(i)));
    }
    for (int i = 0; i < 10; ++i) host_frame();
    EXPECT_EQ(host->remote_player->position.x, 1999);
    EXPECT_EQ(host->remote_player->weapon_category, "smg");
    EXPECT_EQ(image_cache::disk_reads(), reads);
}

TEST_F(HostilePeer, ClientBulletsAreBoundedByWhatItsWeaponCanFire) {
    reset_drop_log();
    LogCapture log;
    park_zombies();
    const Message shot{{"type", "bullet"}, {"wx", 100}, {"wy", 100}, {"angle", 0}, {"damage", 35}};
    auto client_bullets = [&] {
        return std::count_if(host->bullets.begin(), host->bullets.end(),
                             [](const Bullet& b) { return b._from_client; });
    };
    // The Glock: a 17-round magazine at once, then one shot a frame at most. As many bullets
    // as a frame takes arrive every frame (more would fill the queue: see the transport tests).
    const auto started = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 120; ++frame) {
        for (size_t i = 0; i < FRAME_MESSAGES; ++i) ASSERT_TRUE(host_net->inject_text(shot.dump()));
        host_frame();
    }
    // 7680 sent; the weapon allows its magazine plus one shot a frame, and bullets live 150
    // frames.
    EXPECT_LE(client_bullets(), 17 + 120);
    EXPECT_GE(client_bullets(), 100);
    // One line per kind of drop and interval of the drop log, not one per bullet: a slow machine
    // (a sanitizer build under load) may take more than one interval for these frames.
    const auto intervals = (std::chrono::steady_clock::now() - started) / DROP_LOG_INTERVAL;
    const auto lines = log.lines();
    const auto drop_lines = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("[NET] balles du client au-dela") == 0;
    });
    EXPECT_GE(drop_lines, 1);
    EXPECT_LE(drop_lines, 1 + intervals);

    // An automatic weapon fires every sixth frame.
    to_host(R"({"type":"input","weapon_cat":"smg","weapon_id":31})", 200);
    const auto before = client_bullets();
    for (int frame = 0; frame < 60; ++frame) {
        for (size_t i = 0; i < FRAME_MESSAGES; ++i) host_net->inject_text(shot.dump());
        host_frame();
    }
    EXPECT_LE(client_bullets() - before, 32 + 10);
}

TEST_F(HostilePeer, TheHostsMapSelectionTakesTheClientsMessagesEveryFrame) {
    Map screen(1280, 720, host_net, true);
    const std::string big =
        Message{{"type", "state"}, {"pad", std::string(900 * 1000, 'x')}}.dump();
    const long before = rss_mib();
    // Two of these make a frame's portion: a peer sending three a frame outruns the screen
    // until the queue's bound refuses it (where the transport cuts it off).
    int refused = 0;
    for (int frame = 0; frame < 60; ++frame) {
        for (int i = 0; i < 3; ++i) refused += !host_net->inject_text(big);
        screen.frame();
        EXPECT_LE(host_net->_recv_weight(), MAX_RECV_WEIGHT);
    }
    EXPECT_GT(refused, 0);
    EXPECT_LT(rss_mib() - before, ATTACK_MIB);
    // Once the peer stops, the screen empties the queue within a few frames.
    for (int i = 0; i < 30; ++i) screen.frame();
    EXPECT_EQ(host_net->_recv_count(), 0u);
}

}  // namespace
