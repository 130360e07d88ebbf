#include "audio/sound.h"

#include <filesystem>

#include "engine/errors.h"
#include "engine/json_file.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/random.h"
#include "engine/window.h"

namespace mirelune {
namespace {

constexpr const char* MENU_MUSIC = "music/mirelunemenu.mp3";
constexpr const char* BACKGROUND = "fx/background/1.wav";
constexpr const char* BONUS = "fx/event/bonus.mp3";
constexpr const char* NEXT_ROUND = "fx/event/next_round.wav";
constexpr const char* PURCHASE = "fx/action/purchase.wav";
constexpr const char* ERROR_FX = "fx/action/error.wav";
constexpr const char* ZOMBIE_ATTACK = "fx/zombie/zombie_attack.wav";
constexpr int GROWLS = 21;
constexpr int QUARTER_VOLUME = MIX_MAX_VOLUME / 4;  // 0.25 of the mixer's 128

std::string asset(const std::string& relative) {
    return game_path("assets/" + relative);
}

void require_file(const std::string& relative) {
    const std::string path = asset(relative);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw AssetError(path, "fichier son introuvable");
}

// The mixer is process-wide: opened by the first bank, kept open after.
bool g_available = false;
bool g_warned = false;

bool open_mixer() {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&freq, &format, &channels) != 0) return g_available = true;
    if (SDL_WasInit(SDL_INIT_VIDEO) && !::mirelune::audio_available()) {
        // The platform start-up found no audio and has said so in the log.
        g_warned = true;
        return g_available = false;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) == 0) {
        Mix_Init(MIX_INIT_MP3);
        return g_available = true;
    }
    if (!g_warned) {
        g_warned = true;
        log_line("[WARN] Audio indisponible, le jeu continue sans son.");
    }
    return g_available = false;
}

// The one music stream: holds one track, replaced by the next bank's load.
struct MusicStream {
    Mix_Music* music = nullptr;
    std::string track;

    // Loading a track stops whatever music was playing.
    void load(const std::string& relative) {
        track = relative;
        if (!g_available) return;
        Mix_HaltMusic();
        if (music) Mix_FreeMusic(music);
        const std::string path = asset(relative);
        music = Mix_LoadMUS(path.c_str());
        if (!music) throw AssetError(path, std::string("musique illisible : ") + Mix_GetError());
    }
    void play() {
        if (g_available && music) Mix_PlayMusic(music, -1);
    }
};

MusicStream& stream() {
    static MusicStream s;
    return s;
}

}  // namespace

Sound::Sound() {
    open_mixer();
    // Every file is checked now, so a broken installation fails before play.
    for (const char* f :
         {MENU_MUSIC, BACKGROUND, BONUS, NEXT_ROUND, PURCHASE, ERROR_FX, ZOMBIE_ATTACK})
        require_file(f);
    for (int n = 1; n <= GROWLS; ++n)
        require_file("fx/zombie/ambient" + std::to_string(n) + ".wav");
    const std::string table_path = game_path("data/weapons.json");
    const ojson table = load_json_required(table_path);
    if (!table.is_object()) throw AssetError(table_path, "un objet JSON est attendu");
    for (const auto& row : table) {
        if (!row.is_object() || !row.contains("sound") || !row["sound"].is_string())
            throw AssetError(table_path, "une arme sans \"sound\"");
        const std::string file = row["sound"].get<std::string>();
        require_file("fx/weapons/" + file);
        _shot_files.insert(file);
    }

    stream().load(MENU_MUSIC);
    if (g_available) {
        const std::string path = asset(BONUS);
        _bonus = Mix_LoadWAV(path.c_str());
        if (!_bonus) throw AssetError(path, std::string("son illisible : ") + Mix_GetError());
    }
}

Sound::~Sound() {
    // Freeing a chunk halts the channels still playing it (a looping jingle included).
    for (auto& [file, c] : _cache)
        if (c) Mix_FreeChunk(c);
    if (_bonus) Mix_FreeChunk(_bonus);
}

bool Sound::mixer_open() {
    return g_available;
}
std::string Sound::music_track() {
    return stream().track;
}

Mix_Chunk* Sound::chunk(const std::string& relative) {
    auto it = _cache.find(relative);
    if (it != _cache.end()) return it->second;
    const std::string path = asset(relative);
    Mix_Chunk* c = Mix_LoadWAV(path.c_str());
    // A file that exists but cannot be decoded stays silent: one line, and play goes on.
    if (!c) log_line("[WARN] Son illisible : " + path + " (" + Mix_GetError() + ")");
    _cache.emplace(relative, c);
    return c;
}

void Sound::record(const std::string& relative) {
    if (played.size() >= PLAYED_KEPT)
        played.erase(played.begin(), played.begin() + PLAYED_KEPT / 2);
    played.push_back(relative);
}

void Sound::play_effect(const std::string& relative) {
    record(relative);
    if (!g_available) return;
    if (Mix_Chunk* c = chunk(relative)) Mix_PlayChannel(-1, c, 0);
}

void Sound::play_shoot(const std::string& file) {
    // Names may come from a co-op message: only the table's files are opened.
    if (_shot_files.count(file) == 0) return;
    play_effect("fx/weapons/" + file);
}

void Sound::preload_effects() {
    if (!g_available) return;
    for (const char* f : {PURCHASE, ERROR_FX, NEXT_ROUND, ZOMBIE_ATTACK}) chunk(f);
    for (int n = 1; n <= GROWLS; ++n) chunk("fx/zombie/ambient" + std::to_string(n) + ".wav");
    for (const std::string& file : _shot_files) chunk("fx/weapons/" + file);
}

void Sound::play_zombie() {
    play_effect("fx/zombie/ambient" + std::to_string(presentation_rng().randint(1, GROWLS)) +
                ".wav");
}
void Sound::play_purchase() {
    play_effect(PURCHASE);
}
void Sound::play_error() {
    play_effect(ERROR_FX);
}
void Sound::play_next_round() {
    play_effect(NEXT_ROUND);
}
void Sound::play_zombie_attack() {
    play_effect(ZOMBIE_ATTACK);
}

void Sound::play_bonus() {
    record(BONUS);
    if (!g_available || !_bonus) return;
    Mix_VolumeChunk(_bonus, QUARTER_VOLUME);
    const int ch = Mix_PlayChannel(-1, _bonus, -1);
    // With every channel busy nothing started: keep the channel we know of,
    // so the jingle that may still loop there can be stopped.
    if (ch >= 0) _bonus_channel = ch;
}

void Sound::stop_bonus() {
    if (!_bonus_channel) return;
    if (g_available) Mix_HaltChannel(*_bonus_channel);
    _bonus_channel.reset();
}

void Sound::play_background() {
    stream().load(BACKGROUND);
    if (!g_available) return;
    Mix_VolumeMusic(MIX_MAX_VOLUME);  // asked for 2, clamped to the maximum
    stream().play();
}

void Sound::play_music() {
    if (!g_available) return;
    Mix_VolumeMusic(QUARTER_VOLUME);
    stream().play();
}

void Sound::stop() {
    if (g_available) Mix_HaltMusic();
}

void Sound::pause_all() {
    if (!g_available) return;
    Mix_Pause(-1);
    Mix_PauseMusic();
}

void Sound::resume_all() {
    if (!g_available) return;
    Mix_Resume(-1);
    Mix_ResumeMusic();
}

}  // namespace mirelune
