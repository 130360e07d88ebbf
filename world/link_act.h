#pragma once
// What the co-op partner's machine did to the host's world in a tick, as his messages said:
// where he stands, a shot, the extractor or a power-up taken, the heart extracted, his return,
// and the game's end once nobody could play. The host applies each one to its world as it comes
// (before the tick is stepped, or after it for the game's end), and a recording keeps them, so
// that the host's game replays bit for bit.
#include <cstdint>

namespace mirelune {

enum class Link_act_kind : uint8_t {
    place = 1,  // he stands at (x, y), facing right when `value` is 1 (else left)
    shot,       // his bullet leaves (x, y) along `angle` for `value` damage
    tool,       // he took the extractor: the host's slots get it too
    bonus,      // he took the power-up numbered `value`; `effect`: its world-wide effect runs
    heart,      // he extracted the heart
    back,       // he came back after a lost connection with `value` health, at (x, y) if `at`
    end,        // nobody could play any more: the game is over
};
inline constexpr uint8_t LINK_ACT_LAST = static_cast<uint8_t>(Link_act_kind::end);

struct Link_act {
    Link_act_kind kind = Link_act_kind::place;
    double x = 0, y = 0, angle = 0;
    int64_t value = 0;
    bool at = false, effect = false;
    bool after = false;  // it came after the tick was stepped (the game's end), not before
    bool operator==(const Link_act&) const = default;
};

}  // namespace mirelune
