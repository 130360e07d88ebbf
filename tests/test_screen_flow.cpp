// The screen loop: which screen each code builds, the menu size rule and the
// co-op fallback.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "app/screen_flow.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/random.h"
#include "game/game.h"
#include "tests/support/test_support.h"
#include "ui/menu.h"

namespace fs = std::filesystem;
using namespace mirelune;

namespace {

// Stands in for every screen kind. The factory stores its arguments here so that a test can read
// back which call was made and with what. frame() clears running at once, so a loop that runs a
// screen until running is false gets through it in one frame.
struct FakeScreen : Screen {
    std::string kind;
    Size size;
    std::optional<std::string> map;
    std::shared_ptr<NetworkManager> net;
    bool host = false;
    std::vector<std::string> shown;  // the notices handed over
    void frame() override { running = false; }
    void show_notice(const std::string& text) override { shown.push_back(text); }
};

// Each override builds a FakeScreen tagged with its own kind, so a wrong call by the code under
// test shows as a wrong tag. make() is not virtual; it is the shared builder, and a derived
// factory can call it too.
struct FakeFactory : ScreenFactory {
    // The answer network_connected() gives, whatever handle it receives. Tests clear it to play a
    // lost partner.
    bool connected = true;
    std::unique_ptr<Screen> make(const std::string& kind, Size s) {
        auto f = std::make_unique<FakeScreen>();
        f->kind = kind;
        f->size = s;
        return f;
    }
    std::unique_ptr<Screen> menu(Size s) override { return make("menu", s); }
    std::unique_ptr<Screen> map(Size s) override { return make("map", s); }
    std::unique_ptr<Screen> map_host(Size s, std::shared_ptr<NetworkManager> n, bool h) override {
        auto f = make("map_host", s);
        // The downcast holds because make() builds nothing but FakeScreen. Within this function
        // the local fs hides the namespace alias of the same name.
        auto* fs = static_cast<FakeScreen*>(f.get());
        fs->net = n;
        fs->host = h;
        return f;
    }
    std::unique_ptr<Screen> settings(Size s) override { return make("settings", s); }
    std::unique_ptr<Screen> host_lobby(Size s, std::shared_ptr<NetworkManager> n) override {
        auto f = make("host_lobby", s);
        static_cast<FakeScreen*>(f.get())->net = n;
        return f;
    }
    std::unique_ptr<Screen> join_lobby(Size s) override { return make("join_lobby", s); }
    std::unique_ptr<Screen> game(Size s, const std::string& code) override {
        auto f = make("game", s);
        static_cast<FakeScreen*>(f.get())->map = code;
        return f;
    }
    std::unique_ptr<Screen> game_multiplayer(Size s, std::shared_ptr<NetworkManager> n, bool h,
                                             const std::optional<std::string>& code) override {
        auto f = make("coop", s);
        auto* fs = static_cast<FakeScreen*>(f.get());
        fs->net = n;
        fs->host = h;
        fs->map = code;
        return f;
    }
    bool network_connected(const NetworkManager&) override { return connected; }
};

// A network handle the fake factory never looks inside.
std::shared_ptr<NetworkManager> opaque_network() {
    // The aliasing constructor shares ownership of the int while get() returns its address typed
    // as a NetworkManager. The last owner frees an int and no NetworkManager destructor runs. The
    // pointer is non-null and can be compared, but must never be dereferenced.
    auto owner = std::make_shared<int>(0);
    return std::shared_ptr<NetworkManager>(owner, reinterpret_cast<NetworkManager*>(owner.get()));
}

// Needs a non-null screen made by FakeFactory. The reference lives only as long as that screen: in
// as_fake(after(1)).map the temporary lasts until the end of the full expression, so don't keep
// the reference beyond it.
FakeScreen& as_fake(const std::unique_ptr<Screen>& s) {
    return static_cast<FakeScreen&>(*s);
}

// Points the game directory at an empty folder for each test, so the only settings.json there is
// one the test writes.
class ScreenFlow : public ::testing::Test {
  protected:
    fs::path dir;
    std::string saved;
    FakeFactory factory;
    void SetUp() override {
        saved = game_dir();
        // The process id keeps test processes running at the same time out of each other's folder,
        // and remove_all clears what an earlier run with the same id may have left.
        dir = fs::temp_directory_path() / ("mirelune_flow_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        set_game_dir(dir.string());
    }
    void TearDown() override {
        // Restored before the folder goes, so the game directory never names a deleted path.
        set_game_dir(saved);
        fs::remove_all(dir);
    }
    void resolution(const std::string& r) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // anything reads it. The text goes in unescaped and must not hold quotes or backslashes.
        std::ofstream(dir / "settings.json") << "{\"resolution\": \"" << r << "\"}";
    }
    // Plays a screen that ended with this code and no network or notice set. The 1000x600 menu
    // size differs from the 1280x720 of a game, so a test can tell which one was passed on.
    std::unique_ptr<Screen> after(int code, std::optional<std::string> map = std::nullopt) {
        FakeScreen done;
        done.next_screen = code;
        done.selected_map = std::move(map);
        return build_next_screen(done, Size{1000, 600}, factory);
    }
};

}  // namespace

