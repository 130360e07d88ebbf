// The two lobby screens, stepped frame by frame with scripted input, against
// real transports on loopback (127.0.0.1 only) with short timings.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/screen_flow.h"
#include "engine/errors.h"
#include "engine/paths.h"
#include "net/codec_xor.h"
#include "net/messages.h"
#include "net/network_client.h"
#include "net/network_host.h"
#include "tests/support/test_support.h"
#include "ui/host_lobby.h"
#include "ui/join_lobby.h"
#include "ui/map.h"

using namespace mirelune;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

MIRELUNE_TEST_ENV();

namespace {

using test::wait_until;

const std::string DOTS3 = "\xE2\x80\xA6";  // the ellipsis of the texts

NetTimings fast_timings() {
    NetTimings t;
    t.ping_interval = 2000ms;
    t.ping_timeout = 2000ms;
    t.open_timeout = 1000ms;
    return t;
}

std::string loopback_code(int port) {
    return CodecXOR::encode("127.0.0.1", port);
}

// Runs frames (real time passes for the transports) until `pred` holds.
bool frames_until(Screen& s, const std::function<bool()>& pred,
                  std::chrono::milliseconds limit = 4000ms) {
    return wait_until(
        [&] {
            if (s.running) s.frame();
            return pred();
        },
        limit);
}

void frames(Screen& s, int n) {
    for (int i = 0; i < n; ++i) s.frame();
}

// A host that is already accepting connections on loopback.
std::shared_ptr<NetworkHost> listening_host() {
    auto host = std::make_shared<NetworkHost>(fast_timings());
    host->start();
    EXPECT_TRUE(wait_until([&] { return host->listening(); }));
    return host;
}

class Lobbies : public ::testing::Test {
  protected:
    void SetUp() override {
        test::setup();
        set_screen_pause_hook([this](int ms) { pauses.push_back(ms); });
    }
    void TearDown() override { set_screen_pause_hook(nullptr); }

    // A host lobby whose transport listens already.
    std::unique_ptr<HostLobby> host_lobby() {
        auto lobby =
            std::make_unique<HostLobby>(1280, 720, std::make_shared<NetworkHost>(fast_timings()));
        EXPECT_TRUE(wait_until([&] { return lobby->host().listening(); }));
        return lobby;
    }
    std::unique_ptr<JoinLobby> join_lobby() {
        return std::make_unique<JoinLobby>(1280, 720,
                                           std::make_shared<NetworkClient>(fast_timings()));
    }
    // Types `code` and presses Return, then runs frames until connected.
    void connect(JoinLobby& lobby, const std::string& code) {
        fake.input.type_text(code);
        fake.input.press(SDLK_RETURN);
        ASSERT_TRUE(frames_until(lobby, [&] { return lobby._connected; })) << lobby._status_msg;
    }
    void click(Screen& s, int x, int y) {
        fake.input.click(x, y);
        s.frame();
    }
    void click(Screen& s, const Rect& r) { click(s, r.centerx(), r.centery()); }

    static Color pixel(int x, int y) { return Window::instance().canvas().read_pixel(x, y); }

