/*
 * Makes the game's token and paces the returning side's attempts on times supplied by the caller.
 */
#include "net/rejoin.h"

#include <algorithm>
#include <random>

#include "net/messages.h"

namespace mirelune {

std::string new_rejoin_token() {
    static const char* const DIGITS = "0123456789abcdef";
    std::random_device rd;
    std::string t;
    t.reserve(REJOIN_TOKEN_CHARS);
    while (t.size() < REJOIN_TOKEN_CHARS) {
        const unsigned v = rd();
        // One draw gives up to eight digits, lowest four bits first: 0x2f yields "f2000000".
        for (int i = 0; i < 8 && t.size() < REJOIN_TOKEN_CHARS; ++i)
            t += DIGITS[(v >> (4 * i)) & 15];
    }
    return t;
}

void Rejoin_schedule::lost(int64_t now_ms) {
    since_ = now_ms;
    next_try_ = now_ms;
}

bool Rejoin_schedule::due(int64_t now_ms) {
    if (!active(now_ms) || now_ms < next_try_) return false;
    // Counted from this call, so a late call causes no burst of catch-up tries.
    next_try_ = now_ms + REJOIN_RETRY_MS;
    return true;
}

int64_t Rejoin_schedule::seconds_left(int64_t now_ms) const {
    if (!active(now_ms)) return 0;
    // With 1500 ms left, 2499 / 1000 gives 2.
    return std::max<int64_t>(1, (REJOIN_WINDOW_MS - (now_ms - since_) + 999) / 1000);
}

}  // namespace mirelune