TEST_F(ScreenFlow, MenuSizeFollowsTheResolutionWhenItFits) {
    // Each row holds the saved resolution, the desktop and the expected menu size. 1280x800 on a
    // desktop of the same size is kept, so the limit is inclusive. 800-600 would fit, but lacks
    // the x separator and gives 1280x720.
    const std::vector<std::tuple<std::string, Size, Size>> cases = {
        {"1536x864", {1280, 1024}, {1280, 720}},  // wider than the desktop
        {"1024x900", {1280, 800}, {1280, 720}},   // taller than the desktop
        {"1024x768", {1280, 800}, {1024, 768}},  {"1280x800", {1280, 800}, {1280, 800}},
        {"800-600", {1920, 1080}, {1280, 720}},
    };
    for (const auto& [res, desktop, expected] : cases) {
        resolution(res);
        EXPECT_EQ(compute_menu_size(desktop), expected) << res;
    }
}

TEST_F(ScreenFlow, EachCodeBuildsItsScreen) {
    // Code 6 is left out because its result depends on the network; the co-op tests cover it.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "menu"},       {1, "game"},       {2, "map"},     {3, "settings"},
        {4, "host_lobby"}, {5, "join_lobby"}, {7, "map_host"}};
    for (const auto& [code, kind] : cases) {
        auto next = after(code);
        ASSERT_TRUE(next) << code;
        EXPECT_EQ(as_fake(next).kind, kind) << code;
        const Size expected = kind == "game" ? Size{1280, 720} : Size{1000, 600};
        EXPECT_EQ(as_fake(next).size, expected) << code;
    }
    // A null screen is how the end of the program is told to the caller.
    EXPECT_EQ(after(-1), nullptr);
}

TEST_F(ScreenFlow, GameWithoutSelectedMapStartsOnGdt) {
    EXPECT_EQ(as_fake(after(1)).map, "gdt");
    EXPECT_EQ(as_fake(after(1, "jnt")).map, "jnt");
}

TEST_F(ScreenFlow, CoopNeedsAConnectedNetwork) {
    FakeScreen done;
    done.next_screen = 6;
    done.selected_map = "dotb";
    done.is_host = false;
    done.network = opaque_network();
    auto coop = build_next_screen(done, Size{1000, 600}, factory);
    EXPECT_EQ(as_fake(coop).kind, "coop");
    EXPECT_EQ(as_fake(coop).size, (Size{1280, 720}));
    EXPECT_FALSE(as_fake(coop).host);
    EXPECT_EQ(as_fake(coop).map, "dotb");

    // First a handle that reports no connection, then no handle at all: both must end on the menu
    // at the menu size, with one warning.
    for (bool with_network : {true, false}) {
        factory.connected = false;
        FakeScreen gone;
        gone.next_screen = 6;
        if (with_network) gone.network = opaque_network();
        LogCapture log;
        auto next = build_next_screen(gone, Size{1000, 600}, factory);
        EXPECT_EQ(as_fake(next).kind, "menu");
        EXPECT_EQ(as_fake(next).size, (Size{1000, 600}));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0], "[WARN] Réseau non disponible, retour au menu.");
    }
}

// The partner who left while the game was being started is named on the menu, on either side.
TEST_F(ScreenFlow, ACoopGameThatCannotStartSaysWhyOnTheMenu) {
    factory.connected = false;
    for (bool host : {true, false}) {
        FakeScreen gone;
        gone.next_screen = 6;
        gone.is_host = host;
        gone.network = opaque_network();
        auto next = build_next_screen(gone, Size{1000, 600}, factory);
        ASSERT_EQ(as_fake(next).kind, "menu");
        // The text names the other side: a host reads that player 2 left, a guest that the host
        // left.
        EXPECT_EQ(as_fake(next).shown,
                  (std::vector<std::string>{host ? "Le joueur 2 a quitté la partie."
                                                 : "Le host a quitté la partie."}));
    }
}

