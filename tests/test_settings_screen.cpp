// The settings screen, stepped frame by frame with scripted input in a
// scratch game directory whose settings.json belongs to the test.
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "engine/paths.h"
#include "tests/support/test_support.h"
#include "ui/map.h"
#include "ui/settings.h"
#include "ui/settings_manager.h"
#include "ui/translation.h"

using namespace mirelune;
namespace fs = std::filesystem;

MIRELUNE_TEST_ENV();

namespace {

class SettingsScreen : public ::testing::Test {
  protected:
    // In English, whatever the machine's language.
    void SetUp() override {
        test::setup();
        translation::use("en");
    }
    void TearDown() override { translation::use(""); }

    void settings(const std::string& json) { dir.write("settings.json", json); }
    std::string saved() const {
        std::ifstream in(dir.file("settings.json"), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool saved_exists() const { return fs::exists(dir.file("settings.json")); }

    // A press of the left button at (x, y) whose release falls in the same
    // frame: the screen sees the event but not a held button.
    void click(Settings& s, int x, int y) {
        fake.input.click(x, y);
        fake.input.release_button(SDL_BUTTON_LEFT);
        s.frame();
    }
    void key(Settings& s, SDL_Keycode k) {
        fake.input.press(k);
        s.frame();
    }
    void idle(Settings& s, int frames) {
        for (int i = 0; i < frames; ++i) s.frame();
    }
    OptionRow& volume(Settings& s) { return *s.find_row("MASTER VOLUME"); }
    OptionRow& up(Settings& s) { return *s.find_row("MOVE UP"); }

    test::OwnGameDir own;
    const test::TempDir& dir = own.dir;
    test::FakePlatform fake;
};

// Centres of the places the tests click at 1280 x 720.
constexpr int TAB_X = 160;
int tab_y(int i) {
    return 156 + 82 * i;
}
constexpr int RESUME_X = 160, RESUME_Y = 630;
constexpr int CONTROL_LEFT = 560, CONTROL_W = 660;
int row_y(int i) {
    return 116 + 80 * i;
}
// The CONTROLS tab's ten rows fit 720 pixels 60 apart.
int key_row_y(int i) {
    return 106 + 60 * i;
}

TEST_F(SettingsScreen, LayoutFollowsTheWindow) {
    Settings s(800, 600);
    EXPECT_EQ(s._tab_rect(0), Rect(30, 120, 260, 72));
    EXPECT_EQ(s._tab_rect(2), Rect(30, 284, 260, 72));
    EXPECT_EQ(s._resume_rect(), Rect(30, 600, 260, 60));
    EXPECT_EQ(s._row_rect(0), Rect(320, 80, 920, 72));
    EXPECT_EQ(s._row_rect(3), Rect(320, 320, 920, 72));
    EXPECT_EQ(s._label_rect(s._row_rect(1)), Rect(336, 160, 220, 72));
    EXPECT_EQ(s._control_rect(s._row_rect(1)), Rect(560, 174, 660, 44));

    const Rect c = s._control_rect(s._row_rect(0));
    const std::vector<std::pair<int, int>> x_to_value = {{0, 0},     {559, 0},    {560, 0},
                                                         {566, 0},   {567, 1},    {890, 50},
                                                         {1219, 99}, {1220, 100}, {5000, 100}};
    for (auto [x, v] : x_to_value) EXPECT_EQ(s._slider_value_from_x(c, x), v) << x;
    EXPECT_EQ(s._slider_value_from_x(Rect(10, 0, 0, 44), 10), 0);  // no division by zero
}

TEST_F(SettingsScreen, DrawsTabsRowsAndControlsInThePalette) {
    Settings s(1280, 720);
    fake.input.move_mouse(RESUME_X, RESUME_Y);
    s.frame();
    test::save_screen("settings_audio");
    Canvas& c = Window::instance().canvas();
    EXPECT_TRUE(test::ColorNear(c.read_pixel(5, 5), C_BG));
    EXPECT_TRUE(test::ColorNear(c.read_pixel(31, 130), Color(255, 255, 255)));  // selected bar
    EXPECT_TRUE(test::ColorNear(c.read_pixel(280, 130), C_TAB_ACTIVE));
    EXPECT_TRUE(test::ColorNear(c.read_pixel(280, 212), C_TAB_IDLE));
    EXPECT_TRUE(test::ColorNear(c.read_pixel(280, 610), C_RED_HOVER));  // hovered RESUME
    EXPECT_TRUE(test::ColorNear(c.read_pixel(300, 400), C_SEP));
    // Volume 25 on a 660-wide track: 165 filled pixels, knob at 560 + 165.
    EXPECT_TRUE(test::ColorNear(c.read_pixel(CONTROL_LEFT + 100, 100), C_SLIDER_FILL));
    EXPECT_TRUE(test::ColorNear(c.read_pixel(CONTROL_LEFT + 300, 100), C_SLIDER_BG));
    EXPECT_TRUE(test::ColorNear(c.read_pixel(CONTROL_LEFT + 165, row_y(0)), Color(220, 220, 220)));

    click(s, TAB_X, tab_y(1));
    fake.input.move_mouse(700, row_y(0));  // hovering the row lightens it a little
    s.frame();
    test::save_screen("settings_video");
    EXPECT_TRUE(test::ColorNear(c.read_pixel(280, 212), C_TAB_ACTIVE));
    EXPECT_TRUE(test::ColorNear(c.read_pixel(280, 130), C_TAB_IDLE));
    // FULLSCREEN off: ON half idle, OFF half (from 560 + 326 + 4) active.
    EXPECT_TRUE(test::ColorNear(c.read_pixel(CONTROL_LEFT + 5, 100), C_OPT_IDLE));
    EXPECT_TRUE(test::ColorNear(c.read_pixel(CONTROL_LEFT + 335, 100), C_OPT_ACTIVE));
    EXPECT_TRUE(test::ColorNear(c.read_pixel(330, 85), Color(22, 22, 22)));  // 10 + 12 white
}

TEST_F(SettingsScreen, SliderMovesByAClickOnItsTrackAndFollowsTheHeldButton) {
    Settings s(1280, 720);
    // Press and release in one frame: the knob goes where the track was clicked.
    click(s, CONTROL_LEFT + 495, row_y(0));
    EXPECT_EQ(volume(s).value, 75);
    s.frame();
    EXPECT_EQ(volume(s).value, 75);
    EXPECT_FALSE(s._slider_drag.has_value());

    idle(s, 10);
    fake.input.click(CONTROL_LEFT + 330, row_y(0));
    fake.input.hold_button(SDL_BUTTON_LEFT);  // held from here on
    s.frame();
    EXPECT_EQ(volume(s).value, 50);
    s.frame();
    EXPECT_EQ(volume(s).value, 50);
    if (test::mixer_running()) {
        EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    }
    // Off both ends of the track, and away from the row: held at 0 and 100.
    fake.input.move_mouse(100, 700);
    s.frame();
    EXPECT_EQ(volume(s).value, 0);
    fake.input.move_mouse(1279, 10);
    s.frame();
    EXPECT_EQ(volume(s).value, 100);
    // Released: moving no longer changes it.
    fake.input.release_button(SDL_BUTTON_LEFT);
    s.frame();
    fake.input.move_mouse(CONTROL_LEFT + 66, row_y(0));
    s.frame();
    EXPECT_EQ(volume(s).value, 100);
    // Nothing reaches the file until the screen is left.
    EXPECT_FALSE(saved_exists());
}

TEST_F(SettingsScreen, TenFrameCooldownAfterAHandledPress) {
    Settings s(1280, 720);
    click(s, TAB_X, tab_y(1));
    ASSERT_EQ(s.current_tab, 1);
    for (int i = 1; i <= 9; ++i) {
        click(s, TAB_X, tab_y(i % 2 ? 2 : 0));
        EXPECT_EQ(s.current_tab, 1) << "frame " << i;
    }
    click(s, TAB_X, tab_y(2));
    EXPECT_EQ(s.current_tab, 2);
}

// The button still held from the menu's "Settings" click is no press on this screen.
TEST_F(SettingsScreen, AButtonHeldFromTheScreenBeforeDoesNothingUntilPressedAgain) {
    Settings s(1280, 720);
    fake.input.hold_button(SDL_BUTTON_LEFT);
    for (auto [x, y] : {std::pair{TAB_X, tab_y(1)}, std::pair{CONTROL_LEFT + 500, row_y(0)},
                        std::pair{RESUME_X, RESUME_Y}}) {
        fake.input.move_mouse(x, y);
        idle(s, 3);
    }
    EXPECT_EQ(s.current_tab, 0);
    EXPECT_EQ(volume(s).value, 25);
    EXPECT_FALSE(s._slider_drag.has_value());
    EXPECT_TRUE(s.running);
    fake.input.release_button(SDL_BUTTON_LEFT);
    s.frame();
    click(s, TAB_X, tab_y(1));
    EXPECT_EQ(s.current_tab, 1);
}

// A window built under a held button leaves SDL believing the button held, and its next press
// is lost: RESUME, whose next screen may switch full screen, leaves once the button is up.
TEST_F(SettingsScreen, ResumeLeavesSavingOnceTheButtonIsUp) {
    Settings s(1280, 720);
    fake.input.click(RESUME_X, RESUME_Y);
    fake.input.hold_button(SDL_BUTTON_LEFT);
    idle(s, 30);
    EXPECT_TRUE(s.running);
    EXPECT_FALSE(saved_exists());
    fake.input.move_mouse(700, 300);  // released anywhere: the press was on RESUME
    fake.input.release_button(SDL_BUTTON_LEFT);
    s.frame();
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.next_screen, 0);
    EXPECT_TRUE(saved_exists());
}

TEST_F(SettingsScreen, ToggleHalvesAndTheGap) {
    Settings s(1280, 720);
    OptionRow& fs_row = *s.find_row("FULLSCREEN");
    click(s, TAB_X, tab_y(1));
    // Full screen applies at once, so the row is found anew after each click.
    const std::vector<std::pair<std::function<int(const Rect&)>, int>> clicks = {
        {[](const Rect& c) { return c.x + 10; }, 1},            // ON half
        {[](const Rect& c) { return c.x + c.w / 2; }, 1},       // the 4-px gap: unchanged
        {[](const Rect& c) { return c.x - 160; }, 1},           // the label: unchanged
        {[](const Rect& c) { return c.x + c.w / 2 + 12; }, 0},  // OFF half
        {[](const Rect& c) { return c.x + 100; }, 1}};
    for (const auto& [x_of, expected] : clicks) {
        idle(s, 10);
        const Rect c = s._control_rect(s._row_rect(0));
        click(s, x_of(c), c.centery());
        EXPECT_EQ(fs_row.value, expected) << x_of(c);
        EXPECT_EQ(Window::instance().fullscreen(), expected == 1) << "at once";
    }
}

TEST_F(SettingsScreen, KeyCaptureAndEscapeRules) {
    Settings s(1280, 720);
    click(s, TAB_X, tab_y(2));
    idle(s, 10);
    click(s, CONTROL_LEFT + 300, key_row_y(0));
    ASSERT_TRUE(up(s).listening);
    s.frame();
    test::save_screen("settings_controls_waiting");
    EXPECT_TRUE(test::ColorNear(Window::instance().canvas().read_pixel(CONTROL_LEFT + 5, 100),
                                Color(0, 0, 0)));

    key(s, SDLK_w);
    EXPECT_FALSE(up(s).listening);
    EXPECT_EQ(up(s).key, SDLK_w);

    // A key another action has swaps the two: MOVE UP's W for MOVE DOWN gives MOVE UP the S.
    idle(s, 10);
    click(s, CONTROL_LEFT + 300, key_row_y(1));
    key(s, SDLK_w);
    EXPECT_EQ(s.find_row("MOVE DOWN")->key, SDLK_w);
    EXPECT_EQ(up(s).key, SDLK_s);
    // A row given the key it has already keeps it, and so does every other row.
    idle(s, 10);
    click(s, CONTROL_LEFT + 300, key_row_y(2));
    key(s, SDLK_q);
    const std::vector<SDL_Keycode> keys = {up(s).key, s.find_row("MOVE DOWN")->key,
                                           s.find_row("MOVE LEFT")->key,
                                           s.find_row("MOVE RIGHT")->key};
    EXPECT_EQ(keys, (std::vector<SDL_Keycode>{SDLK_s, SDLK_w, SDLK_q, SDLK_d}));
    s.frame();
    test::save_screen("settings_controls_swapped");

    // Clicking a second field moves the wait to it.
    idle(s, 10);
    click(s, CONTROL_LEFT + 300, key_row_y(2));
    idle(s, 10);
    click(s, CONTROL_LEFT + 300, key_row_y(3));
    EXPECT_FALSE(s.find_row("MOVE LEFT")->listening);
    EXPECT_TRUE(s.find_row("MOVE RIGHT")->listening);

    // Escape while waiting cancels and keeps the old key; the next one leaves and saves.
    key(s, SDLK_ESCAPE);
    EXPECT_FALSE(s.find_row("MOVE RIGHT")->listening);
    EXPECT_EQ(s.find_row("MOVE RIGHT")->key, SDLK_d);
    EXPECT_TRUE(s.running);
    EXPECT_FALSE(saved_exists());
    key(s, SDLK_ESCAPE);
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.next_screen, 0);
    EXPECT_EQ(settings_manager::get_control("MOVE UP"), SDLK_s);
    EXPECT_EQ(settings_manager::get_control("MOVE DOWN"), SDLK_w);
}

TEST_F(SettingsScreen, WaitingFieldSurvivesOtherTabs) {
    Settings s(1280, 720);
    click(s, TAB_X, tab_y(2));
    idle(s, 10);
    click(s, CONTROL_LEFT + 300, key_row_y(0));
    idle(s, 10);
    click(s, TAB_X, tab_y(0));
    key(s, SDLK_x);  // not captured on another tab
    EXPECT_TRUE(up(s).listening);
    EXPECT_EQ(up(s).key, SDLK_z);
    idle(s, 10);
    click(s, TAB_X, tab_y(2));
    EXPECT_TRUE(up(s).listening);
    key(s, SDLK_x);
    EXPECT_EQ(up(s).key, SDLK_x);

    // Escape on another tab leaves even with a field waiting.
    idle(s, 10);
    click(s, CONTROL_LEFT + 300, key_row_y(1));
    idle(s, 10);
    click(s, TAB_X, tab_y(1));
    key(s, SDLK_ESCAPE);
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.next_screen, 0);
    EXPECT_TRUE(saved_exists());
}

