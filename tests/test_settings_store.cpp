// The settings store: defaults, merging, the written form and failed writes.
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "audio/sound.h"
#include "engine/json_file.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "ui/settings_manager.h"

namespace fs = std::filesystem;
using namespace mirelune;
namespace sm = mirelune::settings_manager;

namespace {

class SettingsStore : public ::testing::Test {
  protected:
    fs::path dir;
    std::string saved_dir;
    void SetUp() override {
        saved_dir = game_dir();
        dir = fs::temp_directory_path() /
              ("mirelune_settings_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        set_game_dir(dir.string());
    }
    void TearDown() override {
        set_game_dir(saved_dir);
        std::error_code ec;
        fs::permissions(dir / "settings.json", fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    void write(const std::string& text) {
        std::ofstream f(dir / "settings.json", std::ios::binary);
        f << text;
    }
    std::string read() {
        std::ifstream f(dir / "settings.json", std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

}  // namespace

TEST_F(SettingsStore, NoFileGivesTheDefaults) {
    EXPECT_DOUBLE_EQ(sm::get_master_volume(), 0.25);
    EXPECT_EQ(sm::get_resolution(), std::make_pair(1280, 720));
    EXPECT_FALSE(sm::get_fullscreen());
    EXPECT_TRUE(sm::get_music_enabled());
    const auto controls = sm::get_controls();
    ASSERT_EQ(controls.size(), 4u);
    EXPECT_EQ(controls[0], std::make_pair(std::string("MOVE UP"), 122));
    EXPECT_EQ(controls[1], std::make_pair(std::string("MOVE DOWN"), 115));
    EXPECT_EQ(controls[2], std::make_pair(std::string("MOVE LEFT"), 113));
    EXPECT_EQ(controls[3], std::make_pair(std::string("MOVE RIGHT"), 100));
}

// Unknown keys stay when they hold plain values; nested ones are dropped, as
// the store has no use for them and copying them costs one frame per level.
TEST_F(SettingsStore, FileValuesLieOverTheDefaults) {
    write(R"({"fullscreen": true, "controls": {"MOVE UP": 119, "JUMP": 32, "PAD": {"a": 1}},
              "extra": [1, 2], "note": "kept", "more": {"x": 1}, "none": null})");
    EXPECT_TRUE(sm::get_fullscreen());
    EXPECT_DOUBLE_EQ(sm::get_master_volume(), 0.25);
    EXPECT_EQ(sm::get_control("MOVE UP"), 119);
    EXPECT_EQ(sm::get_control("MOVE LEFT"), 113);
    EXPECT_EQ(sm::get_control("JUMP"), 32);
    const ojson all = sm::load();
    EXPECT_EQ(all["note"], "kept");
    EXPECT_TRUE(all.contains("none"));
    EXPECT_FALSE(all.contains("extra"));
    EXPECT_FALSE(all.contains("more"));
    EXPECT_EQ(all["controls"].size(), 5u);
    EXPECT_FALSE(all["controls"].contains("PAD"));
}

TEST_F(SettingsStore, ValuesOfTheWrongTypeKeepTheirDefaults) {
    write(
        R"({"master_volume": "loud", "fullscreen": 1, "music_enabled": "no", "resolution": 800, "controls": [1]})");
    EXPECT_DOUBLE_EQ(sm::get_master_volume(), 0.25);
    EXPECT_FALSE(sm::get_fullscreen());
    EXPECT_TRUE(sm::get_music_enabled());
    EXPECT_EQ(sm::get_resolution(), std::make_pair(1280, 720));
    EXPECT_EQ(sm::get_control("MOVE DOWN"), 115);
}

TEST_F(SettingsStore, UnreadableFilesGiveTheDefaults) {
    for (const char* text : {R"({"master_volume": 80, "fullscr)", "[1, 2, 3]", "", "\xff\xfe{"}) {
        write(text);
        EXPECT_DOUBLE_EQ(sm::get_master_volume(), 0.25) << text;
        EXPECT_EQ(sm::load(), sm::DEFAULTS()) << text;
    }
}

TEST_F(SettingsStore, ResolutionParsing) {
    const std::vector<std::pair<std::string, std::pair<int, int>>> cases = {
        {R"("1536x864")", {1536, 864}}, {R"(" 800 x 600 ")", {800, 600}},
        {R"("800-600")", {1280, 720}},  {R"("1280x720x2")", {1280, 720}},
        {R"("axb")", {1280, 720}},      {"1280", {1280, 720}},
        {R"("x720")", {1280, 720}},
    };
    for (const auto& [value, expected] : cases) {
        write(std::string(R"({"resolution": )") + value + "}");
        EXPECT_EQ(sm::get_resolution(), expected) << value;
    }
}

TEST_F(SettingsStore, VolumeIsNotRangeChecked) {
    write(R"({"master_volume": 250})");
    EXPECT_DOUBLE_EQ(sm::get_master_volume(), 2.5);
}

// Any number may stand in the file: each is brought into range before it
// becomes an integer (a mixer level, the slider's percent, a key code).
TEST_F(SettingsStore, HostileNumbersAreClampedBeforeConversion) {
    struct Case {
        const char* value;
        int level, percent;
    };
    const std::vector<Case> volumes = {
        {"1e308", MIX_MAX_VOLUME, 100},
        {"-1e308", 0, 0},
        {"-5", 0, 0},
        {"250", MIX_MAX_VOLUME, 100},
        {"18446744073709551615", MIX_MAX_VOLUME, 100},
        {"12.9", 16, 12},
        {"\"12\"", 32, 25},
    };
    for (const Case& c : volumes) {
        SCOPED_TRACE(c.value);
        write(std::string(R"({"master_volume": )") + c.value + "}");
        const ojson v = sm::load()["master_volume"];
        EXPECT_EQ(sm::mixer_level(v.is_number() ? v.get<double>() : 25.0), c.level);
        EXPECT_EQ(sm::volume_percent(v, 25), c.percent);
    }
    // 2^32 + 119 must not wrap round to 119 ("w"): codes outside 32 bits keep the default.
    write(R"({"controls": {"MOVE UP": 4294967415, "MOVE DOWN": -9999999999,
              "MOVE LEFT": 18446744073709551615, "MOVE RIGHT": 1e300, "JUMP": -2147483648}})");
    EXPECT_EQ(sm::get_control("MOVE UP"), 122);
    EXPECT_EQ(sm::get_control("MOVE DOWN"), 115);
    EXPECT_EQ(sm::get_control("MOVE LEFT"), 113);
    EXPECT_EQ(sm::get_control("MOVE RIGHT"), 100);
    EXPECT_EQ(sm::get_control("JUMP"), -2147483648);
}

TEST_F(SettingsStore, WrittenFormByteForByte) {
    ojson data = ojson::object();
    data["master_volume"] = 40;
    data["music_enabled"] = true;
    data["resolution"] = "1536x864";
    data["fullscreen"] = true;
    ojson controls = ojson::object();
    controls["MOVE UP"] = 1073741906;
    controls["MOVE DOWN"] = 115;
    controls["MOVE LEFT"] = 113;
    controls["MOVE RIGHT"] = 100;
    data["controls"] = controls;
    data["note"] = "é";
    sm::save(data);
    const std::string expected =
        "{\n"
        "  \"master_volume\": 40,\n"
        "  \"music_enabled\": true,\n"
        "  \"resolution\": \"1536x864\",\n"
        "  \"fullscreen\": true,\n"
        "  \"controls\": {\n"
        "    \"MOVE UP\": 1073741906,\n"
        "    \"MOVE DOWN\": 115,\n"
        "    \"MOVE LEFT\": 113,\n"
        "    \"MOVE RIGHT\": 100\n"
        "  },\n"
        "  \"note\": \"\\u00e9\"\n"
        "}";
    EXPECT_EQ(read(), expected);
    EXPECT_EQ(sm::get_control("MOVE UP"), 1073741906);
}

TEST_F(SettingsStore, FailedWriteIsLoggedAndKeepsTheOldContent) {
    write(R"({"master_volume": 70})");
    LogCapture log;
    if (::geteuid() == 0) {
        // Root writes through permission bits: make the file's path unwritable instead.
        fs::remove(dir / "settings.json");
        fs::create_directory(dir / "settings.json");
    } else {
        fs::permissions(dir / "settings.json", fs::perms::owner_read);
    }
    EXPECT_NO_THROW(sm::save(sm::DEFAULTS()));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("[SETTINGS] Impossible d'écrire settings.json : ", 0), 0u)
        << log.lines()[0];
    EXPECT_GT(log.lines()[0].size(),
              std::string("[SETTINGS] Impossible d'écrire settings.json : ").size());
    if (::geteuid() != 0) {
        EXPECT_EQ(read(), R"({"master_volume": 70})");
    }
}

TEST_F(SettingsStore, UnknownKeysVanishOnTheNextSaveOfTheFiveKeys) {
    write(R"({"extra": 1, "master_volume": 10})");
    ojson loaded = sm::load();
    ojson five = ojson::object();
    for (const char* k : {"master_volume", "music_enabled", "resolution", "fullscreen", "controls"})
        five[k] = loaded[k];
    sm::save(five);
    EXPECT_FALSE(sm::load().contains("extra"));
    EXPECT_DOUBLE_EQ(sm::get_master_volume(), 0.10);
}

// A file the store will not read (too long, nested too deep) gives the
// defaults with one line, however often it is asked for, and stays on disk as
// it was until the settings screen saves.
TEST_F(SettingsStore, OversizedOrDeepFilesGiveTheDefaultsAndStayUntouched) {
    const auto nested = [](size_t levels) {
        return R"({"master_volume": 80, "x": )" + std::string(levels - 1, '[') +
               std::string(levels - 1, ']') + "}";
    };
    struct Case {
        const char* name;
        std::string text;
        const char* line;  // empty when the file is read
    };
    const Case cases[] = {
        // 100,000 levels in 200 KB, the file that used to crash the game.
        {"deep and long", nested(100000),
         "[SETTINGS] settings.json ignoré (200026 octets, au plus 65536) : réglages par défaut"},
        {"deep", nested(30000),
         "[SETTINGS] settings.json ignoré (imbriqué sur plus de 32 niveaux) : réglages par défaut"},
        {"one level too deep", nested(33),
         "[SETTINGS] settings.json ignoré (imbriqué sur plus de 32 niveaux) : réglages par défaut"},
        {"long", R"({"master_volume": 80, "pad": ")" + std::string(70000, 'a') + "\"}",
         "[SETTINGS] settings.json ignoré (70032 octets, au plus 65536) : réglages par défaut"},
        {"as deep as allowed", nested(32), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        LogCapture log;
        const bool accepted = *c.line == 0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(sm::get_master_volume(), accepted ? 0.80 : 0.25);
            EXPECT_EQ(sm::get_resolution(), std::make_pair(1280, 720));
            EXPECT_FALSE(sm::load().contains("x")) << "nested values are not kept";
        }
        if (accepted) {
            EXPECT_TRUE(log.lines().empty());
        } else {
            EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
        }
        EXPECT_EQ(read(), c.text);
    }
}

// 200 MB in the file's place: refused from its size, never read into memory.
TEST_F(SettingsStore, AHugeFileIsRefusedFromItsSize) {
    write(R"({"fullscreen": true})");
    fs::resize_file(dir / "settings.json", 200u << 20);
    LogCapture log;
    EXPECT_FALSE(sm::get_fullscreen());
    EXPECT_EQ(sm::get_controls().size(), 4u);
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"[SETTINGS] settings.json ignoré (209715200 octets, au plus "
                                       "65536) : réglages par défaut"});
    EXPECT_EQ(fs::file_size(dir / "settings.json"), 200u << 20);
    // Saving from the settings screen replaces it, and the line is not repeated.
    sm::save(sm::DEFAULTS());
    EXPECT_EQ(sm::load(), sm::DEFAULTS());
    EXPECT_LT(fs::file_size(dir / "settings.json"), 1000u);
    EXPECT_EQ(log.lines().size(), 1u);
}

