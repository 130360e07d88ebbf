// Starting and stopping SDL and its image, font and audio parts.
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <string>

#include "engine/log.h"
#include "engine/window.h"

namespace mirelune {

namespace {
bool g_media_ready = false;
bool g_audio_ready = false;

// SDL falls back to its invisible "offscreen" driver when no display answers.
bool shows_a_window() {
    const char* d = SDL_GetCurrentVideoDriver();
    return d && std::strcmp(d, "offscreen") != 0 && std::strcmp(d, "dummy") != 0;
}
// SDL hands window titles to the window manager in the C library's character set: under the
// plain C locale it wrote our UTF-8 titles as Latin-1 bytes ("Mirelune â\302\200\302\223 ...")
// and left _NET_WM_NAME out. Only the character type is changed: numbers still read and print
// the C way.
void use_utf8_titles() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (!codeset || std::strcmp(codeset, "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}
}  // namespace

bool init_media() {
    if (g_media_ready) return true;
    use_utf8_titles();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        log_line(std::string("[WARN] Impossible d'initialiser la vidéo : ") + SDL_GetError());
        return false;
    }
    // Unless a driver was asked for, a game without a display would run on with no window at
    // all: give a display that is still starting two seconds, then stop with a clear line.
    if (!SDL_getenv("SDL_VIDEODRIVER")) {
        for (int attempt = 0; attempt < 10 && !shows_a_window(); ++attempt) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_Delay(200);
            SDL_InitSubSystem(SDL_INIT_VIDEO);
        }
        if (!shows_a_window()) {
            log_line(
                "[ERROR] Aucun affichage disponible : lancez le jeu dans une session graphique "
                "(ou sous Xvfb, voir le README).");
            SDL_Quit();
            return false;
        }
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour: pixel art
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");          // the frame limiter paces us
    g_audio_ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!g_audio_ready)
        log_line(std::string("[WARN] Pas de périphérique audio, le jeu reste muet : ") +
                 SDL_GetError());
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0)
        log_line(std::string("[WARN] SDL_image sans PNG : ") + IMG_GetError());
    if (!TTF_WasInit() && TTF_Init() != 0)
        log_line(std::string("[WARN] SDL_ttf indisponible : ") + TTF_GetError());
    g_media_ready = true;
    return true;
}

bool audio_available() {
    return g_media_ready && g_audio_ready;
}

void shutdown_media() {
    if (!g_media_ready) return;
    Window::instance().close();
    if (TTF_WasInit()) TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    g_media_ready = g_audio_ready = false;
}

}  // namespace mirelune