    test::OwnGameDir own;
    const test::TempDir& dir = own.dir;
    test::FakePlatform fake;
    std::vector<int> pauses;
};

// ---- host lobby ---------------------------------------------------------------------

TEST_F(Lobbies, HostLobbyShowsTheCodeAndWaitsWithStartDisabled) {
    auto lobby = host_lobby();
    EXPECT_EQ(Window::instance().caption(), "Mirelune \xE2\x80\x93 Salon Host");
    EXPECT_EQ(lobby->next_screen, 4);
    EXPECT_TRUE(lobby->is_host.value_or(false));
    EXPECT_EQ(lobby->network.get(), &lobby->host());
    EXPECT_EQ(lobby->_code, lobby->host().code());
    ASSERT_EQ(lobby->_code.size(), 11u);
    EXPECT_EQ(lobby->_code[5], '-');
    EXPECT_EQ(lobby->start_rect, Rect(500, 590, 280, 60));
    EXPECT_EQ(lobby->back_rect, Rect(550, 655, 180, 50));

    // The dots change every 30 frames: 1, 2, 3, then 1 again.
    std::vector<int> dots;
    for (int i = 0; i < 120; ++i) {
        lobby->frame();
        if (i % 30 == 0) dots.push_back(lobby->_anim_dot);
    }
    EXPECT_EQ(dots, (std::vector<int>{0, 1, 2, 0}));
    test::save_screen("host_lobby_waiting");

    EXPECT_TRUE(test::ColorNear(pixel(5, 5), C_BG));
    EXPECT_TRUE(test::ColorNear(pixel(520, 620), lobby::BUTTON_DISABLED));  // START, disabled
    EXPECT_TRUE(test::ColorNear(pixel(384, 404), lobby::DOT_GREY));         // second row's dot
    EXPECT_TRUE(test::ColorNear(pixel(384, 332), C_ONLINE));                // first row's dot

    click(*lobby, lobby->start_rect);
    EXPECT_TRUE(lobby->running);
    EXPECT_EQ(lobby->next_screen, 4);
}

TEST_F(Lobbies, HostLobbyIsReadyOnConnectionThenTakesTheGreetingsName) {
    auto lobby = host_lobby();
    NetworkClient peer(fast_timings());
    peer.connect(loopback_code(lobby->host().port()));
    ASSERT_TRUE(frames_until(*lobby, [&] { return lobby->_client_ready; }));
    // Ready before any greeting, under the default name.
    EXPECT_EQ(lobby->_client_name, "Joueur 2");
    lobby->frame();
    EXPECT_TRUE(test::ColorNear(pixel(384, 404), C_ONLINE));
    EXPECT_TRUE(test::ColorNear(pixel(520, 620), C_ACCENT));

    // Other messages are dropped; a greeting without a name keeps the default;
    // a named one renames the row.
    ASSERT_TRUE(wait_until([&] { return peer.connected(); }));
    peer.send(Message{{"type", "input"}, {"name", "Intrus"}});
    peer.send(Message{{"type", "hello"}});
    ASSERT_TRUE(frames_until(*lobby, [&] { return lobby->host().connected(); }));
    frames(*lobby, 20);
    std::this_thread::sleep_for(50ms);
    lobby->frame();
    EXPECT_EQ(lobby->_client_name, "Joueur 2");
    peer.send(HelloMsg{"Camille"}.to_json());
    ASSERT_TRUE(frames_until(*lobby, [&] { return lobby->_client_name == "Camille"; }));
    test::save_screen("host_lobby_ready");

    // A name of any length stays inside its row, clear of the tag.
    peer.send(HelloMsg{std::string(200000, 'W')}.to_json());
    ASSERT_TRUE(frames_until(*lobby, [&] { return lobby->_client_name.size() == 200000; }));
    lobby->frame();
    EXPECT_TRUE(test::ColorNear(pixel(860, 390), lobby::ROW_FILL));  // between name and tag
    EXPECT_TRUE(test::ColorNear(pixel(930, 404), C_BG));             // right of the row

    click(*lobby, lobby->start_rect);
    EXPECT_FALSE(lobby->running);
    EXPECT_EQ(lobby->next_screen, 7);
    EXPECT_TRUE(lobby->host().connected());  // the map screen needs it
}

// A long click that opened a lobby is still held when it comes up: no control acts on it.
TEST_F(Lobbies, AButtonHeldFromTheScreenBeforeDoesNothingOnTheLobbies) {
    auto host = host_lobby();
    NetworkClient peer(fast_timings());
    peer.connect(loopback_code(host->host().port()));
    ASSERT_TRUE(frames_until(*host, [&] { return host->_client_ready; }));
    fake.input.hold_button(SDL_BUTTON_LEFT);
    for (const Rect& r : {host->start_rect, host->back_rect}) {
        fake.input.move_mouse(r.centerx(), r.centery());
        frames(*host, 3);
    }
    EXPECT_TRUE(host->running);
    EXPECT_EQ(host->next_screen, 4);

    auto join = join_lobby();
    join->_input_active = false;
    for (const Rect& r : {join->field_rect, join->back_rect}) {
        fake.input.move_mouse(r.centerx(), r.centery());
        frames(*join, 3);
    }
    EXPECT_TRUE(join->running);
    EXPECT_FALSE(join->_input_active);
    fake.input.release_button(SDL_BUTTON_LEFT);
    click(*join, join->field_rect);  // a press made here does
    EXPECT_TRUE(join->_input_active);
}

TEST_F(Lobbies, HostLobbyLeavingStopsTheTransport) {
    struct Case {
        const char* what;
        std::function<void(ScriptedInputSource&, HostLobby&)> act;
        int code;
    };
    const std::vector<Case> cases = {
        {"Escape", [](ScriptedInputSource& in, HostLobby&) { in.press(SDLK_ESCAPE); }, 0},
        {"Retour",
         [](ScriptedInputSource& in, HostLobby& l) {
             in.click(l.back_rect.centerx(), l.back_rect.centery());
         },
         0},
        {"window closed", [](ScriptedInputSource& in, HostLobby&) { in.quit(); }, -1},
        // Closing the window wins over START pressed in the same frame.
        {"START then closed",
         [](ScriptedInputSource& in, HostLobby& l) {
             in.click(l.start_rect.centerx(), l.start_rect.centery());
             in.quit();
         },
         -1},
    };
    for (const Case& c : cases) {
        auto lobby = host_lobby();
        NetworkClient peer(fast_timings());
        peer.connect(loopback_code(lobby->host().port()));
        ASSERT_TRUE(frames_until(*lobby, [&] { return lobby->host().connected(); })) << c.what;
        c.act(fake.input, *lobby);
        lobby->frame();
        EXPECT_FALSE(lobby->running) << c.what;
        EXPECT_EQ(lobby->next_screen, c.code) << c.what;
        EXPECT_FALSE(lobby->host().connected()) << c.what;
        EXPECT_TRUE(wait_until([&] { return !peer.connected(); })) << c.what;
    }
}

// ---- join lobby: the code field -----------------------------------------------------

TEST_F(Lobbies, JoinLobbyStartsFocusedAndTypesLettersAndNumbersOfAnyScript) {
    auto lobby = join_lobby();
    EXPECT_EQ(Window::instance().caption(), "Mirelune \xE2\x80\x93 Rejoindre une partie");
    EXPECT_EQ(lobby->next_screen, 5);
    EXPECT_FALSE(lobby->is_host.value_or(true));
    EXPECT_TRUE(fake.input.text_input_on);
    EXPECT_TRUE(lobby->_input_active);
    EXPECT_EQ(lobby->_status_msg, "Entrez le code fourni par le host");
    EXPECT_EQ(lobby->field_rect, Rect(360, 260, 560, 60));
    EXPECT_EQ(lobby->connect_rect, Rect(520, 328, 240, 55));

    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abc12", "abc12"},
        {"AbC", "AbC"},
        {"-_ ", "-_ "},
        {"\xC3\xA9\xD0\x96\xE4\xB8\xAD", "\xC3\xA9\xD0\x96\xE4\xB8\xAD"},  // é Ж 中
        {"\xD9\xA3\xC2\xB2\xE2\x85\xAB", "\xD9\xA3\xC2\xB2\xE2\x85\xAB"},  // ٣ ² Ⅻ
        {"a!b.c/d", "abcd"},
        {"\t\xE2\x82\xAC\xF0\x9F\x98\x80@", ""},  // tab, €, an emoji, @
        {"\xCC\x81", ""},                         // a lone combining accent
        {"x\xFFy", "xy"},                         // a broken byte
    };
    for (const auto& [typed, kept] : cases) {
        lobby->_input_text.clear();
        fake.input.type_text(typed);
        lobby->frame();
        EXPECT_EQ(lobby->_input_text, kept) << typed;
    }

