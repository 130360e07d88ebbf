// The one window and its renderer: opening, captions, icon, presenting, the desktop size.
#include "engine/window.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <tuple>

namespace mirelune {

Window& Window::instance() {
    static Window w;
    return w;
}

namespace {
SDL_Renderer* create_renderer(SDL_Window* win) {
    const char* drv = SDL_GetCurrentVideoDriver();
    const bool headless =
        drv && (std::strcmp(drv, "dummy") == 0 || std::strcmp(drv, "offscreen") == 0);
    SDL_Renderer* ren = nullptr;
    if (!headless) ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED);
    if (!ren) ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    return ren;
}
}  // namespace

void Window::open(int w, int h, bool fullscreen, const std::string& caption) {
    if (!init_media()) throw std::runtime_error(std::string("[ERROR] SDL : ") + SDL_GetError());
    caption_ = caption;
    if (win_ && fullscreen == fullscreen_ && (fullscreen || (w == req_w_ && h == req_h_))) {
        SDL_SetWindowTitle(win_, caption_.c_str());
        return;
    }
    // A change of size or mode builds a new window and renderer: the same on
    // every video driver, and the texture cache refills itself on the next draw.
    close();
    int cw = std::max(1, w), ch = std::max(1, h);
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (fullscreen) {
        std::tie(cw, ch) = desktop_size();
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    win_ = SDL_CreateWindow(caption_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, cw,
                            ch, flags);
    if (!win_) throw std::runtime_error(std::string("[ERROR] fenêtre : ") + SDL_GetError());
    SDL_Renderer* ren = create_renderer(win_);
    if (!ren) {
        SDL_DestroyWindow(win_);
        win_ = nullptr;
        throw std::runtime_error(std::string("[ERROR] rendu : ") + SDL_GetError());
    }
    if (!fullscreen) SDL_GetWindowSize(win_, &cw, &ch);
    fullscreen_ = fullscreen;
    req_w_ = w;
    req_h_ = h;
    canvas_.attach(ren, cw, ch);
    if (icon_) set_icon(icon_);
    SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
    SDL_RenderClear(ren);
}

void Window::close() {
    SDL_Renderer* ren = canvas_.ren_;
    canvas_.attach(nullptr, 0, 0);  // textures go before their renderer
    if (ren) SDL_DestroyRenderer(ren);
    if (win_) SDL_DestroyWindow(win_);
    win_ = nullptr;
    canvas_.ren_ = nullptr;
    canvas_.w_ = canvas_.h_ = 0;
}

void Window::set_caption(const std::string& caption) {
    caption_ = caption;
    if (win_) SDL_SetWindowTitle(win_, caption_.c_str());
}

std::string Window::caption() const {
    return caption_;
}

void Window::set_icon(const Image& icon) {
    icon_ = icon;
    if (!win_ || !icon) return;
    // SDL takes a plain surface: bake key and opacity into its alpha.
    Image baked = Image::create(icon.width(), icon.height(), true);
    baked.blit(icon, 0, 0);
    SDL_SetWindowIcon(win_, baked.surface());
}

void Window::present() {
    if (canvas_.ren_) SDL_RenderPresent(canvas_.ren_);
}

std::pair<int, int> Window::desktop_size() {
    static std::optional<std::pair<int, int>> cached;
    if (cached) return *cached;
    init_media();  // answers at once when already started
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) return {1280, 720};
    cached = std::make_pair(m.w, m.h);
    return *cached;
}

}  // namespace mirelune
