#pragma once
// A zombie of the host's world as the client shows it: where the host's "state" puts it,
// gliding between messages, drawn from the same zombie sheets as the host's own zombies.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/shown_sprite.h"
#include "game/sprite_pictures.h"

namespace mirelune {

class VisualZombie : public Shown_sprite {
  public:
    std::string zombie_type;
    std::shared_ptr<const Zombie_frames> frames;  // null when the sheet could not be loaded
    int shown_frame = -1;                         // the walking frame the host last sent
    std::optional<int64_t> net_id;  // the host's id of the zombie it shows, when the host sends one
    // Its sheet's frame now (null without a sheet).
    const Image* picture() const {
        return frames ? &(*frames)[static_cast<size_t>(shown_frame < 0 ? 0 : shown_frame)]
                      : nullptr;
    }
};

}  // namespace mirelune