TEST_F(ScreenFlow, ANoticeLeftByAScreenReachesTheNextOneAndOnlyThen) {
    FakeScreen done;
    done.next_screen = 4;
    done.network = opaque_network();
    done.notice = "Le joueur 2 a quitté le salon.";
    auto lobby = build_next_screen(done, Size{1000, 600}, factory);
    EXPECT_EQ(as_fake(lobby).kind, "host_lobby");
    // The host's map list hands the lobby its transport back, so the code stays.
    EXPECT_EQ(as_fake(lobby).net, done.network);
    EXPECT_EQ(as_fake(lobby).shown, (std::vector<std::string>{"Le joueur 2 a quitté le salon."}));

    // From the menu, a new lobby with a transport of its own, and nothing to say.
    auto fresh = after(4);
    EXPECT_EQ(as_fake(fresh).net, nullptr);
    EXPECT_TRUE(as_fake(fresh).shown.empty());
    EXPECT_TRUE(as_fake(after(0)).shown.empty());
}

TEST_F(ScreenFlow, HostMapSelectionGetsTheLobbyNetwork) {
    FakeScreen done;
    done.next_screen = 7;
    done.network = opaque_network();
    auto next = build_next_screen(done, Size{1000, 600}, factory);
    EXPECT_EQ(as_fake(next).kind, "map_host");
    EXPECT_EQ(as_fake(next).net, done.network);
    EXPECT_TRUE(as_fake(next).host);
}

TEST_F(ScreenFlow, LoopRecomputesTheMenuSizeAfterEveryScreen) {
    // A screen that saves a new resolution, then the menu that quits.
    struct SavingFactory : FakeFactory {
        // A local struct cannot reach the fixture's members, so the test copies the folder in
        // before the loop starts.
        fs::path dir;
        int menus = 0;
        std::vector<Size> sizes;
        std::unique_ptr<Screen> menu(Size s) override {
            sizes.push_back(s);
            auto f = make("menu", s);
            // The first menu asks for settings (3) and the second quits (-1). With settings
            // answering 0, the path is menu, settings, menu, end.
            f->next_screen = menus++ == 0 ? 3 : -1;
            return f;
        }
        std::unique_ptr<Screen> settings(Size s) override {
            // Written while the settings screen is being built, so the new resolution is on disk
            // before the second menu is sized.
            std::ofstream(dir / "settings.json") << R"({"resolution": "800x600"})";
            auto f = make("settings", s);
            f->next_screen = 0;
            return f;
        }
    } saving;
    saving.dir = dir;
    run_screen_loop(saving, Size{1920, 1080});
    ASSERT_EQ(saving.sizes.size(), 2u);
    // No settings.json exists yet at the first menu, hence the default size; the second follows
    // the 800x600 just saved.
    EXPECT_EQ(saving.sizes[0], (Size{1280, 720}));
    EXPECT_EQ(saving.sizes[1], (Size{800, 600}));
}

// The real screens: the game-over screen's "Back to menu" lies over the main menu's "Settings"
// (rows 465 to 534), and an ordinary click is still held when the menu comes up.
TEST(ScreenFlowRealScreens, GameOverClickLandsOnTheMainMenuAndStaysThere) {
    test::setup();
    test::OwnGameDir own;
    test::FakePlatform fake{1};
    seed_random(7);
    auto game = std::make_unique<Game>(1280, 720, "gdt");
    game->start();
    // Zero health only becomes a game over when the next frame runs.
    game->player->health = 0;
    fake.clock.advance(16);
    game->frame();
    ASSERT_TRUE(game->game_over);
    const Rect button = game->game_over_button();
    // Makes sure the click point is on the button; row 470 also falls within the menu's Settings
    // rows, which the test depends on.
    ASSERT_TRUE(button.collidepoint(640, 470));

    // An 80 ms click: the press in one frame, the release five frames later.
    fake.input.click(640, 470);
    fake.input.hold_button(SDL_BUTTON_LEFT);
    fake.clock.advance(16);
    game->frame();
    ASSERT_FALSE(game->running);
    ASSERT_EQ(game->next_screen, 0);

    const auto factory = make_game_screen_factory();
    std::unique_ptr<Screen> next = build_next_screen(*game, Size{1280, 720}, *factory);
    // The game is destroyed only after the next screen was built from it, and the menu's frames
    // then run without it.
    game.reset();
    ASSERT_NE(dynamic_cast<Menu*>(next.get()), nullptr);
    // With the frame that took the press, these four make the five frames of the click. The 30
    // after the release give the menu time to react wrongly, which would show as a cleared running
    // or a next_screen other than 0.
    for (int i = 0; i < 4; ++i) next->frame();
    fake.input.release_button(SDL_BUTTON_LEFT);
    for (int i = 0; i < 30; ++i) next->frame();
    EXPECT_TRUE(next->running);
    EXPECT_EQ(next->next_screen, 0);
}
