// Main menu, map selection and their buttons, stepped frame by frame with
// scripted input in a scratch game directory (its own settings.json).
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "engine/paths.h"
#include "net/network_manager.h"
#include "tests/support/test_support.h"
#include "ui/button.h"
#include "ui/map.h"
#include "ui/menu.h"

using namespace mirelune;
namespace fs = std::filesystem;

MIRELUNE_TEST_ENV();

namespace {

// A game directory whose assets and data are the build's, with a settings
// file of the test's own.
class MenuScreens : public ::testing::Test {
  protected:
    void SetUp() override {
        test::setup();
        set_screen_pause_hook([this](int ms) { pauses.push_back(ms); });
    }
    void TearDown() override { set_screen_pause_hook(nullptr); }
    void settings(const std::string& json) { dir.write("settings.json", json); }
    // A click whose press and release fall in one frame, as a tap or `xdotool click` makes.
    void click_at(Screen& s, int x, int y) {
        fake.input.click(x, y);
        InputEvent up;
        up.type = EventType::MouseButtonUp;
        up.button = SDL_BUTTON_LEFT;
        up.x = x;
        up.y = y;
        fake.input.push(up);
        s.frame();
    }
    // The left button goes down at (x, y) and stays held.
    void press_at(Screen& s, int x, int y) {
        fake.input.click(x, y);
        fake.input.hold_button(SDL_BUTTON_LEFT);
        s.frame();
    }
    // The left button held at (x, y) with no press this frame: one made on a screen before.
    void hold_at(Screen& s, int x, int y) {
        fake.input.move_mouse(x, y);
        fake.input.hold_button(SDL_BUTTON_LEFT);
        s.frame();
    }

