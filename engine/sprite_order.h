#pragma once
// Sprites in the order they came: the order they move, collide and are drawn in. The world
// owns one; the map's sprite group draws it.
#include <cstddef>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/sprite.h"

namespace mirelune {

class Sprite_order {
  public:
    // Insertion order; a sprite added again after removal goes to the end;
    // adding one already present does nothing.
    void add(std::shared_ptr<Sprite> s);
    void remove(const Sprite* s);
    bool has(const Sprite* s) const { return members_.count(s) != 0; }
    void clear();
    const std::vector<std::shared_ptr<Sprite>>& sprites() const { return sprites_; }
    size_t size() const { return sprites_.size(); }
    // update() of every sprite in order (a sprite removed meanwhile is skipped).
    void update();

  private:
    std::vector<std::shared_ptr<Sprite>> sprites_;
    std::unordered_set<const Sprite*> members_;  // so has() stays cheap with many zombies
};

}  // namespace mirelune