    // Backspace takes one character, whatever its length in bytes; nothing on empty.
    lobby->_input_text = "a\xC3\xA9";
    fake.input.press(SDLK_BACKSPACE);
    lobby->frame();
    EXPECT_EQ(lobby->_input_text, "a");
    fake.input.press(SDLK_BACKSPACE);
    fake.input.press(SDLK_BACKSPACE);
    lobby->frame();
    EXPECT_EQ(lobby->_input_text, "");
    EXPECT_TRUE(lobby->running);
}

TEST_F(Lobbies, JoinLobbyPastesTheClipboardWithControlV) {
    auto lobby = join_lobby();
    fake.input.clipboard = std::string("ab\xFF\xC3\xA9!\n\0\0", 9);
    fake.input.press(SDLK_v);  // no Control: not a paste
    lobby->frame();
    EXPECT_EQ(lobby->_input_text, "");

    lobby->_input_text = "x";
    fake.input.press(SDLK_v, KMOD_LCTRL);
    lobby->frame();
    // Appended whole and unfiltered, the broken byte and the trailing NULs gone.
    EXPECT_EQ(lobby->_input_text, "xab\xC3\xA9!\n");

    fake.input.clipboard.clear();  // an empty or unreadable clipboard changes nothing
    fake.input.press(SDLK_v, KMOD_RCTRL);
    lobby->frame();
    EXPECT_EQ(lobby->_input_text, "xab\xC3\xA9!\n");

    // No length limit; a text wider than the field shows its middle, clipped to the field.
    lobby->_input_text.clear();
    fake.input.clipboard = std::string(150000, 'm') + "\xE4\xB8\xAD" + std::string(150000, 'm');
    fake.input.press(SDLK_v, KMOD_LCTRL);
    lobby->frame();
    lobby->frame();
    EXPECT_EQ(lobby->_input_text.size(), 300003u);
    const Rect& f = lobby->field_rect;
    int lit = 0;
    for (int x = f.x + 6; x < f.right() - 6; ++x) lit += pixel(x, f.centery()).r > 200;
    EXPECT_GT(lit, 50);
    EXPECT_TRUE(test::ColorNear(pixel(f.x + 4, f.centery()), C_BOX_BG));
    EXPECT_TRUE(test::ColorNear(pixel(f.x - 3, f.centery()), C_BG));
}

