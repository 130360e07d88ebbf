#pragma once
// The sound bank: one operation per sound event. Effects play on any free
// mixer channel; one streamed music track plays at a time. Without an audio
// device every operation is a no-op, but the files are still required.
#include <SDL2/SDL_mixer.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/sound_cues.h"

namespace mirelune {

class Sound : public Sound_cues {
  public:
    // Opens the mixer when it is not open, checks every sound file (AssetError
    // naming the first missing one), loads the menu music into the stream
    // (stopping whatever played) and loads the jingle.
    Sound();
    ~Sound() override;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Only a file named as the "sound" of a row of data/weapons.json plays.
    void play_shoot(const std::string& file);
    void play_zombie();  // one of the 21 growls, uniformly
    void play_purchase() override;
    void play_error() override;
    void play_next_round();
    void play_zombie_attack() override;
    void play_bonus() override;  // the jingle, looping, at a quarter volume
    void stop_bonus() override;
    void play_background();  // the in-game loop at full music volume
    void play_music();       // the menu music loaded at construction, at 0.25
    void stop();             // the music stream only
    // Holds every effect channel and the music where they are, and lets them go on.
    void pause_all();
    void resume_all();
    // Reads every one-shot effect of play (growls, shots, round, purchase) now, so that play
    // never reads a sound file and the bank's memory is taken at the start of a game.
    void preload_effects();

    // The channel the jingle was last started on.
    std::optional<int> bonus_channel() const { return _bonus_channel; }
    // False when the machine has no audio device: the game runs silent.
    static bool mixer_open();
    // The file (relative to assets/) of the track in the music stream.
    static std::string music_track();

    // The effects the bank was last asked to play, oldest first (paths relative
    // to assets/), also when silent. Tests read it; the game never does. Kept
    // to the latest PLAYED_KEPT / 2 .. PLAYED_KEPT entries so a long game does not grow it.
    static constexpr size_t PLAYED_KEPT = 4096;
    std::vector<std::string> played;

  private:
    void record(const std::string& relative);
    void play_effect(const std::string& relative);
    Mix_Chunk* chunk(const std::string& relative);

    Mix_Chunk* _bonus = nullptr;
    std::optional<int> _bonus_channel;
    std::set<std::string> _shot_files;
    std::map<std::string, Mix_Chunk*> _cache;  // one-shot effects, read on first use
};

}  // namespace mirelune
