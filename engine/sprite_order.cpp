#include "engine/sprite_order.h"

#include <algorithm>
#include <iterator>

namespace mirelune {

void Sprite_order::add(std::shared_ptr<Sprite> s) {
    if (!s || members_.count(s.get())) return;
    members_.insert(s.get());
    sprites_.push_back(std::move(s));
}

void Sprite_order::remove(const Sprite* s) {
    if (!members_.erase(s)) return;
    // From the back: the sprites that come and go (visual zombies, items) are the latest added,
    // so taking a whole wave off stays linear.
    const auto it = std::find_if(sprites_.rbegin(), sprites_.rend(),
                                 [s](const std::shared_ptr<Sprite>& p) { return p.get() == s; });
    sprites_.erase(std::next(it).base());
}

void Sprite_order::clear() {
    sprites_.clear();
    members_.clear();
}

void Sprite_order::update() {
    // A copy: updates may add or remove sprites (a zombie killed, a drop spawned).
    const std::vector<std::shared_ptr<Sprite>> snapshot = sprites_;
    for (const auto& s : snapshot)
        if (has(s.get())) s->update();
}

}  // namespace mirelune