TEST_F(Lobbies, JoinLobbyFocusFollowsTheLastPress) {
    auto lobby = join_lobby();
    const Rect& f = lobby->field_rect;
    lobby->frame();
    EXPECT_TRUE(test::ColorNear(pixel(f.x + 100, f.y), C_ACCENT));

    // CONNECTER with blank text starts nothing but takes the focus away.
    fake.input.type_text("  ");
    lobby->frame();
    click(*lobby, lobby->connect_rect);
    EXPECT_FALSE(lobby->_input_active);
    EXPECT_FALSE(lobby->_connecting);
    lobby->frame();  // a frame draws before it reads the events
    EXPECT_TRUE(test::ColorNear(pixel(f.x + 100, f.y), C_BOX_BORDER));

    fake.input.type_text("abc");
    fake.input.press(SDLK_BACKSPACE);
    fake.input.press(SDLK_RETURN);
    lobby->frame();
    EXPECT_EQ(lobby->_input_text, "  ");
    EXPECT_FALSE(lobby->_connecting);

    click(*lobby, f.x + 5, f.y + 5);
    EXPECT_TRUE(lobby->_input_active);
    fake.input.type_text("k");
    lobby->frame();
    EXPECT_EQ(lobby->_input_text, "  k");

    click(*lobby, 50, 50);  // anywhere else
    EXPECT_FALSE(lobby->_input_active);
    fake.input.press(SDLK_ESCAPE);  // leaves without the focus too
    lobby->frame();
    EXPECT_FALSE(lobby->running);
    EXPECT_EQ(lobby->next_screen, 0);
}

TEST_F(Lobbies, JoinLobbyCursorBlinksInHalfSecondPhases) {
    auto lobby = join_lobby();
    std::vector<bool> phases;
    for (int i = 0; i < 90; ++i) {
        lobby->frame();
        if (i % 30 == 0) phases.push_back(lobby->_cursor_visible);
    }
    EXPECT_EQ(phases, (std::vector<bool>{true, false, true}));
}

// ---- join lobby: attempts and status ----------------------------------------------------

TEST_F(Lobbies, JoinLobbyShowsTheTransportsFailureTexts) {
    struct Case {
        std::string typed;
        std::string status;
    };
    const int nobody = _free_port();  // nothing listens there
    const std::vector<Case> cases = {
        {"- -", "Code vide."},
        {"ab_cd", "Code invalide : '_'"},
        {"ab\xC3\xA9", "Code invalide : '\xC3\xA9'"},
        {loopback_code(nobody), "Connexion refusee - verifiez le code."},
    };
    for (const Case& c : cases) {
        auto lobby = join_lobby();
        fake.input.type_text(c.typed);
        fake.input.press(SDLK_KP_ENTER);
        lobby->frame();
        EXPECT_EQ(lobby->_status_msg, "Connexion en cours" + DOTS3) << c.typed;
        EXPECT_TRUE(lobby->_connecting);
        EXPECT_TRUE(frames_until(*lobby, [&] { return !lobby->_connecting; })) << c.typed;
        EXPECT_EQ(lobby->_status_msg, c.status);
        EXPECT_EQ(lobby->_status_color, lobby::ERROR_RED) << c.typed;
        // The text stays for a correction, and CONNECTER is enabled again.
        EXPECT_EQ(lobby->_input_text, c.typed);
        EXPECT_TRUE(lobby->can_connect()) << c.typed;
    }
}

