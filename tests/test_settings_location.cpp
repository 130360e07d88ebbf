// Where settings.json lives: the game directory while it is writable, the
// player's own directory (by the XDG rule) when it is read-only, as installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/log.h"
#include "engine/paths.h"
#include "ui/settings_location.h"
#include "ui/settings_manager.h"

namespace fs = std::filesystem;
using namespace mirelune;
namespace sm = mirelune::settings_manager;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A private game directory and a private XDG data home for each test.
class SettingsLocation : public ::testing::Test {
  protected:
    fs::path root, game, data_home;
    std::string saved_dir;
    std::optional<std::string> saved_xdg, saved_home;

    static std::optional<std::string> env(const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void put_env(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }

    void SetUp() override {
        saved_dir = game_dir();
        saved_xdg = env("XDG_DATA_HOME");
        saved_home = env("HOME");
        root = fs::temp_directory_path() /
               ("mirelune_location_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        game = root / "game";
        data_home = root / "data";
        fs::create_directories(game);
        fs::create_directories(data_home);
        ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
        set_game_dir(game.string());
    }
    void TearDown() override {
        set_game_dir(saved_dir);
        put_env("XDG_DATA_HOME", saved_xdg);
        put_env("HOME", saved_home);
        std::error_code ec;
        fs::permissions(game, fs::perms::owner_all, ec);
        fs::remove_all(root, ec);
    }
    void make_game_read_only() {
        fs::permissions(game, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    fs::path player_file() const { return data_home / "mirelune" / "settings.json"; }
};

}  // namespace

TEST_F(SettingsLocation, WritableGameDirectoryKeepsTheFileThere) {
    EXPECT_EQ(sm::settings_path(), (game / "settings.json").string());
    ojson s = sm::DEFAULTS();
    s["master_volume"] = 60;
    sm::save(s);
    EXPECT_TRUE(fs::exists(game / "settings.json"));
    EXPECT_FALSE(fs::exists(player_file()));
    EXPECT_DOUBLE_EQ(sm::get_master_volume(), 0.60);
}

// Root too: the directory's mode decides, not root's power to write anywhere.
TEST_F(SettingsLocation, ReadOnlyGameDirectoryMovesTheFileToThePlayersDirectory) {
    // The same save in both places gives the same bytes: the written form does not change.
    ojson s = sm::DEFAULTS();
    s["fullscreen"] = true;
    s["resolution"] = "1536x864";
    sm::save(s);
    const std::string in_game_dir = slurp(game / "settings.json");
    fs::remove(game / "settings.json");

    make_game_read_only();
    EXPECT_EQ(sm::settings_path(), player_file().string());
    LogCapture log;
    sm::log_settings_path();
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "[SETTINGS] Fichier des réglages : " + player_file().string());

    sm::save(s);
    EXPECT_FALSE(fs::exists(game / "settings.json"));
    ASSERT_TRUE(fs::exists(player_file()));
    EXPECT_EQ(slurp(player_file()), in_game_dir);
    EXPECT_TRUE(sm::get_fullscreen());  // read back from the player's file
    EXPECT_EQ(sm::get_resolution(), std::make_pair(1536, 864));
}

TEST_F(SettingsLocation, WritableMeansTheDirectoryGrantsWriting) {
    std::ofstream(root / "plain_file") << "x";
    EXPECT_TRUE(sm::dir_is_writable(game.string()));
    EXPECT_FALSE(sm::dir_is_writable((root / "missing").string()));
    EXPECT_FALSE(sm::dir_is_writable((root / "plain_file").string()));
    make_game_read_only();
    EXPECT_FALSE(sm::dir_is_writable(game.string()));
}

// XDG_DATA_HOME counts only when it holds an absolute path; otherwise the file
// goes under $HOME/.local/share, never under the root or the current folder.
TEST_F(SettingsLocation, DataHomeMustBeAnAbsolutePath) {
    make_game_read_only();
    const fs::path home = root / "home";
    fs::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    const fs::path fallback = home / ".local/share/mirelune";
    struct Case {
        const char* name;
        std::optional<std::string> xdg;
        fs::path expected;
    };
    const Case cases[] = {
        {"unset", std::nullopt, fallback},
        {"empty", std::string(), fallback},
        {"relative", std::string("rel/data"), fallback},
        {"dot", std::string("."), fallback},
        {"absolute", (root / "xdg/").string(), root / "xdg/mirelune"},
    };
    const fs::path cwd = fs::current_path();
    fs::current_path(root);  // where a relative value would land
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home / ".local");
        put_env("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(sm::settings_path(), (c.expected / "settings.json").string());
        // The folder is made at once, private to the player, with any folder above it.
        for (fs::path p = c.expected; p != root && p != home; p = p.parent_path()) {
            ASSERT_TRUE(fs::is_directory(p)) << p;
            EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_all) << p;
        }
        sm::save(sm::DEFAULTS());
        EXPECT_TRUE(fs::exists(c.expected / "settings.json"));
    }
    EXPECT_FALSE(fs::exists(root / "rel")) << "nothing relative to the current folder";
    EXPECT_FALSE(fs::exists(root / "mirelune"));
    fs::current_path(cwd);

    // Without a home that is a path, the game directory stays and a save fails
    // with the usual line, rather than writing under the root.
    ::unsetenv("XDG_DATA_HOME");
    for (const char* no_home : {"", "relative/home"}) {
        ::setenv("HOME", no_home, 1);
        EXPECT_EQ(sm::settings_path(), (game / "settings.json").string()) << no_home;
    }
    ::unsetenv("HOME");
    EXPECT_EQ(sm::settings_path(), (game / "settings.json").string());
}
