// Where settings.json lives: the game directory while it is writable, the
// player's own directory (XDG, through SDL) when it is read-only, as installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    std::string saved_xdg;
    bool had_xdg = false;

    void SetUp() override {
        saved_dir = game_dir();
        if (const char* x = std::getenv("XDG_DATA_HOME")) had_xdg = true, saved_xdg = x;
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
        if (had_xdg)
            ::setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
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