TEST_F(Lobbies, JoinLobbyRetriesOnTheSameTransportAndGreetsOnce) {
    auto lobby = join_lobby();
    NetworkClient* transport = &lobby->client();
    fake.input.type_text("- -");
    fake.input.press(SDLK_RETURN);
    ASSERT_TRUE(frames_until(*lobby, [&] { return lobby->_status_msg == "Code vide."; }));

    // A pasted code with a line break and spaces around it connects.
    auto host = listening_host();
    lobby->_input_text.clear();
    fake.input.clipboard = "  " + loopback_code(host->port()) + "\r\n";
    fake.input.press(SDLK_v, KMOD_LCTRL);
    lobby->frame();
    click(*lobby, lobby->connect_rect);
    EXPECT_TRUE(lobby->_connecting);
    EXPECT_FALSE(lobby->can_connect());  // no second attempt while one is under way
    ASSERT_TRUE(frames_until(*lobby, [&] { return lobby->_connected; }));
    EXPECT_EQ(&lobby->client(), transport);
    EXPECT_EQ(lobby->_status_msg, "Connect\xC3\xA9 au salon !");
    EXPECT_EQ(lobby->_status_color, C_ONLINE);

    frames(*lobby, 30);
    std::vector<Message> got;
    wait_until([&] {
        for (auto& m : host->get_messages()) got.push_back(m);
        return !got.empty();
    });
    std::this_thread::sleep_for(100ms);
    frames(*lobby, 10);
    for (auto& m : host->get_messages()) got.push_back(m);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Message{{"type", "hello"}, {"name", "Joueur 2"}}));

    // Connected: the field no longer takes keys, CONNECTER is disabled.
    const std::string before = lobby->_input_text;
    click(*lobby, lobby->field_rect);
    fake.input.type_text("zz");
    fake.input.press(SDLK_BACKSPACE);
    fake.input.press(SDLK_RETURN);
    lobby->frame();
    EXPECT_EQ(lobby->_input_text, before);
    EXPECT_FALSE(lobby->can_connect());
    test::save_screen("join_lobby_connected");
    EXPECT_TRUE(test::ColorNear(pixel(384, 502), C_ONLINE));  // the host row's dot
    EXPECT_TRUE(test::ColorNear(pixel(522, 346), lobby::BUTTON_DISABLED));
}

TEST_F(Lobbies, JoinLobbyLeavesOnTheHostsStartWithTheMapOrItsFallback) {
    const std::string token(32, '5');
    const std::vector<std::tuple<Message, std::string, std::string>> cases = {
        {Message{{"type", "start"}, {"map", "dotb"}}, "dotb", ""},
        {Message{{"type", "start"}, {"map", "../../etc"}}, "gdt", ""},
        {Message{{"type", "start"}}, "gdt", ""},
        // The rejoin token is kept on the transport for the game; a malformed one is none.
        {Message{{"type", "start"}, {"map", "jnt"}, {"token", token}}, "jnt", token},
        {Message{{"type", "start"}, {"token", "../../etc"}}, "gdt", ""},
    };
    for (const auto& [start, map, kept] : cases) {
        auto host = listening_host();  // a host serves one session: one per case
        auto lobby = join_lobby();
        connect(*lobby, loopback_code(host->port()));
        ASSERT_TRUE(wait_until([&] { return host->connected(); }));
        host->send(Message{{"type", "state"}, {"round", 3}});
        host->send(start);
        ASSERT_TRUE(frames_until(*lobby, [&] { return !lobby->running; })) << map;
        EXPECT_EQ(lobby->next_screen, 6);
        EXPECT_EQ(lobby->selected_map, map);
        EXPECT_TRUE(lobby->client().connected());  // the co-op game takes it over
        EXPECT_EQ(lobby->client().rejoin_token(), kept) << map;
        lobby.reset();  // the connection closes with the screen
        ASSERT_TRUE(wait_until([&] { return !host->connected(); }));
    }
}

// A host who leaves does not leave the joiner waiting for a start that cannot come.
TEST_F(Lobbies, JoinLobbySaysWhenTheHostLeavesAndCanJoinAgain) {
    auto host = listening_host();
    auto lobby = join_lobby();
    const std::string code = loopback_code(host->port());
    connect(*lobby, code);
    ASSERT_TRUE(wait_until([&] { return host->connected(); }));
    host->stop();
    ASSERT_TRUE(frames_until(*lobby, [&] { return !lobby->_connected; }));
    EXPECT_TRUE(lobby->running);
    EXPECT_EQ(lobby->_status_msg, "Le host a quitt\xC3\xA9 le salon.");
    EXPECT_EQ(lobby->_status_color, lobby::ERROR_RED);
    EXPECT_EQ(lobby->_input_text, code);  // kept for a new attempt
    EXPECT_TRUE(lobby->can_connect());
    lobby->frame();
    test::save_screen("join_lobby_host_left");
    // The table is gone: the status line's red, and the background where the host row was.
    EXPECT_TRUE(test::ColorNear(pixel(384, 502), C_BG));

    // The host's lobby takes a joiner again: the same code connects, and greets once more.
    host->get_messages();
    fake.input.press(SDLK_RETURN);
    ASSERT_TRUE(frames_until(*lobby, [&] { return lobby->_connected; })) << lobby->_status_msg;
    std::vector<Message> got;
    ASSERT_TRUE(wait_until([&] {
        lobby->frame();
        for (auto& m : host->get_messages()) got.push_back(m);
        return !got.empty();
    }));
    EXPECT_EQ(got[0], (Message{{"type", "hello"}, {"name", "Joueur 2"}}));

    click(*lobby, lobby->back_rect);
    EXPECT_FALSE(lobby->running);
    EXPECT_EQ(lobby->next_screen, 0);

    auto closing = join_lobby();
    fake.input.quit();
    closing->frame();
    EXPECT_EQ(closing->next_screen, -1);
    EXPECT_FALSE(closing->running);
}

