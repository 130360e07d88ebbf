// The sound bank: which files play, the jingle's channel, the music stream's
// sequence, missing files, and a machine without audio.
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "audio/sound.h"
#include "engine/errors.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/random.h"
#include "tests/support/test_support.h"

MIRELUNE_TEST_ENV();

namespace mirelune {
namespace {

namespace fs = std::filesystem;

TEST(SoundShots, OnlyTheTablesFileNamesPlay) {
    Sound sound;
    // Every "sound" of the shipped table plays...
    for (const char* file : {"handgun.mp3", "36.wav", "37.wav", "5.wav"}) sound.play_shoot(file);
    // ...and names that no row gives play nothing (they may come from the network).
    for (const char* file : {"handgun", "", "../action/error.wav", "fx/weapons/5.wav", "38.wav"})
        sound.play_shoot(file);
    EXPECT_EQ(sound.played, (std::vector<std::string>{"fx/weapons/handgun.mp3", "fx/weapons/36.wav",
                                                      "fx/weapons/37.wav", "fx/weapons/5.wav"}));
}

TEST(SoundShots, OneShotEffectsPlayTheirFile) {
    Sound sound;
    sound.play_purchase();
    sound.play_error();
    sound.play_next_round();
    sound.play_zombie_attack();
    EXPECT_EQ(sound.played,
              (std::vector<std::string>{"fx/action/purchase.wav", "fx/action/error.wav",
                                        "fx/event/next_round.wav", "fx/zombie/zombie_attack.wav"}));
    ASSERT_TRUE(Sound::mixer_open());
    EXPECT_GE(Mix_Playing(-1), 1);  // they really reached the mixer
    Mix_HaltChannel(-1);
}

TEST(SoundGrowls, PickAmbient1To21Uniformly) {
    presentation_rng().seed(1234);
    Sound sound;
    constexpr int draws = 21 * 190;  // within what the bank keeps
    for (int i = 0; i < draws; ++i) sound.play_zombie();
    Mix_HaltChannel(-1);
    std::map<std::string, int> counts;
    for (const std::string& f : sound.played) ++counts[f];
    ASSERT_EQ(sound.played.size(), size_t(draws));
    ASSERT_EQ(counts.size(), 21u);
    for (int n = 1; n <= 21; ++n) {
        const std::string f = "fx/zombie/ambient" + std::to_string(n) + ".wav";
        // 190 expected, standard deviation about 13.5.
        EXPECT_GT(counts[f], 130) << f;
        EXPECT_LT(counts[f], 250) << f;
    }
    // A long game does not grow the record without end.
    for (int i = 0; i < 3 * int(Sound::PLAYED_KEPT); ++i) sound.play_error();
    Mix_HaltChannel(-1);
    EXPECT_LE(sound.played.size(), Sound::PLAYED_KEPT);
    EXPECT_EQ(sound.played.back(), "fx/action/error.wav");
}

TEST(SoundJingle, SecondPlayIsRememberedAndStopped) {
    Sound sound;
    sound.play_bonus();
    const auto first = sound.bonus_channel();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(Mix_VolumeChunk(Mix_GetChunk(*first), -1), MIX_MAX_VOLUME / 4);
    sound.play_bonus();
    const auto second = sound.bonus_channel();
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*first, *second);
    sound.stop_bonus();
    EXPECT_FALSE(sound.bonus_channel().has_value());
    EXPECT_EQ(Mix_Playing(*second), 0);
    EXPECT_EQ(Mix_Playing(*first), 1);  // only the remembered one is stopped
    sound.stop_bonus();                 // nothing remembered: nothing happens
    Mix_HaltChannel(-1);
}

TEST(SoundMusic, MenuThenGameSequence) {
    // The menu's bank: its track is loaded, idle, and starts at a quarter volume.
    auto menu = std::make_unique<Sound>();
    EXPECT_EQ(Sound::music_track(), "music/mirelunemenu.mp3");
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    menu->play_music();
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 4);

    // A game's bank stops the menu music by loading its own track.
    Mix_VolumeMusic(20);  // the settings store's volume
    Sound game;
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    game.play_bonus();
    game.play_background();
    EXPECT_EQ(Sound::music_track(), "fx/background/1.wav");
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);  // full volume whatever the settings say

    // Escape: the music stops, the jingle goes on looping.
    game.stop();
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    ASSERT_TRUE(game.bonus_channel().has_value());
    EXPECT_EQ(Mix_Playing(*game.bonus_channel()), 1);
    game.stop_bonus();

    // Back at the menu: a new bank, the menu track from its beginning, playing.
    menu.reset();
    Sound menu_again;
    EXPECT_EQ(Sound::music_track(), "music/mirelunemenu.mp3");
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    menu_again.play_music();
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    menu_again.stop();
}

// A copy of the sound files and the weapons table, to break one at a time.
class SoundFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(tmp.file("assets"));
        for (const char* d : {"assets/fx", "assets/music", "data"})
            fs::copy(test::game_dir() + "/" + d, tmp.file(d), fs::copy_options::recursive);
        set_game_dir(tmp.path());
    }
    void TearDown() override { set_game_dir(test::game_dir()); }
    test::TempDir tmp;
};

TEST_F(SoundFiles, MissingRequiredFileIsNamed) {
    for (const char* f : {"assets/fx/zombie/ambient7.wav", "assets/music/mirelunemenu.mp3",
                          "assets/fx/event/bonus.mp3", "assets/fx/weapons/37.wav"}) {
        const std::string path = tmp.file(f);
        fs::rename(path, path + ".gone");
        try {
            Sound sound;
            ADD_FAILURE() << "no error for " << f;
        } catch (const AssetError& e) {
            EXPECT_EQ(e.file(), path);
            EXPECT_NE(std::string(e.what()).find(f), std::string::npos) << e.what();
        }
        fs::rename(path + ".gone", path);
    }
    EXPECT_NO_THROW(Sound());
}

TEST(SoundSilent, NoAudioDeviceRunsSilentWithOneLine) {
    // Take the mixer and the audio subsystem down, and make the device fail.
    while (Mix_QuerySpec(nullptr, nullptr, nullptr) != 0) Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        LogCapture log;
        Sound menu;
        Sound game;
        EXPECT_FALSE(Sound::mixer_open());
        const auto lines = log.lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("[WARN]", 0) == 0; }),
                  1);
        EXPECT_TRUE(log.contains("Audio indisponible"));
        // Every operation is a no-op that the game goes on after.
        game.play_background();
        game.play_bonus();
        EXPECT_FALSE(game.bonus_channel().has_value());
        game.play_shoot("handgun.mp3");
        game.play_zombie();
        game.stop_bonus();
        game.stop();
        menu.play_music();
        EXPECT_EQ(game.played.size(), 3u);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Sound back;
    EXPECT_TRUE(Sound::mixer_open());
}

}  // namespace
}  // namespace mirelune
