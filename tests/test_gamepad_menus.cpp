// Every menu-type screen with SDL's virtual joystick as the only device: the
// D-pad or left stick moves the focus in visual order, A activates, B goes
// back, and the outline shows only while the pad is the active device.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/gamepad.h"
#include "net/codec_xor.h"
#include "net/network_client.h"
#include "net/network_host.h"
#include "tests/support/test_support.h"
#include "tests/support/virtual_pad.h"
#include "ui/host_lobby.h"
#include "ui/join_lobby.h"
#include "ui/map.h"
#include "ui/menu.h"
#include "ui/settings.h"

using namespace mirelune;

// Drives the main menu, map choice, settings and both co-op lobbies with a virtual pad and checks
// where the focus goes and what each button does. Every test builds a screen and runs one frame
// before touching the pad. It then moves the focus, presses A or B, and reads the screen's running
// flag and the code of the next screen. Each screen reads the pad once per frame, so a press and
// its release must fall in different frames. Saved settings are read back from a directory that
// belongs to the test.
MIRELUNE_TEST_ENV();

namespace {

constexpr Color OUTLINE{255, 230, 80};

class PadMenus : public ::testing::Test {
  protected:
    void SetUp() override {
        test::setup();
        // An empty hook takes the place of the screens' pauses, so the tests do not wait for them.
        set_screen_pause_hook([](int) {});
        set_input_source(&sdl);
    }
    void TearDown() override {
        set_input_source(&fake.input);
        set_screen_pause_hook(nullptr);
    }

