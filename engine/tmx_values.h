#pragma once
// Reading map object properties by meaning rather than by the type Tiled wrote.
#include <optional>
#include <string>

#include "engine/tmx_map.h"

namespace mirelune {

// A whole number however it was written: an int, a float without fraction, or
// untyped text that is exactly a whole number ("31"). Anything else: none.
std::optional<int> property_as_int(const TmxProperties& props, const std::string& name);

}  // namespace mirelune
