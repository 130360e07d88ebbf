#pragma once
// A one-shot death animation drawn straight onto the window after the map.
#include <memory>
#include <vector>

#include "engine/image.h"
#include "engine/rect.h"
#include "engine/window.h"

namespace mirelune {

class DeathAnimation {
  public:
    static constexpr int FRAME_W = 32, FRAME_H = 32;
    static constexpr int N_FRAMES = 6;
    static constexpr int FRAME_DELAY = 5;

    // The scaled frames are made once per strip and size and shared by every animation.
    DeathAnimation(const Image& strip, double x, double y, int zoom, double sprite_scale);
    static std::shared_ptr<const std::vector<Image>> frames_for(const Image& strip, int size);
    void update();
    void draw(Canvas& canvas, const Rect& view, int zoom) const;

    double x, y;
    int _timer = 0;
    int _frame = 0;
    bool done = false;
    std::shared_ptr<const std::vector<Image>> frames;
};

}  // namespace mirelune
