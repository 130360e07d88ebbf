#pragma once
// Scrolling tile-map renderer with a layered sprite group. The tile layers
// at or below the group's layer index are composed into chunk textures, and so
// are those above, so a frame draws the map in a few copies. A chunk is made
// when the view first comes near it (the tiles' pixels are prepared once), and
// only so many are kept, so opening a map is quick and a large one stays small.
// With a worker thread, the chunks around the view are made ahead on it.
#include <functional>
#include <memory>
#include <vector>

#include "engine/rect.h"
#include "engine/sprite.h"
#include "engine/sprite_order.h"
#include "engine/tmx.h"
#include "engine/window.h"

namespace mirelune {

// Where the chunks the view has not reached yet are made: on the drawing thread, a few a
// frame, or on a thread of the renderer's own. The chunks in view are made when first seen
// either way, so both draw the same pixels.
enum class Chunk_making { first_sight, worker };

class MapRenderer {
  public:
    MapRenderer(const TmxImageMap& map, int screen_w, int screen_h,
                Chunk_making making = Chunk_making::first_sight);
    ~MapRenderer();
    MapRenderer(const MapRenderer&) = delete;
    MapRenderer& operator=(const MapRenderer&) = delete;

    void set_zoom(int zoom);  // whole number >= 1
    int zoom() const { return zoom_; }
    // The part of the world shown, in map pixels (screen size / zoom).
    Rect view() const { return view_; }
    // Centres the view on a map point; the view is held inside the map when the
    // map is larger than the view.
    void center(double x, double y);
    const TmxImageMap& map() const { return map_; }
    int map_pixel_width() const;
    int map_pixel_height() const;
    // Top-left of the map in map pixels: 0, 0 except for infinite maps whose
    // chunks reach negative cells.
    int map_pixel_left() const;
    int map_pixel_top() const;
    int tile_layer_count() const;

    // Draws tile layers first..last (inclusive, clipped to the stack) at the current view.
    void draw_layers(Canvas& canvas, int first, int last);
    // Chunks the worker made that were drawn or kept ready (0 without a worker).
    uint64_t chunks_from_worker() const;
    // World point -> screen point ((x - view.left) * zoom, ...), truncated.
    std::pair<int, int> to_screen(double x, double y) const;

  private:
    struct Baked;
    const TmxImageMap& map_;
    int screen_w_, screen_h_;
    int zoom_ = 1;
    Rect view_;
    double cx_ = 0, cy_ = 0;
    Chunk_making making_;
    std::unique_ptr<Baked> baked_;
    void recompute_view();
};

class SpriteGroup {
  public:
    // Its own sprites, or `order`'s (a world's), which outlives the group.
    SpriteGroup(MapRenderer& renderer, int default_layer);
    SpriteGroup(MapRenderer& renderer, int default_layer, Sprite_order& order);
    SpriteGroup(const SpriteGroup&) = delete;  // it may point into itself
    SpriteGroup& operator=(const SpriteGroup&) = delete;

    // Insertion order; a sprite added again after removal goes to the end;
    // adding one already present does nothing.
    void add(std::shared_ptr<Sprite> s) { order_->add(std::move(s)); }
    // A sprite the screen shows but the world does not hold (the co-op partner, the client's
    // view of the host's zombies): drawn after the world's, never moved by its rules.
    void show(std::shared_ptr<Sprite> s) { shown_.add(std::move(s)); }
    // Out of whichever list holds it.
    void remove(const Sprite* s) {
        order_->remove(s);
        shown_.remove(s);
    }
    bool has(const Sprite* s) const { return order_->has(s) || shown_.has(s); }
    void clear() {
        order_->clear();
        shown_.clear();
    }
    // The world's sprites (or the group's own), then those only shown.
    const std::vector<std::shared_ptr<Sprite>>& sprites() const { return order_->sprites(); }
    const std::vector<std::shared_ptr<Sprite>>& shown() const { return shown_.sprites(); }
    size_t size() const { return order_->size() + shown_.size(); }

    // update() of every sprite in order (a sprite removed meanwhile is skipped).
    void update() { order_->update(); }
    void center(double x, double y) { renderer_.center(x, y); }
    // What to draw for a sprite (null: nothing); the sprites hold no pictures of their own.
    using Picture = std::function<const Image*(const Sprite&)>;
    void set_pictures(Picture pictures) { pictures_ = std::move(pictures); }
    // Sprites drawn a second time, faint, over the layers above them, so that a player under
    // a canopy or a roof stays in sight; where nothing covers him the faint copy lands on his
    // own pixels and changes nothing.
    using Filter = std::function<bool(const Sprite&)>;
    void set_seen_through(Filter seen_through) { seen_through_ = std::move(seen_through); }
    // Opacity of that second copy.
    static constexpr uint8_t SEEN_THROUGH_ALPHA = 110;
    // Layers 0..layer, the sprites (their picture scaled by the zoom, black as colour
    // key already on the image), then the layers above.
    void draw(Canvas& canvas);

    MapRenderer& renderer() { return renderer_; }
    int default_layer() const { return layer_; }

  private:
    MapRenderer& renderer_;
    int layer_;
    Sprite_order own_;
    Sprite_order* order_;
    Sprite_order shown_;
    Picture pictures_;
    Filter seen_through_;
    // The faint copies, by picture (its pixels and their version); a handful of walk frames.
    struct Faint {
        const void* id;
        uint64_t version;
        Image image;
    };
    std::vector<Faint> faint_;
    const Image& faint_copy(const Image& image);
    void draw_sprite(Canvas& canvas, const Sprite& s, const Image& image);
};

}  // namespace mirelune
