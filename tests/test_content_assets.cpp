// The content contract: every image, sound and font the game reads exists in the game
// directory and loads with the SDL libraries at the sizes and frame counts the game assumes.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_mixer.h>
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kAssets = std::string(MIRELUNE_GAME_DIR) + "/assets/";

struct Rgba {
    uint8_t r, g, b, a;
    explicit operator uint32_t() const { return uint32_t(r) << 24 | g << 16 | b << 8 | a; }
};

// Loads an image and converts it to RGBA32 so pixels can be read uniformly.
struct Img {
    SDL_Surface* s = nullptr;
    explicit Img(const std::string& rel) {
        SDL_Surface* raw = IMG_Load((kAssets + rel).c_str());
        if (raw) {
            s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Img() { SDL_FreeSurface(s); }
    Img(const Img&) = delete;
    Img& operator=(const Img&) = delete;
    int w() const { return s->w; }
    int h() const { return s->h; }
    Rgba at(int x, int y) const {
        Rgba c;
        std::memcpy(&c, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
        return c;
    }
    // Opaque pixels inside a 32 x 32 frame of a strip.
    int opaque_in_frame(int f) const {
        int n = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) n += at(32 * f + x, y).a > 0;
        return n;
    }
    bool frames_equal(int a, int b) const {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (uint32_t(at(32 * a + x, y)) != uint32_t(at(32 * b + x, y))) return false;
        return true;
    }
};

// Opens the libraries once for the whole file. A failure fails every test instead of
// being reported as a skip by CTest.
bool open_media() {
    static const bool ok = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 0);  // Mix_OpenAudio works on the dummy driver
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        if (SDL_Init(SDL_INIT_AUDIO) != 0) return false;
        IMG_Init(IMG_INIT_PNG);
        if (TTF_Init() != 0) return false;
        Mix_Init(MIX_INIT_MP3);
        return Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0;
    }();
    return ok;
}

class ContentAssets : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(open_media()) << SDL_GetError() << " / " << Mix_GetError();
    }
};

// The pictures that go into the sprite group are flattened onto black and keyed on pure
// black: a half-transparent pixel would turn into a dark fringe, an opaque pure-black one
// into a hole.
void expect_keyable(const Img& img, const std::string& name) {
    int partial = 0, black = 0;
    for (int y = 0; y < img.h(); ++y)
        for (int x = 0; x < img.w(); ++x) {
            Rgba c = img.at(x, y);
            if (c.a > 0 && c.a < 255) ++partial;
            if (c.a == 255 && c.r == 0 && c.g == 0 && c.b == 0) ++black;
        }
    EXPECT_EQ(partial, 0) << name << " has half-transparent pixels";
    EXPECT_EQ(black, 0) << name << " has opaque pure-black pixels";
}

TEST_F(ContentAssets, CharacterSheetsHoldEightDistinctWalkFramesOnTheKeyedBackground) {
    for (const char* rel : {"player/player.png", "player/player2.png", "npc/zombies/german.png",
                            "npc/zombies/boss.png"}) {
        SCOPED_TRACE(rel);
        Img img(rel);
        ASSERT_NE(img.s, nullptr) << IMG_GetError();
        EXPECT_GE(img.w(), 256);
        EXPECT_GE(img.h(), 32);
        for (int f = 0; f < 8; ++f)
            EXPECT_GT(img.opaque_in_frame(f), 150) << "frame " << f << " is empty";
        // The walk cycle animates: neighbouring frames 0-5 differ, and the cycle wraps.
        for (int f = 0; f < 6; ++f) EXPECT_FALSE(img.frames_equal(f, (f + 1) % 6)) << "frame " << f;
        expect_keyable(img, rel);
    }
}

TEST_F(ContentAssets, BossIsClearlyBiggerThanTheZombie) {
    Img z("npc/zombies/german.png"), b("npc/zombies/boss.png");
    ASSERT_NE(z.s, nullptr);
    ASSERT_NE(b.s, nullptr);
    EXPECT_GT(b.opaque_in_frame(0), z.opaque_in_frame(0) * 3 / 2);
}

TEST_F(ContentAssets, DeathStripsHaveAtLeastSixChangingFramesAsTheFirstGifImage) {
    for (const char* rel : {"npc/zombies/death_german.gif", "npc/zombies/death_boss.gif"}) {
        SCOPED_TRACE(rel);
        Img img(rel);
        ASSERT_NE(img.s, nullptr) << IMG_GetError();
        EXPECT_EQ(img.h(), 32);
        EXPECT_GE(img.w(), 6 * 32);
        EXPECT_EQ(img.w() % 32, 0);
        EXPECT_GT(img.opaque_in_frame(0), 150);
        for (int f = 0; f + 1 < 6; ++f) EXPECT_FALSE(img.frames_equal(f, f + 1)) << "frame " << f;
        // The corners stay clear: the strip is cut and keyed, it must not show a box.
        EXPECT_EQ(img.at(0, 0).a, 0);
        EXPECT_EQ(img.at(img.w() - 1, 0).a, 0);
    }
}