    test::OwnGameDir own;
    const test::TempDir& dir = own.dir;
    test::FakePlatform fake;
    std::vector<int> pauses;
};

bool has_white(Canvas& c, const Rect& r) {
    for (int y = r.y; y < r.bottom(); y += 2)
        for (int x = r.x; x < r.right(); x += 2)
            if (c.read_pixel(x, y).r > 200) return true;
    return false;
}

TEST_F(MenuScreens, MenuLaysOutTitleAndButtonsOnTheWindow) {
    Menu menu(800, 600);  // asked size is ignored: windowed means 1280 x 720
    ASSERT_EQ(Window::instance().width(), 1280);
    ASSERT_EQ(Window::instance().height(), 720);
    EXPECT_EQ(Window::instance().caption(), "Mirelune");

    const std::vector<std::pair<std::string, int>> expected = {
        {"Maps", 230}, {"Host", 320}, {"Join", 410}, {"Settings", 500}, {"Quit", 590}};
    ASSERT_EQ(menu.buttons.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(menu.buttons[i].text, expected[i].first);
        EXPECT_EQ(menu.buttons[i].rect, Rect(480, expected[i].second - 35, 320, 70));
    }

    menu.frame();
    test::save_screen("menu");
    Canvas& c = Window::instance().canvas();
    EXPECT_TRUE(test::ColorNear(c.read_pixel(5, 5), Color(0, 0, 0)));
    // Title: nothing above its top edge (row 80), white below it; labels inside their buttons.
    EXPECT_FALSE(has_white(c, Rect(300, 0, 680, 80)));
    EXPECT_TRUE(has_white(c, Rect(300, 80, 680, 100)));
    for (const Button& b : menu.buttons) EXPECT_TRUE(has_white(c, b.rect)) << b.text;
    // A button's fill is black: only its label shows.
    EXPECT_TRUE(test::ColorNear(c.read_pixel(485, 200), Color(0, 0, 0)));
    EXPECT_TRUE(menu.running);
}

TEST_F(MenuScreens, MenuButtonsLeaveTheirCodesAfterThePause) {
    const std::vector<std::pair<int, int>> cases = {
        {230, 2}, {320, 4}, {410, 5}, {500, 3}, {590, -1}};
    for (auto [y, code] : cases) {
        Menu menu(1280, 720);
        pauses.clear();
        click_at(menu, 640, y);  // down and up in one frame
        EXPECT_FALSE(menu.running) << y;
        EXPECT_EQ(menu.next_screen, code) << y;
        EXPECT_EQ(pauses, std::vector<int>{200}) << y;
    }
}

TEST_F(MenuScreens, AButtonActsOnALeftPressMadeInsideIt) {
    Menu menu(1280, 720);
    // Over "Maps" with no button, then a right-button press: nothing.
    fake.input.move_mouse(640, 230);
    menu.frame();
    fake.input.click(640, 230, SDL_BUTTON_RIGHT);
    menu.frame();
    // Left presses outside every button (the right edge x = 800 is outside).
    click_at(menu, 800, 230);
    click_at(menu, 100, 230);
    EXPECT_TRUE(menu.running);
    // Pressed outside, then moved onto the button still held: the press was not on it.
    press_at(menu, 100, 264);
    hold_at(menu, 799, 264);
    hold_at(menu, 640, 230);
    fake.input.release_button(SDL_BUTTON_LEFT);
    menu.frame();
    EXPECT_TRUE(menu.running);
    EXPECT_TRUE(pauses.empty());
    // A press on its last pixel fires it, once, whatever the press's length.
    press_at(menu, 799, 264);
    EXPECT_FALSE(menu.running);
    EXPECT_EQ(menu.next_screen, 2);
    EXPECT_EQ(pauses, std::vector<int>{200});
}

TEST_F(MenuScreens, APressHeldAcrossTheScreenChangeDoesNothingOnTheNextScreen) {
    // A long press on "Maps" low enough to lie over the first map's button (rows 235 to 264).
    Menu menu(1280, 720);
    press_at(menu, 640, 250);
    ASSERT_EQ(menu.next_screen, 2);
    Map map(1280, 720);
    for (int i = 0; i < 20; ++i) hold_at(map, 640, 250);  // still held after the pause
    fake.input.release_button(SDL_BUTTON_LEFT);
    map.frame();
    EXPECT_TRUE(map.running);
    EXPECT_FALSE(map.selected_map.has_value());
    // A new press there chooses the map.
    click_at(map, 640, 250);
    EXPECT_EQ(map.selected_map.value_or(""), "gdt");
}

// SDL's own queue: a press made while the screen before still showed (in its pause after a
// click) waits there until the next screen polls, and must not count on that screen.
TEST_F(MenuScreens, APressQueuedBeforeTheScreenWasBuiltDoesNothing) {
    SdlInputSource sdl;
    set_input_source(&sdl);
    const auto push = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = 640;
        e.button.y = 230;  // "Maps"
        SDL_PushEvent(&e);
    };
    push(SDL_MOUSEBUTTONDOWN);
    push(SDL_MOUSEBUTTONUP);
    Menu menu(1280, 720);
    menu.frame();
    menu.frame();
    EXPECT_TRUE(menu.running);
    // Down and up between two frames, made on this screen: it counts, once.
    push(SDL_MOUSEBUTTONDOWN);
    push(SDL_MOUSEBUTTONUP);
    menu.frame();
    set_input_source(&fake.input);
    EXPECT_FALSE(menu.running);
    EXPECT_EQ(menu.next_screen, 2);
    EXPECT_EQ(pauses, std::vector<int>{200});
}

TEST_F(MenuScreens, MenuIgnoresKeysAndQuitsOnWindowClose) {
    Menu menu(1280, 720);
    fake.input.press(SDLK_ESCAPE);
    menu.frame();
    EXPECT_TRUE(menu.running);
    fake.input.quit();
    menu.frame();
    EXPECT_FALSE(menu.running);
    EXPECT_EQ(menu.next_screen, -1);
}

TEST_F(MenuScreens, TheKeyboardMovesTheFocusAndActsAndThePointerLightensAButton) {
    Menu menu(1280, 720);
    fake.input.move_mouse(5, 5);
    menu.frame();
    Canvas& c = Window::instance().canvas();
    const Rect& host = menu.buttons[1].rect;
    EXPECT_TRUE(test::ColorNear(c.read_pixel(host.x + 8, host.centery()), Color(0, 0, 0)));
    fake.input.move_mouse(host.x + 20, host.centery());
    menu.frame();
    EXPECT_FALSE(test::ColorNear(c.read_pixel(host.x + 8, host.centery()), Color(0, 0, 0)))
        << "the button under the pointer is lighter";

    struct Step {
        SDL_Keycode key;
        uint16_t mod;
        int focus;
    };
    for (const Step& st : {Step{SDLK_DOWN, 0, 1}, Step{SDLK_TAB, 0, 2}, Step{SDLK_UP, 0, 1},
                           Step{SDLK_TAB, KMOD_LSHIFT, 0}, Step{SDLK_UP, 0, 4}}) {
        fake.input.press(st.key, st.mod);
        menu.frame();
        EXPECT_EQ(menu.focus.index, st.focus) << SDL_GetKeyName(st.key);
    }
    // The outline shows while the keyboard leads, around the focused button.
    const Rect& quit = menu.buttons[4].rect;
    EXPECT_TRUE(test::ColorNear(c.read_pixel(quit.x - 3, quit.centery()), Color(255, 230, 80)));
    fake.input.press(SDLK_RETURN);
    menu.frame();
    EXPECT_FALSE(menu.running);
    EXPECT_EQ(menu.next_screen, -1) << "Enter on Quit";
}