    // A press seen by one frame; released before the next.
    void press(Screen& s, int b) {
        // The release is set but no frame follows it, so the screen can be examined just after the
        // press. Before the same button is pressed again, the caller must run a frame, or the two
        // presses merge into one long hold.
        pad.button(b, true);
        s.frame();
        pad.button(b, false);
    }
    // A step of the focus, then a frame with nothing held.
    void nav(Screen& s, int b, int times = 1) {
        for (int i = 0; i < times; ++i) {
            press(s, b);
            s.frame();
        }
    }
    void down(Screen& s, int times = 1) { nav(s, SDL_CONTROLLER_BUTTON_DPAD_DOWN, times); }
    // The outline's left edge beside a control, halfway down.
    static bool outlined(const Rect& r) {
        // Samples 3 pixels outside the control, where its own fill cannot be mistaken for the
        // outline. The result reflects the last frame drawn.
        return test::ColorNear(Window::instance().canvas().read_pixel(r.x - 3, r.centery()),
                               OUTLINE, 10);
    }
    // Reads the file anew at each call; if it does not exist the result is an empty string, and a
    // search in it fails.
    std::string saved() const {
        std::ifstream in(own.dir.file("settings.json"));
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Declared first, so the directory is there before the other members are built and is given up
    // after them.
    test::OwnGameDir own;
    test::FakePlatform fake;
    test::VirtualPad pad;
    SdlInputSource sdl;
};

TEST_F(PadMenus, MainMenuFocusRunsTopToBottomAndWraps) {
    struct Case {
        int downs, ups, code;
    };
    // The menu has five entries with codes 2, 4, 5, 3 and -1 from top to bottom. Five steps down
    // return to the first entry, and one step up from the first lands on the last. A new menu for
    // each case starts the focus at the top again.
    for (const Case& c : {Case{0, 0, 2}, Case{1, 0, 4}, Case{2, 0, 5}, Case{3, 0, 3},
                          Case{4, 0, -1}, Case{5, 0, 2}, Case{0, 1, -1}}) {
        SCOPED_TRACE(testing::Message() << c.downs << " down, " << c.ups << " up");
        Menu menu(1280, 720);
        menu.frame();
        down(menu, c.downs);
        nav(menu, SDL_CONTROLLER_BUTTON_DPAD_UP, c.ups);
        press(menu, SDL_CONTROLLER_BUTTON_A);
        EXPECT_FALSE(menu.running);
        EXPECT_EQ(menu.next_screen, c.code);
    }
}

TEST_F(PadMenus, AHeldDirectionRepeatsAfterADelay) {
    // Scripted straight into the snapshot, as a test may do without SDL.
    set_input_source(&fake.input);
    fake.input.connect_pad(true);
    Menu menu(1280, 720);
    menu.frame();
    fake.input.hold_pad(PAD_DPAD_DOWN);
    std::vector<int> moved_at;
    // The button stays held for the whole loop, and each frame that moves the focus is noted. The
    // moves come at once, after the delay, then twice at the repeat interval: four moves from
    // entry 0 to entry 4, just short of wrapping.
    for (int f = 0; f <= FocusRing::HOLD_DELAY + 2 * FocusRing::REPEAT; ++f) {
        const int before = menu.focus.index;
        menu.frame();
        if (menu.focus.index != before) moved_at.push_back(f);
    }
    const int d = FocusRing::HOLD_DELAY, r = FocusRing::REPEAT;
    EXPECT_EQ(moved_at, (std::vector<int>{0, d, d + r, d + 2 * r}));
    EXPECT_EQ(menu.focus.index, 4);
}

TEST_F(PadMenus, OutlineOnlyWhileThePadIsTheActiveDevice) {
    Menu menu(1280, 720);
    menu.frame();
    EXPECT_FALSE(outlined(menu.buttons[0].rect)) << "a pad at rest is not in use";
    pad.stick(true, 0, 1);  // the left stick moves the focus too
    menu.frame();
    pad.stick(true, 0, 0);
    menu.frame();
    EXPECT_EQ(menu.focus.index, 1);
    EXPECT_TRUE(outlined(menu.buttons[1].rect));
    EXPECT_FALSE(outlined(menu.buttons[0].rect));

    // A wheel event is enough to make the mouse the active device, and unlike a click it activates
    // nothing, so the menu must still be running afterwards.
    SDL_Event click{};
    click.type = SDL_MOUSEWHEEL;
    click.wheel.y = 1;
    SDL_PushEvent(&click);
    menu.frame();
    EXPECT_FALSE(outlined(menu.buttons[1].rect)) << "the mouse took over";
    EXPECT_TRUE(menu.running);
}

TEST_F(PadMenus, MapScreenChoosesTheFocusedMapAndBGoesBack) {
    Map maps(1280, 720);
    maps.frame();
    // One step down from the first map reaches the second, "dotb". Choosing leads to screen 1,
    // while B leads to screen 0.
    down(maps);
    press(maps, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(maps.selected_map.value_or(""), "dotb");
    EXPECT_EQ(maps.next_screen, 1);

    Map again(1280, 720);
    again.frame();
    press(again, SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(again.running);
    EXPECT_EQ(again.next_screen, 0);
}

TEST_F(PadMenus, SettingsVolumeMovesWithLeftAndRightAndResumeSaves) {
    Settings s(1280, 720);
    s.frame();
    // The starting value is read rather than assumed, so the checks below are relative to it.
    const int start = s.find_row("MASTER VOLUME")->value;
    down(s, 3);  // AUDIO, VIDEO, CONTROLS, then the rows of AUDIO
    EXPECT_TRUE(outlined(s._row_rect(0)));
    // Three steps up and one down make a net change of two. The saved file is later searched for
    // start + 10, which ties the slider's step to 5.
    nav(s, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 3);
    nav(s, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    EXPECT_EQ(s.find_row("MASTER VOLUME")->value, start + 2 * Settings::SLIDER_STEP);
    EXPECT_EQ(s.focus.index, 3) << "left and right stay on a slider";
    // Three more steps take the focus from index 3, the first slider, to the resume button at
    // index 6.
    down(s, 3);  // past MUSIC VOLUME and EFFECTS VOLUME
    EXPECT_TRUE(outlined(s._resume_rect()));
    press(s, SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.next_screen, 0);
    EXPECT_NE(saved().find("\"master_volume\": " + std::to_string(start + 10)), std::string::npos)
        << saved();
}

TEST_F(PadMenus, SettingsTabsToggleKeyCaptureAndBack) {
    Settings s(1280, 720);
    s.frame();
    down(s);
    press(s, SDL_CONTROLLER_BUTTON_A);  // VIDEO
    s.frame();
    EXPECT_EQ(s.current_tab, 1);
    // From the VIDEO tab at index 1, two steps pass CONTROLS and reach the first row, FULLSCREEN,
    // at index 3. One step up from there is CONTROLS again.
    down(s, 2);
    test::save_screen("pad_settings_toggle");
    press(s, SDL_CONTROLLER_BUTTON_A);
    s.frame();
    EXPECT_EQ(s.find_row("FULLSCREEN")->value, 1);

    nav(s, SDL_CONTROLLER_BUTTON_DPAD_UP);
    press(s, SDL_CONTROLLER_BUTTON_A);  // CONTROLS
    s.frame();
    down(s);
    press(s, SDL_CONTROLLER_BUTTON_A);
    s.frame();
    ASSERT_TRUE(s.find_row("MOVE UP")->listening) << "the key itself comes from the keyboard";
    // The first B only cancels the wait for a key and keeps the screen open; it takes a second B
    // to leave, and that exit saves the fullscreen choice as well.
    press(s, SDL_CONTROLLER_BUTTON_B);  // as Escape: ends the wait first
    s.frame();
    EXPECT_FALSE(s.find_row("MOVE UP")->listening);
    EXPECT_TRUE(s.running);
    press(s, SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(s.running);
    EXPECT_NE(saved().find("\"fullscreen\": true"), std::string::npos) << saved();
}

TEST_F(PadMenus, HostLobbyStartsOnlyWithAClientAndLeavesByRetourOrB) {
    HostLobby lobby(1280, 720, std::make_shared<NetworkHost>());
    lobby.frame();
    // With no client yet, A on the focused start button must leave the lobby open.
    press(lobby, SDL_CONTROLLER_BUTTON_A);
    lobby.frame();
    EXPECT_TRUE(lobby.running) << "START waits for a client";
    EXPECT_TRUE(outlined(lobby.start_rect));
    test::save_screen("pad_host_lobby");
    // A joiner on loopback: the lobby shows him ready while his session is open.
    ASSERT_TRUE(test::wait_until([&] { return lobby.host().listening(); }));
    NetworkClient joiner;
    joiner.connect(CodecXOR::encode("127.0.0.1", lobby.host().port()));
    // The lobby learns of the client only while its frames run, so the wait has to run them
    // itself; waiting without them would time out.
    ASSERT_TRUE(test::wait_until([&] {
        lobby.frame();
        return lobby._client_ready;
    }));
    press(lobby, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(lobby.next_screen, 7);

    // Fresh lobbies test the two ways out separately: the back button one step below START, and B
    // from wherever the focus is.
    HostLobby second(1280, 720, std::make_shared<NetworkHost>());
    second.frame();
    down(second);
    EXPECT_TRUE(outlined(second.back_rect));
    press(second, SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(second.running);
    EXPECT_EQ(second.next_screen, 0);
    lobby.host().stop();

    HostLobby third(1280, 720, std::make_shared<NetworkHost>());
    third.frame();
    press(third, SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(third.next_screen, 0);
}

TEST_F(PadMenus, JoinLobbyFieldThenConnectThenRetour) {
    // The focus order is code field, connect, back, and the field accepts typing from the start.
    JoinLobby lobby(1280, 720, std::make_shared<NetworkClient>());
    lobby.frame();
    EXPECT_TRUE(lobby._input_active);
    down(lobby);
    EXPECT_TRUE(outlined(lobby.connect_rect));
    test::save_screen("pad_join_lobby");
    // With the field empty, A on the connect button must not begin a connection, but it does take
    // the typing focus from the field.
    press(lobby, SDL_CONTROLLER_BUTTON_A);  // no code typed: nothing to connect to
    EXPECT_FALSE(lobby._connecting);
    EXPECT_FALSE(lobby._input_active) << "as a click on CONNECTER";
    // This frame lets the lobby see A released, so that the next press of A, on the back button,
    // counts as a new one.
    lobby.frame();
    down(lobby);
    press(lobby, SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(lobby.running);
    EXPECT_EQ(lobby.next_screen, 0);

    JoinLobby again(1280, 720, std::make_shared<NetworkClient>());
    again.frame();
    press(again, SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(again.next_screen, 0);
}

}  // namespace