TEST_F(SettingsScreen, TheLanguageRowSwitchesAtOnceAndIsSaved) {
    Settings s(1280, 720);
    click(s, TAB_X, tab_y(1));
    idle(s, 10);
    ASSERT_EQ(s.data[1][2].label, "LANGUAGE");
    EXPECT_EQ(s.languages.at(static_cast<size_t>(s.data[1][2].value)).code, "en");
    click(s, CONTROL_LEFT + 10, row_y(2));
    EXPECT_EQ(translation::current(), "fr");
    EXPECT_EQ(tr("Back"), "Retour");  // the very next frame draws in French
    idle(s, 10);
    key(s, SDLK_ESCAPE);
    EXPECT_EQ(settings_manager::load().at("language"), "fr");
}

TEST_F(SettingsScreen, ResumeWritesTheWrittenFormOfTheStore) {
    settings(R"({"master_volume": 60, "theme": "dark", "controls": {"MOVE LEFT": 97}})");
    Settings s(1280, 720);
    EXPECT_EQ(volume(s).value, 60);
    EXPECT_EQ(s.find_row("MOVE LEFT")->key, 97);
    EXPECT_EQ(s.find_row("MOVE RIGHT")->key, SDLK_d);

    click(s, TAB_X, tab_y(1));
    idle(s, 10);
    click(s, CONTROL_LEFT + 10, row_y(0));  // FULLSCREEN ON
    idle(s, 10);
    click(s, s._resume_rect().centerx(), s._resume_rect().centery());  // laid out full screen
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.next_screen, 0);
    EXPECT_EQ(saved(),
              "{\n"
              "  \"master_volume\": 60,\n"
              "  \"music_enabled\": true,\n"
              "  \"resolution\": \"1536x864\",\n"
              "  \"fullscreen\": true,\n"
              "  \"controls\": {\n"
              "    \"MOVE UP\": 122,\n"
              "    \"MOVE DOWN\": 115,\n"
              "    \"MOVE LEFT\": 97,\n"
              "    \"MOVE RIGHT\": 100,\n"
              "    \"RELOAD\": 114,\n"
              "    \"INTERACT\": 101,\n"
              "    \"PREVIOUS WEAPON\": 97,\n"
              "    \"NEXT WEAPON\": 102,\n"
              "    \"PAUSE\": 32,\n"
              "    \"DEBUG OVERLAY\": 1073741882\n"
              "  },\n"
              "  \"music_volume\": 100,\n"
              "  \"effects_volume\": 100,\n"
              "  \"window_size\": \"1280x720\",\n"
              "  \"language\": \"en\"\n"
              "}");
    // The five keys come first, as an older reader wants them, and read back whole.
    const ojson back = settings_manager::load();
    EXPECT_EQ(back.at("master_volume"), 60);
    EXPECT_EQ(back.at("fullscreen"), true);
    EXPECT_EQ(settings_manager::get_control("MOVE LEFT"), 97);
    EXPECT_EQ(back.at("language"), "en");
    if (test::mixer_running()) {
        EXPECT_EQ(Mix_VolumeMusic(-1), int(0.60 * MIX_MAX_VOLUME));
    }

    // Full screen takes effect with the next screen built.
    Map next(1280, 720);
    EXPECT_TRUE(Window::instance().fullscreen());
    EXPECT_EQ(std::make_pair(next.width, next.height), Window::desktop_size());
}