TEST_F(ContentAssets, EveryWeaponImageIsAHorizontalGunOfHandSize) {
    // Every row of the weapons table names assets/weapons/<category>/<id>.png.
    const char* guns[] = {"handgun/1.png",        "handgun/2.png", "smg/31.png",
                          "smg/32.png",           "smg/36.png",    "assault_rifle/37.png",
                          "assault_rifle/38.png", "shotgun/5.png", "shotgun/6.png"};
    std::set<std::vector<uint8_t>> seen;
    for (const char* g : guns) {
        SCOPED_TRACE(g);
        Img img(std::string("weapons/") + g);
        ASSERT_NE(img.s, nullptr) << IMG_GetError();
        EXPECT_GE(img.w(), 14);
        EXPECT_LE(img.w(), 32);
        EXPECT_GE(img.h(), 6);
        EXPECT_LE(img.h(), 12);
        EXPECT_GT(img.w(), img.h());
        std::vector<uint8_t> bytes(static_cast<uint8_t*>(img.s->pixels),
                                   static_cast<uint8_t*>(img.s->pixels) + img.s->pitch * img.h());
        bytes.push_back(uint8_t(img.w()));
        EXPECT_TRUE(seen.insert(bytes).second) << "same picture as another gun";
    }
}

TEST_F(ContentAssets, PickupsPerksAndHudPicturesHaveTheirSizes) {
    struct Case {
        std::string rel;
        int min_w, max_w, min_h, max_h;
        bool keyed;  // drawn in the sprite group with the black key
    };
    std::vector<Case> cases;
    for (const char* b : {"carnage", "full_ammo", "invicible", "annihilation"})
        cases.push_back({std::string("bonus/") + b + ".png", 32, 32, 32, 32, true});
    for (const char* p :
         {"resurrection", "speed", "double_damage", "resistance", "fourth_weapon", "mystery"}) {
        cases.push_back({std::string("perks/") + p + ".png", 32, 32, 32, 32, false});
        cases.push_back({std::string("perks/h_") + p + ".png", 32, 32, 32, 32, true});
    }
    cases.push_back({"perks/extractor.png", 20, 40, 20, 40, false});
    cases.push_back({"hud/tool_slot.png", 32, 64, 32, 64, false});
    cases.push_back({"hud/perks_slot.png", 32, 64, 32, 64, false});
    cases.push_back({"icon/icon.ico", 32, 256, 32, 256, false});
    for (auto& c : cases) {
        SCOPED_TRACE(c.rel);
        Img img(c.rel);
        ASSERT_NE(img.s, nullptr) << IMG_GetError();
        EXPECT_GE(img.w(), c.min_w);
        EXPECT_LE(img.w(), c.max_w);
        EXPECT_GE(img.h(), c.min_h);
        EXPECT_LE(img.h(), c.max_h);
        if (c.keyed) expect_keyable(img, c.rel);
    }
}

TEST_F(ContentAssets, EveryPickupCarriesTheGreenGlow) {
    for (const char* b : {"carnage", "full_ammo", "invicible", "annihilation"}) {
        SCOPED_TRACE(b);
        Img img(std::string("bonus/") + b + ".png");
        ASSERT_NE(img.s, nullptr);
        int green = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                Rgba c = img.at(x, y);
                green += c.a && c.g > c.r + 40 && c.g > c.b + 30;
            }
        EXPECT_GT(green, 100);
    }
}

TEST_F(ContentAssets, FontsOpen) {
    for (const char* f : {"font/rubik.ttf", "font/default.ttf"}) {
        TTF_Font* font = TTF_OpenFont((kAssets + f).c_str(), 24);
        EXPECT_NE(font, nullptr) << f << ": " << TTF_GetError();
        if (font) TTF_CloseFont(font);
    }
}

// --- Sounds -----------------------------------------------------------------------------------

struct Wav {
    int rate = 0, bits = 0, channels = 0;
    std::vector<int16_t> pcm;
};

// Reads a plain PCM WAV; fails the test when the header is not the one the game's files use.
Wav read_wav(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> d((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    Wav w;
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) || std::memcmp(d.data() + 8, "WAVE", 4))
        return w;
    for (size_t p = 12; p + 8 <= d.size();) {
        uint32_t len;
        std::memcpy(&len, d.data() + p + 4, 4);
        if (!std::memcmp(d.data() + p, "fmt ", 4) && len >= 16) {
            uint16_t ch, bits;
            uint32_t rate;
            std::memcpy(&ch, d.data() + p + 10, 2);
            std::memcpy(&rate, d.data() + p + 12, 4);
            std::memcpy(&bits, d.data() + p + 22, 2);
            w.channels = ch, w.rate = int(rate), w.bits = bits;
        } else if (!std::memcmp(d.data() + p, "data", 4)) {
            size_t n = std::min<size_t>(len, d.size() - p - 8) / 2;
            w.pcm.resize(n);
            std::memcpy(w.pcm.data(), d.data() + p + 8, n * 2);
        }
        p += 8 + len + (len & 1);
    }
    return w;
}