TEST_F(MenuScreens, MenuStartsItsTrackAtTheStoredVolume) {
    settings(R"({"master_volume": 40})");
    Menu menu(1280, 720);
    EXPECT_EQ(Sound::music_track(), "music/mirelunemenu.mp3");
    if (!test::mixer_running()) GTEST_SKIP() << "no audio device: the menu runs silent";
    EXPECT_TRUE(Mix_PlayingMusic());
    // play_music sets 0.25; the stored 40 % must be applied after it.
    EXPECT_EQ(Mix_VolumeMusic(-1), static_cast<int>(0.40 * MIX_MAX_VOLUME));
}

TEST_F(MenuScreens, FullScreenLaysOutOnTheDesktop) {
    settings(R"({"fullscreen": true})");
    const auto [dw, dh] = Window::desktop_size();
    {
        Menu menu(1280, 720);
        EXPECT_TRUE(Window::instance().fullscreen());
        EXPECT_EQ(menu.width, dw);
        EXPECT_EQ(menu.height, dh);
        EXPECT_EQ(menu.buttons[0].rect.centery(), dh / 2 - 130);
        EXPECT_EQ(menu.buttons[0].rect.centerx(), dw / 2);
    }
    Map map(1280, 720);
    EXPECT_EQ(map.buttons[0].rect.centery(), dh / 2 - 90);
    // From the middle too, so that on a tall display no button lies over another.
    EXPECT_EQ(map.buttons[1].rect.centery(), dh / 2 + 60);
    EXPECT_EQ(map.buttons[2].rect.centery(), dh / 2 + 160);
    for (size_t i = 1; i < map.buttons.size(); ++i)
        EXPECT_FALSE(map.buttons[i].rect.colliderect(map.buttons[i - 1].rect)) << i;
    map.frame();
    test::save_screen("map_fullscreen");
}

TEST_F(MenuScreens, MapButtonsChooseTheirMap) {
    struct Case {
        int y;
        const char* code;
    };
    for (const Case& c :
         {Case{236, "gdt"}, Case{270, "gdt"}, Case{420, "dotb"}, Case{554, "jnt"}}) {
        Map map(1280, 720);
        pauses.clear();
        press_at(map, 640, c.y);
        EXPECT_FALSE(map.running) << c.y;
        EXPECT_EQ(map.next_screen, 1) << c.y;
        ASSERT_TRUE(map.selected_map.has_value()) << c.y;
        EXPECT_EQ(*map.selected_map, c.code) << c.y;
        EXPECT_EQ(pauses, std::vector<int>{200}) << c.y;
        fake.input.release_button(SDL_BUTTON_LEFT);
    }
}

TEST_F(MenuScreens, MapListOffersTheLastGameOnceOneWasRecorded) {
    {
        Map map(1280, 720);
        EXPECT_FALSE(map.replay_button);
    }
    dir.write("replays/replay-20261221-100000-00-gdt.mrep", "old");
    dir.write("replays/replay-20261221-110000-00-dotb.mrep", "new");
    for (const bool by_pad : {false, true}) {
        Map map(1280, 720);
        ASSERT_TRUE(map.replay_button);
        EXPECT_EQ(map.replay_button->text, "Revoir la derni\xC3\xA8re partie");
        map.frame();
        EXPECT_TRUE(has_white(Window::instance().canvas(), map.replay_button->rect));
        pauses.clear();
        if (by_pad) {
            fake.input.connect_pad(true);
            map.frame();
            fake.input.hold_pad(PAD_DPAD_UP);  // from the first map, round to the last line
            map.frame();
            fake.input.release_pad(PAD_DPAD_UP);
            fake.input.press_pad(PAD_A);
            map.frame();
        } else {
            press_at(map, 640, map.replay_button->rect.centery());
            fake.input.release_button(SDL_BUTTON_LEFT);
        }
        EXPECT_FALSE(map.running) << by_pad;
        EXPECT_EQ(map.next_screen, 8) << by_pad;
        EXPECT_EQ(map.replay_file, dir.file("replays/replay-20261221-110000-00-dotb.mrep"));
        EXPECT_EQ(pauses, std::vector<int>{200});
        fake.input.connect_pad(false);
    }
}

