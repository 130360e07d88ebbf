#pragma once
// A map object for the small hand-made maps the world tests build (header-only: the world's
// SDL-free test links no test support library).
#include <string>

#include "engine/tmx_map.h"

namespace mirelune::test {

inline TmxObject tmx_object(const std::string& name, const std::string& type, double x, double y,
                            double w = 0, double h = 0) {
    TmxObject o;
    o.name = name;
    o.type = type;
    o.x = x;
    o.y = y;
    o.width = w;
    o.height = h;
    return o;
}

}  // namespace mirelune::test