// A save whose temporary file cannot be made or written (no inodes, no
// descriptors, a full disk) logs the usual line and keeps the old file whole.
TEST_F(SettingsStore, ASaveThatCannotWriteKeepsTheOldFile) {
    const std::string old = "{\n  \"master_volume\": 70\n}";
    for (const WriteStep step : {WriteStep::create_temp, WriteStep::write_temp}) {
        write(old);
        LogCapture log;
        fail_text_writes_for_tests(step, step == WriteStep::create_temp ? EMFILE : ENOSPC);
        EXPECT_NO_THROW(sm::save(sm::DEFAULTS()));
        fail_text_writes_for_tests(WriteStep::none, 0);
        EXPECT_EQ(log.lines(), std::vector<std::string>{
                                   std::string("[SETTINGS] Impossible d'écrire settings.json : ") +
                                   (step == WriteStep::create_temp ? "Too many open files"
                                                                   : "No space left on device")});
        EXPECT_EQ(read(), old);
        EXPECT_DOUBLE_EQ(sm::get_master_volume(), 0.70) << "the game goes on with the old file";
        size_t files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
        EXPECT_EQ(files, 1u) << "no temporary left behind";
    }
}

// Read once, yet never stale: a file the store has cached is read again as
// soon as it changes, even in place and to the same size.
TEST_F(SettingsStore, AChangedFileIsSeenAfterItWasCached) {
    write(R"({"master_volume": 10})");
    // Only a file left alone for a few seconds is cached (see is_settled).
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    EXPECT_DOUBLE_EQ(sm::get_master_volume(), 0.10);
    EXPECT_DOUBLE_EQ(sm::get_master_volume(), 0.10);
    write(R"({"master_volume": 20})");
    EXPECT_DOUBLE_EQ(sm::get_master_volume(), 0.20);
    ojson s = sm::DEFAULTS();
    s["master_volume"] = 30;
    sm::save(s);
    EXPECT_DOUBLE_EQ(sm::get_master_volume(), 0.30);
    fs::remove(dir / "settings.json");
    EXPECT_DOUBLE_EQ(sm::get_master_volume(), 0.25);
}

