/*
 * Turns a property into an int according to its stored type, giving none rather than a rounded or
 * clipped value.
 */
#include "engine/tmx_values.h"

#include <cmath>
#include <limits>

namespace mirelune {

std::optional<int> property_as_int(const TmxProperties& props, const std::string& name) {
    const TmxProperty* p = find_property(props, name);
    if (!p) return std::nullopt;
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    switch (p->type) {
        case TmxProperty::Type::Int:
            if (p->int_value < lo || p->int_value > hi) return std::nullopt;
            return static_cast<int>(p->int_value);
        case TmxProperty::Type::Float:
            // NaN differs from itself and so fails the first test; infinities pass it but fail the
            // range.
            if (std::floor(p->float_value) != p->float_value || p->float_value < lo ||
                p->float_value > hi)
                return std::nullopt;
            return static_cast<int>(p->float_value);
        case TmxProperty::Type::String:
            try {
                size_t used = 0;
                const int v = std::stoi(p->text, &used);
                // stoi stops at the first character it cannot use: "31px" gives used 2 of 4, so
                // none.
                if (used == p->text.size()) return v;
            } catch (...) {
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace mirelune