TEST_F(SettingsScreen, OutOfRangeStoredValuesShowInRangeAndApplySafely) {
    struct Case {
        const char* file;
        int slider;
        SDL_Keycode up;
        int music;
    };
    const std::vector<Case> cases = {
        {R"({"master_volume": 1e308, "controls": {"MOVE UP": 4294967415}})", 100, SDLK_z,
         MIX_MAX_VOLUME},
        {R"({"master_volume": -1e308, "controls": {"MOVE UP": 1.5}})", 0, SDLK_z, 0},
        {R"({"master_volume": -3, "controls": {"MOVE UP": 119}})", 0, SDLK_w, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        settings(c.file);
        Settings s(1280, 720);
        EXPECT_EQ(volume(s).value, c.slider);
        EXPECT_EQ(up(s).key, c.up);
        if (test::mixer_running()) {
            Mix_VolumeMusic(64);
            settings_manager::apply_audio();
            EXPECT_EQ(Mix_VolumeMusic(-1), c.music);
        }
    }
}

TEST_F(SettingsScreen, ClosingTheWindowSavesNothing) {
    settings(R"({"master_volume": 30})");
    Settings s(1280, 720);
    fake.input.click(CONTROL_LEFT + 600, row_y(0));
    fake.input.hold_button(SDL_BUTTON_LEFT);
    s.frame();
    s.frame();
    ASSERT_EQ(volume(s).value, 90);
    fake.input.release_button(SDL_BUTTON_LEFT);
    fake.input.quit();
    fake.input.press(SDLK_ESCAPE);  // after the close in the same frame: still no save
    s.frame();
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.next_screen, -1);
    EXPECT_EQ(saved(), R"({"master_volume": 30})");
}

TEST_F(SettingsScreen, StoredValuesOfTheWrongKind) {
    struct Case {
        const char* json;
        int volume;
        SDL_Keycode up_key;
    };
    for (const Case& c :
         {Case{R"({"master_volume": "loud", "controls": {"MOVE UP": "w"}})", 25, SDLK_z},
          Case{R"({"master_volume": 250, "controls": {"MOVE UP": 119.5}})", 100, SDLK_z},
          Case{R"({"master_volume": -3, "controls": {"MOVE UP": 119}})", 0, SDLK_w},
          Case{R"({"master_volume": 42.9})", 42, SDLK_z}, Case{"{broken", 25, SDLK_z}}) {
        settings(c.json);
        Settings s(1280, 720);
        EXPECT_EQ(volume(s).value, c.volume) << c.json;
        EXPECT_EQ(up(s).key, c.up_key) << c.json;
        // The defaults table itself is never touched by a screen.
        EXPECT_EQ(Settings::SETTINGS_DATA()[0][0].value, 25);
    }
}

}  // namespace