// ---- both: the whole way into the co-op game ----------------------------------------------

TEST_F(Lobbies, HostStartAndMapChoiceStartTheJoiningLobby) {
    auto host_screen = host_lobby();
    auto join = join_lobby();
    connect(*join, loopback_code(host_screen->host().port()));
    ASSERT_TRUE(frames_until(*host_screen, [&] {
        return host_screen->_client_name == "Joueur 2" && host_screen->_client_ready;
    }));
    click(*host_screen, host_screen->start_rect);
    ASSERT_EQ(host_screen->next_screen, 7);

    Map maps(1280, 720, host_screen->network, true);
    click(maps, 640, 420);  // "Varir Ur Idu Rizav"
    EXPECT_EQ(maps.next_screen, 6);
    EXPECT_EQ(pauses, (std::vector<int>{200, 100}));

    ASSERT_TRUE(frames_until(*join, [&] { return !join->running; }));
    EXPECT_EQ(join->next_screen, 6);
    EXPECT_EQ(join->selected_map, "dotb");
}

// ---- layout: nothing touches --------------------------------------------------------------

// The bands of rows with anything drawn on them, top to bottom: rows that differ from the
// background somewhere between bands of rows that are background across the whole width.
std::vector<std::pair<int, int>> ink_bands(const Image& shot) {
    std::vector<std::pair<int, int>> bands;
    int start = -1;
    for (int y = 0; y <= shot.height(); ++y) {
        bool ink = false;
        for (int x = 0; y < shot.height() && x < shot.width() && !ink; ++x)
            ink = !test::ColorNear(shot.get_at(x, y), C_BG, 3);
        if (ink && start < 0) start = y;
        if (!ink && start >= 0) {
            bands.emplace_back(start, y);  // [first row, row after the last]
            start = -1;
        }
    }
    return bands;
}

// One thing a lobby draws, and how many clear rows it needs above it: texts keep TEXT_GAP from
// whatever is next to them; the table's header, line and rows, and the two buttons, are one
// group each, whose parts need only not touch.
struct Element {
    std::string name;
    int gap_before = TEXT_GAP;
    static constexpr int TEXT_GAP = 8;
};

// Each element is a band of its own, clear of the one above by its gap.
void expect_apart(const std::string& what, const std::vector<Element>& elements) {
    const auto bands = ink_bands(Window::instance().canvas().read_pixels());
    std::string seen;
    for (auto [a, b] : bands) seen += " [" + std::to_string(a) + "," + std::to_string(b) + ")";
    ASSERT_EQ(bands.size(), elements.size()) << what << ": two elements touch; bands" << seen;
    for (size_t i = 1; i < bands.size(); ++i)
        EXPECT_GE(bands[i].first - bands[i - 1].second, elements[i].gap_before)
            << what << ": " << elements[i - 1].name << " and " << elements[i].name << ";" << seen;
}