namespace {

int mixer_on() {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    return Mix_QuerySpec(&freq, &format, &channels);
}

}  // namespace

// The music and the effects each take a share of the master volume; a file of the older form,
// without them, sounds as it did, "music_enabled" false still silences the music alone.
TEST_F(SettingsStore, MusicAndEffectsAreSharesOfTheMasterVolume) {
    const std::string root = game_dir();
    set_game_dir(MIRELUNE_GAME_DIR);
    const Sound bank;  // opens the mixer, with the game's sounds
    set_game_dir(root);
    if (!mixer_on()) GTEST_SKIP() << "no mixer";
    struct Case {
        const char* file;
        int music, channel;  // percent of the mixer's maximum
    };
    const Case cases[] = {
        {R"({"master_volume": 80})", 80, 80},
        {R"({"master_volume": 80, "music_enabled": false})", 0, 80},
        {R"({"master_volume": 80, "music_volume": 50, "effects_volume": 25})", 40, 20},
        {R"({"master_volume": 80, "music_volume": 1e308, "effects_volume": -4})", 80, 0},
        {R"({"master_volume": 80, "music_volume": "loud", "effects_volume": null})", 80, 80},
    };
    for (const Case& c : cases) {
        write(c.file);
        sm::apply_audio();
        EXPECT_EQ(Mix_VolumeMusic(-1), c.music * MIX_MAX_VOLUME / 100) << c.file;
        EXPECT_EQ(Mix_Volume(0, -1), c.channel * MIX_MAX_VOLUME / 100) << c.file;
    }
}