int peak(const std::vector<int16_t>& v) {
    int p = 0;
    for (int16_t s : v) p = std::max(p, std::abs(int(s)));
    return p;
}

std::vector<std::string> wav_effects() {
    std::vector<std::string> v = {"fx/background/1.wav",         "fx/event/next_round.wav",
                                  "fx/action/purchase.wav",      "fx/action/error.wav",
                                  "fx/zombie/zombie_attack.wav", "fx/weapons/36.wav",
                                  "fx/weapons/37.wav",           "fx/weapons/5.wav"};
    for (int k = 1; k <= 21; ++k) v.push_back("fx/zombie/ambient" + std::to_string(k) + ".wav");
    return v;
}

TEST_F(ContentAssets, WavFilesAre44kHz16BitLoadAndNeitherClipNorWhisper) {
    for (auto& rel : wav_effects()) {
        SCOPED_TRACE(rel);
        Wav w = read_wav(kAssets + rel);
        EXPECT_EQ(w.rate, 44100);
        EXPECT_EQ(w.bits, 16);
        ASSERT_FALSE(w.pcm.empty());
        // Effects play at the default quarter volume: audible there, never at full scale. The
        // background loop plays at full music volume, so it only has to stay above a whisper.
        const bool bed = rel == "fx/background/1.wav";
        EXPECT_LT(peak(w.pcm), bed ? 32768 / 4 : 32700);
        EXPECT_GT(peak(w.pcm), bed ? 32768 / 20 : 32768 / 5);
        Mix_Chunk* c = Mix_LoadWAV((kAssets + rel).c_str());
        EXPECT_NE(c, nullptr) << Mix_GetError();
        if (c) Mix_FreeChunk(c);
    }
}

TEST_F(ContentAssets, TheTwentyOneGrowlsAreAllDifferent) {
    std::set<std::vector<int16_t>> seen;
    std::set<size_t> lengths;
    for (int k = 1; k <= 21; ++k) {
        Wav w = read_wav(kAssets + "fx/zombie/ambient" + std::to_string(k) + ".wav");
        EXPECT_TRUE(seen.insert(w.pcm).second) << "growl " << k << " repeats another";
        lengths.insert(w.pcm.size() / 4410);  // tenths of a second (mono)
    }
    // Not one growl with small variations: their lengths spread too.
    EXPECT_GE(lengths.size(), 8u);
}

TEST_F(ContentAssets, BackgroundAmbienceLoopsWithoutAJump) {
    Wav w = read_wav(kAssets + "fx/background/1.wav");
    ASSERT_GT(w.pcm.size(), size_t(15 * 44100 * w.channels));
    // The step from the last sample back to the first is no bigger than the steps inside.
    int max_step = 0;
    for (size_t i = 1; i < w.pcm.size(); ++i)
        max_step = std::max(max_step, std::abs(w.pcm[i] - w.pcm[i - 1]));
    int wrap = std::abs(int(w.pcm.front()) - int(w.pcm.back()));
    EXPECT_LE(wrap, max_step);
}

int chunk_ms(const Mix_Chunk* c) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    int bytes = SDL_AUDIO_BITSIZE(format) / 8;
    return int(int64_t(c->alen) * 1000 / (int64_t(freq) * channels * bytes));
}

TEST_F(ContentAssets, Mp3FilesDecodeWithTheirLengths) {
    struct Case {
        const char* rel;
        int min_ms, max_ms;
    };
    const Case cases[] = {
        {"fx/weapons/handgun.mp3", 100, 2000},
        {"fx/event/bonus.mp3", 500, 6000},
        {"music/mirelunemenu.mp3", 60000, 180000},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.rel);
        Mix_Chunk* chunk = Mix_LoadWAV((kAssets + c.rel).c_str());
        ASSERT_NE(chunk, nullptr) << Mix_GetError();
        int ms = chunk_ms(chunk);
        EXPECT_GE(ms, c.min_ms);
        EXPECT_LE(ms, c.max_ms);
        // Loud enough and unclipped after decoding (16-bit samples from the mixer).
        std::vector<int16_t> pcm(chunk->alen / 2);
        std::memcpy(pcm.data(), chunk->abuf, pcm.size() * 2);
        EXPECT_GT(peak(pcm), 32768 / 5);
        EXPECT_LT(peak(pcm), 32767);
        Mix_FreeChunk(chunk);
    }
}

TEST_F(ContentAssets, MusicStreamsOpen) {
    for (const char* rel : {"music/mirelunemenu.mp3", "fx/background/1.wav"}) {
        Mix_Music* m = Mix_LoadMUS((kAssets + rel).c_str());
        ASSERT_NE(m, nullptr) << rel << ": " << Mix_GetError();
        EXPECT_GE(Mix_MusicDuration(m), 15.0) << rel;
        Mix_FreeMusic(m);
    }
    Mix_Music* menu = Mix_LoadMUS((kAssets + "music/mirelunemenu.mp3").c_str());
    ASSERT_NE(menu, nullptr);
    EXPECT_GE(Mix_MusicDuration(menu), 60.0);
    Mix_FreeMusic(menu);
}

}  // namespace