TEST_F(Lobbies, NoTextTouchesAnotherOnEitherLobby) {
    fake.input.move_mouse(0, 0);
    const std::vector<Element> table = {{"JOUEURS"}, {"separator", 1}, {"row 1", 1}, {"row 2", 1}};
    const auto join = [](std::vector<Element> a, const std::vector<Element>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Element> host_top =
        join({{"SALON"}, {"CODE DE CONNEXION"}, {"code box"}, {"Communiquez ce code"}}, table);
    const std::vector<Element> buttons = {{"START"}, {"Retour", 1}};

    auto host = host_lobby();
    host->frame();
    test::save_screen("host_lobby_layout_waiting");
    expect_apart("host lobby, waiting",
                 join(join(host_top, {{"En attente du joueur 2"}}), buttons));
    NetworkClient peer(fast_timings());
    peer.connect(loopback_code(host->host().port()));
    ASSERT_TRUE(frames_until(*host, [&] { return host->_client_ready; }));
    host->frame();
    test::save_screen("host_lobby_layout_ready");
    expect_apart("host lobby, ready", join(host_top, buttons));

    auto joining = join_lobby();
    fake.input.type_text("abcde-12345");
    joining->frame();
    test::save_screen("join_lobby_layout_typing");
    const std::vector<Element> join_top = {
        {"REJOINDRE"}, {"CODE DE CONNEXION"}, {"code field"}, {"CONNECTER"}, {"status"}};
    expect_apart("join lobby, typing", join(join_top, {{"Retour"}}));
    joining->_input_text.clear();
    auto listening = listening_host();
    connect(*joining, loopback_code(listening->port()));
    joining->frame();
    test::save_screen("join_lobby_layout_connected");
    expect_apart("join lobby, connected",
                 join(join(join_top, table), {{"En attente du lancement"}, {"Retour"}}));
}

// ---- the code's face ------------------------------------------------------------------------

// The code is read aloud or copied by eye: its face must tell 0 from o and 1 from l.
TEST_F(Lobbies, TheCodeIsShownInAFaceThatTellsItsCharactersApart) {
    const Font mono = Font::load(game_path(lobby::CODE_FONT), 32);
    // Monospaced, and its zero carries a dot where the letter o is hollow.
    EXPECT_EQ(mono.text_size("1").first, mono.text_size("m").first);
    const auto centre_ink = [&](const char* s) {
        const Image img = mono.render(s, C_TEXT);
        return img.get_at(img.width() / 2, img.height() / 2 + (s[0] == '0' ? 0 : 4)).a > 128;
    };
    EXPECT_TRUE(centre_ink("0"));
    EXPECT_FALSE(centre_ink("o"));

    // The host's box and the join field draw the code in that face.
    const auto drawn_in = [&](const Font& f, const std::string& text, const Rect& r) {
        const Image img = f.render(text, C_TEXT);
        const int x0 = r.centerx() - img.width() / 2, y0 = r.centery() - img.height() / 2;
        int differ = 0, ink = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const bool want = img.get_at(x, y).a > 128;
                ink += want;
                differ += want != (pixel(x0 + x, y0 + y).r > 128);
            }
        return ink > 0 && differ * 10 < ink;  // the edges may round either way
    };
    auto host = host_lobby();
    host->frame();
    EXPECT_TRUE(drawn_in(mono, host->_code, Rect(640 - 300, 360 - 192, 600, 70))) << host->_code;
    EXPECT_FALSE(drawn_in(Font::default_font(32), host->_code, Rect(340, 168, 600, 70)));
    host.reset();

    auto join = join_lobby();
    join->_input_active = false;  // no cursor after the text
    join->_input_text = "l01o-1lo0";
    join->frame();
    EXPECT_TRUE(
        drawn_in(Font::load(game_path(lobby::CODE_FONT), 30), join->_input_text, join->field_rect));
}

// The face is shipped with the game like the default font: without it a lobby ends the game with
// the error line that names the file.
TEST_F(Lobbies, AMissingCodeFaceEndsTheGameNamingTheFile) {
    test::TempDir bare;
    fs::create_directories(bare.file("assets/font"));
    for (const char* f : {"rubik.ttf", "default.ttf"})
        fs::copy_file(test::game_dir() + "/assets/font/" + f,
                      bare.file(std::string("assets/font/") + f), fs::copy_options::none);
    set_game_dir(bare.path());
    for (int screen = 0; screen < 2; ++screen) {
        try {
            if (screen == 0)
                JoinLobby(1280, 720, std::make_shared<NetworkClient>(fast_timings()));
            else
                HostLobby(1280, 720, std::make_shared<NetworkHost>(fast_timings()));
            ADD_FAILURE() << "no error on screen " << screen;
        } catch (const AssetError& e) {
            EXPECT_NE(std::string(e.what()).find("mono.ttf"), std::string::npos) << e.what();
        }
    }
    set_game_dir(own.dir.path());
}

// A joiner leaves before START: the slot waits again, the code stays, and the next joiner with
// the same code is the one START plays with.
TEST_F(Lobbies, AJoinerWhoLeavesFreesTheSlotAndTheNextOneStartsWithTheSameCode) {
    auto host_screen = host_lobby();
    const std::string code = loopback_code(host_screen->host().port());
    const std::string shown_code = host_screen->_code;
    {
        auto first = join_lobby();
        connect(*first, code);
        ASSERT_TRUE(frames_until(*host_screen, [&] { return host_screen->_client_ready; }));
        click(*first, first->back_rect);
        ASSERT_FALSE(first->running);
    }
    ASSERT_TRUE(frames_until(*host_screen, [&] { return !host_screen->_client_ready; }));
    host_screen->frame();
    test::save_screen("host_lobby_joiner_left");
    EXPECT_EQ(host_screen->_client_name, "Joueur 2");
    EXPECT_TRUE(test::ColorNear(pixel(384, 404), lobby::DOT_GREY));
    EXPECT_TRUE(test::ColorNear(pixel(520, 620), lobby::BUTTON_DISABLED));  // START unlit
    click(*host_screen, host_screen->start_rect);
    EXPECT_TRUE(host_screen->running);
    EXPECT_EQ(host_screen->_code, shown_code);

    auto second = join_lobby();
    connect(*second, code);
    ASSERT_TRUE(frames_until(*host_screen, [&] { return host_screen->_client_ready; }));
    host_screen->frame();
    EXPECT_TRUE(test::ColorNear(pixel(384, 404), C_ONLINE));
    EXPECT_TRUE(test::ColorNear(pixel(520, 620), C_ACCENT));
    click(*host_screen, host_screen->start_rect);
    ASSERT_EQ(host_screen->next_screen, 7);

    Map maps(1280, 720, host_screen->network, true);
    maps.frame();
    click(maps, 640, 520);  // "Ravozu Zi Ruzid"
    EXPECT_EQ(maps.next_screen, 6);
    ASSERT_TRUE(frames_until(*second, [&] { return !second->running; }));
    EXPECT_EQ(second->next_screen, 6);
    EXPECT_EQ(second->selected_map, "jnt");
}