TEST_F(SettingsStore, TheWindowSizeIsOneThatFitsOrTheDefault) {
    const auto [dw, dh] = Window::desktop_size();
    const std::string fits = std::to_string(dw) + "x" + std::to_string(dh);
    const std::string too_wide = std::to_string(dw + 1) + "x" + std::to_string(dh);
    for (const auto& [value, want] : std::vector<std::pair<std::string, std::pair<int, int>>>{
             {"", {1280, 720}},
             {R"("window_size": ")" + fits + "\"", {std::max(dw, 1280), std::max(dh, 720)}},
             {R"("window_size": ")" + too_wide + "\"", {1280, 720}},
             {R"("window_size": "640x480")", {1280, 720}},
             {R"("window_size": "1600-900")", {1280, 720}},
             {R"("window_size": 1600)", {1280, 720}}}) {
        write("{" + value + "}");
        if (dw < 1280 || dh < 720) {
            EXPECT_EQ(sm::get_window_size(), (std::pair{1280, 720})) << value;
            continue;
        }
        EXPECT_EQ(sm::get_window_size(), want) << value;
    }
    EXPECT_EQ(sm::window_sizes().front(), (std::pair{1280, 720}));
    for (const auto& [w, h] : sm::window_sizes())
        if (w != 1280) {
            EXPECT_TRUE(w <= dw && h <= dh);
        }
}

// Actions beyond the four movements keep their defaults in a file of the older form, and one
// stored wrongly falls back to its default rather than to no key.
TEST_F(SettingsStore, EveryActionHasABindingInAnyFile) {
    write(R"({"controls": {"MOVE UP": 119}})");
    EXPECT_EQ(sm::get_control("MOVE UP"), 119);
    EXPECT_EQ(sm::get_control("RELOAD"), 114);
    EXPECT_EQ(sm::get_control("DEBUG OVERLAY"), 0x4000003A);
    write(R"({"controls": {"RELOAD": "r", "PAUSE": 112}})");
    EXPECT_EQ(sm::get_control("RELOAD"), 114);
    EXPECT_EQ(sm::get_control("PAUSE"), 112);
    EXPECT_EQ(sm::get_controls().size(), 4u + 2u) << "the four defaults, then the file's";
}
