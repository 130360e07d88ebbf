#pragma once
// The game's one window and the canvas that draws on it (SDL_Renderer; the
// software renderer under the dummy video driver, so tests can read pixels).
#include <SDL2/SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/color.h"
#include "engine/image.h"
#include "engine/rect.h"

namespace mirelune {

class Canvas {
  public:
    int width() const { return w_; }
    int height() const { return h_; }

    void fill(Color c);  // the whole target, clip ignored
    // Filled when border == 0, else an outline `border` pixels wide inside r.
    // radius > 0 rounds the corners. Colours with alpha < 255 blend.
    void draw_rect(const Rect& r, Color c, int border = 0, int radius = 0);
    void fill_rect(const Rect& r, Color c) { draw_rect(r, c, 0, 0); }
    // Filled when width == 0, else a ring `width` pixels thick.
    void draw_circle(int cx, int cy, int radius, Color c, int width = 0);
    void draw_line(int x1, int y1, int x2, int y2, Color c, int width = 1);

    // Draws an image at its own size, top-left at (x, y), with its colour key and opacity.
    void blit(const Image& img, int x, int y);
    // Scaled into dst (nearest neighbour).
    void blit_scaled(const Image& img, const Rect& dst);
    // Scaled into dst, rotated counter-clockwise by `degrees` about dst's centre,
    // mirrored first when flip_h. dst is the unrotated placement.
    void blit_ex(const Image& img, const Rect& dst, double degrees, bool flip_h = false);

    void set_clip(std::optional<Rect> clip);
    std::optional<Rect> clip() const { return clip_; }

    // Read-back for tests and screenshots (slow: never per frame in play).
    Color read_pixel(int x, int y);
    Image read_pixels();

    SDL_Renderer* renderer() const { return ren_; }
    // Texture for an image, uploaded once and re-uploaded when the image changes.
    SDL_Texture* texture_for(const Image& img);
    // Number of textures held by the cache (dead images are dropped as it grows).
    size_t texture_cache_size() const;
    // Drops at once the textures (and the copies made for drawing) of images that no longer
    // exist: once a screen is left, a whole map's worth.
    void drop_dead_textures();
    // The part `src` of an image without a colour key nor an opacity of its own, scaled into
    // `dst` as a plain copy (no blending), straight onto the window's surface: the pixels SDL's
    // own scaled copy of the image's texture would give, at the cost of copying them. Software
    // renderer only; false when it cannot (then draw the texture as usual).
    bool copy_scaled_opaque(const Image& img, const SDL_Rect& src, const SDL_Rect& dst);
    // The same for an image with an alpha channel blended onto the screen, as SDL's scaled blend
    // of its texture would; only a copy that lies wholly on the screen (false otherwise).
    bool blend_scaled(const Image& img, const SDL_Rect& src, const SDL_Rect& dst);

  private:
    friend class Window;
    struct TextureCache;
    SDL_Renderer* ren_ = nullptr;
    int w_ = 0, h_ = 0;
    std::optional<Rect> clip_;
    std::shared_ptr<TextureCache> cache_;
    // Binds the canvas to a (new) renderer; textures of the old one are gone.
    void attach(SDL_Renderer* ren, int w, int h);
    void draw_spans(const std::vector<SDL_Rect>& spans, Color c);
    bool draw_image(const Image& img, const SDL_Rect* dst, double degrees, bool flip_h);
    // Software-renderer fast paths (SDL's scaled blending is several times
    // slower than scaling and blending in two steps).
    SDL_Texture* scaled_texture_for(const Image& img, int w, int h);
    SDL_Texture* faded_texture_for(const Image& img);
    bool draw_large_scaled(const Image& img, SDL_Texture* tex, const SDL_Rect& dst);
    bool fill_translucent(const Rect& r, Color c);
    // One colour blended over the visible part `vis` of the window's surface.
    bool blend_colour_direct(const SDL_Rect& vis, Color c);
    // A colour-keyed opaque image straight onto the window's surface, blended at `alpha`.
    bool blit_keyed_direct(const Image& img, const SDL_Rect& dst, uint8_t alpha = 255);
    bool scaled_direct(const Image& img, const SDL_Rect& src, const SDL_Rect& dst, bool blend);
};

class Window {
  public:
    // The one window of the game (created on first open).
    static Window& instance();

    // Opens or re-opens the window: full screen at the desktop size when
    // `fullscreen`, else a w x h window. Keeps the renderer when it can.
    void open(int w, int h, bool fullscreen, const std::string& caption = "Mirelune");
    bool is_open() const { return win_ != nullptr; }
    void close();

    int width() const { return canvas_.w_; }
    int height() const { return canvas_.h_; }
    bool fullscreen() const { return fullscreen_; }
    Canvas& canvas() { return canvas_; }
    void set_caption(const std::string& caption);
    std::string caption() const;
    void set_icon(const Image& icon);
    void present();
    SDL_Window* sdl() const { return win_; }

    // Width and height of the desktop, read once after SDL_Init.
    static std::pair<int, int> desktop_size();

  private:
    Window() = default;
    SDL_Window* win_ = nullptr;
    Canvas canvas_;
    bool fullscreen_ = false;
    int req_w_ = 0, req_h_ = 0;
    std::string caption_ = "Mirelune";
    Image icon_;  // kept so a re-opened window gets it back
};

// Initialises SDL video, audio (when a device exists), events, SDL_image, SDL_ttf.
// Returns false (with a log line) only when video cannot start.
bool init_media();
void shutdown_media();
// True when SDL's audio subsystem started (the sound bank then opens the mixer).
bool audio_available();

}  // namespace mirelune