// The joiner leaves while the host chooses a map: the host is back in his lobby with the same
// code, is told why, and the next joiner can start with him.
TEST_F(Lobbies, AJoinerWhoLeavesDuringTheMapChoiceSendsTheHostBackToHisLobby) {
    auto host_screen = host_lobby();
    const std::string code = loopback_code(host_screen->host().port());
    auto first = join_lobby();
    connect(*first, code);
    ASSERT_TRUE(frames_until(*host_screen, [&] { return host_screen->_client_ready; }));
    click(*host_screen, host_screen->start_rect);
    ASSERT_EQ(host_screen->next_screen, 7);
    auto factory = make_game_screen_factory();
    std::unique_ptr<Screen> maps = build_next_screen(*host_screen, Size{1280, 720}, *factory);
    maps->frame();
    ASSERT_TRUE(maps->running);

    click(*first, first->back_rect);
    ASSERT_TRUE(frames_until(*maps, [&] { return !maps->running; }));
    EXPECT_EQ(maps->next_screen, 4);
    EXPECT_EQ(maps->notice, "Le joueur 2 a quitt\xC3\xA9 le salon.");
    EXPECT_TRUE(pauses.empty()) << "no map was chosen";

    std::unique_ptr<Screen> again = build_next_screen(*maps, Size{1280, 720}, *factory);
    auto* lobby = dynamic_cast<HostLobby*>(again.get());
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->network, host_screen->network);
    EXPECT_EQ(lobby->_code, host_screen->_code);
    lobby->frame();
    test::save_screen("host_lobby_back_from_maps");
    // The reason in red where the waiting line goes, then the waiting line once its time is up.
    const auto red_in_status_line = [&] {
        int n = 0;
        for (int y = 464; y < 492; ++y)
            for (int x = 400; x < 880; ++x) n += test::ColorNear(pixel(x, y), lobby::ERROR_RED, 30);
        return n;
    };
    EXPECT_GT(red_in_status_line(), 30);
    fake.clock.advance(Screen::NOTICE_MS);
    lobby->frame();
    EXPECT_EQ(red_in_status_line(), 0);

    auto second = join_lobby();
    connect(*second, code);
    ASSERT_TRUE(frames_until(*lobby, [&] { return lobby->_client_ready; }));
    click(*lobby, lobby->start_rect);
    EXPECT_EQ(lobby->next_screen, 7);
}

// ---- layout follows the window --------------------------------------------------------------

TEST_F(Lobbies, FullScreenLaysBothLobbiesOutOnTheDesktop) {
    dir.write("settings.json", R"({"fullscreen": true})");
    const auto [dw, dh] = Window::desktop_size();
    {
        auto join = join_lobby();
        ASSERT_EQ(Window::instance().width(), dw);
        ASSERT_EQ(Window::instance().height(), dh);
        EXPECT_EQ(join->field_rect, Rect(dw / 2 - 280, dh / 2 - 100, 560, 60));
        EXPECT_EQ(join->connect_rect.center(), std::make_pair(dw / 2, dh / 2 - 5));
        EXPECT_EQ(join->back_rect.center(), std::make_pair(dw / 2, dh - 40));
        join->frame();
        EXPECT_TRUE(test::ColorNear(pixel(dw / 2 - 180, dh / 2 - 100), C_ACCENT));
    }
    auto host = host_lobby();
    EXPECT_EQ(host->start_rect.center(), std::make_pair(dw / 2, dh - 100));
    host->frame();
    EXPECT_TRUE(test::ColorNear(pixel(dw / 2 - 200, dh / 2 - 191), C_ACCENT));  // code box border
    dir.write("settings.json", R"({"fullscreen": false})");
    Window::instance().open(1280, 720, false);
}

}  // namespace