TEST_F(MenuScreens, MapScreenDrawsAndLeavesByEscapeOrClose) {
    {
        Map map(1280, 720);
        EXPECT_EQ(map.buttons[0].text, "Vozu Rid Uvivu");
        EXPECT_EQ(map.buttons[1].text, "Varir Ur Idu Rizav");
        EXPECT_EQ(map.buttons[2].text, "Ravozu Zi Ruzid");
        click_at(map, 640, 640);  // below every button: nothing
        map.frame();
        test::save_screen("map");
        Canvas& c = Window::instance().canvas();
        EXPECT_FALSE(has_white(c, Rect(300, 0, 680, 90)));  // title top at 720 // 2 - 270
        EXPECT_TRUE(has_white(c, Rect(300, 90, 680, 100)));
        for (const Button& b : map.buttons) EXPECT_TRUE(has_white(c, b.rect)) << b.text;
        EXPECT_TRUE(map.running);
        fake.input.press(SDLK_ESCAPE);
        map.frame();
        EXPECT_FALSE(map.running);
        EXPECT_EQ(map.next_screen, 0);
        EXPECT_FALSE(map.selected_map.has_value());
    }
    Map map(1280, 720);
    fake.input.quit();
    map.frame();
    EXPECT_FALSE(map.running);
    EXPECT_EQ(map.next_screen, -1);
}

// Why the menu came back (the partner left while the game was starting) shows for a moment,
// on a dark panel below the buttons, then goes.
TEST_F(MenuScreens, MenuShowsAHandedOverNoticeForAMoment) {
    Menu menu(1280, 720);
    menu.show_notice("Le host a quitt\xC3\xA9 la partie.");
    menu.frame();
    test::save_screen("menu_notice");
    Canvas& c = Window::instance().canvas();
    const Rect below_quit(300, 640, 680, 80);
    EXPECT_TRUE(has_white(c, below_quit));
    EXPECT_FALSE(has_white(c, Rect(300, 612, 680, 26))) << "a gap between Quit and the notice";
    fake.clock.advance(Screen::NOTICE_MS - 1);
    menu.frame();
    EXPECT_TRUE(has_white(c, below_quit));
    fake.clock.advance(1);
    menu.frame();
    EXPECT_FALSE(has_white(c, below_quit));
    EXPECT_TRUE(menu.running);
}

// A transport with an open session and no thread: what the screen sends
// stays in the queue for the test to read.
class QueueOnlyNetwork : public NetworkManager {
  public:
    QueueOnlyNetwork() {
        _running = true;
        _ws_open = true;
    }
    const char* class_name() const override { return "QueueOnlyNetwork"; }
    std::vector<Message> sent() { return _send_queue.drain(); }
};

TEST_F(MenuScreens, CoopHostMapChoiceSendsStartAndLeavesSix) {
    auto net = std::make_shared<QueueOnlyNetwork>();
    const std::string token(32, 'e');  // the host's rejoin token goes with the map
    net->set_rejoin_token(token);
    {
        Map map(1280, 720, net, true);
        press_at(map, 640, 420);
        EXPECT_EQ(map.next_screen, 6);
        EXPECT_FALSE(map.running);
        EXPECT_EQ(map.selected_map.value_or(""), "dotb");
        EXPECT_EQ(map.network, net);
        EXPECT_EQ(map.is_host, std::optional<bool>(true));
        EXPECT_EQ(pauses, (std::vector<int>{200, 100}));
        const auto sent = net->sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], Message({{"type", "start"}, {"map", "dotb"}, {"token", token}}));
        fake.input.release_button(SDL_BUTTON_LEFT);
    }
    // Escape on the host's map screen returns to the menu, sending nothing.
    Map map(1280, 720, net, true);
    fake.input.press(SDLK_ESCAPE);
    map.frame();
    EXPECT_EQ(map.next_screen, 0);
    EXPECT_TRUE(net->sent().empty());
}

}  // namespace
