/*
 * Finds a tick by estimating from the milliseconds, then stepping against ms_of.
 */
#include "engine/tick_clock.h"

namespace mirelune {

int64_t Tick_clock::tick_at(int64_t ms) {
    int64_t t = ms * TICKS_PER_SECOND / 1000;
    while (ms_of(t + 1) <= ms) ++t;
    while (t > 0 && ms_of(t) > ms) --t;
    return t;
}

}  // namespace mirelune
