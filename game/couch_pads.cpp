#include "game/couch_pads.h"

namespace mirelune {
namespace {

// Played with: a stick past its dead zone or a button held, Start aside (Start alone is how a
// newcomer asks to join).
bool played_with(const PadState& pad) {
    if (!pad.connected) return false;
    PadState rest = pad;
    rest.set(PAD_START, false);
    return pad_in_use(rest);
}

}  // namespace

void Couch_pads::claim_player1_pad(const InputSnapshot& in) {
    if (player1_pad_ != NONE && !in.pads[player1_pad_].connected) player1_pad_ = NONE;
    if (player1_pad_ != NONE || in.first_pad < 0 || in.first_pad == player2_pad_) return;
    if (played_with(in.pads[in.first_pad])) player1_pad_ = in.first_pad;
}

void Couch_pads::tap(int pad, bool may_join, Outcome& out) {
    if (pad == player1_pad_ || pad == player2_pad_) {
        out.pause = true;
        return;
    }
    if (player2_unplugged()) {
        // Another pad picked up in the unplugged one's place.
        player2_pad_ = pad;
        out.replugged = true;
        return;
    }
    if (player2_in_ || !may_join) return;
    player2_in_ = true;
    player2_pad_ = pad;
    out.join = true;
}

Couch_pads::Outcome Couch_pads::read(const InputSnapshot& in, int64_t now_ms, bool may_join) {
    if (!started_) {
        start_down_since_.fill(-1);
        started_ = true;
    }
    Outcome out;
    for (const InputEvent& e : in.pad_events) {
        if (e.pad < 0 || e.pad >= MAX_PADS) continue;
        if (e.type == EventType::PadRemoved && e.pad == player2_pad_) {
            player2_pad_ = NONE;
            out.unplugged = true;
        } else if (e.type == EventType::PadAdded && player2_unplugged() && e.pad != player1_pad_) {
            player2_pad_ = e.pad;
            out.replugged = true;
        }
    }
    // A pad gone without its event (a source that only reports the state).
    if (player2_pad_ != NONE && !in.pads[player2_pad_].connected) {
        player2_pad_ = NONE;
        out.unplugged = true;
    }
    if (out.unplugged && player2_pad_ != NONE) out.unplugged = false;  // gone and back at once
    claim_player1_pad(in);

    // Start presses, from the held state: one press, however the source reports its events.
    for (int i = 0; i < MAX_PADS; ++i) {
        const PadState& pad = in.pads[i];
        const bool held = pad.connected && pad.held(PAD_START);
        int64_t& since = start_down_since_[i];
        if (held) {
            if (since < 0) since = now_ms;
            continue;
        }
        if (since < 0) continue;
        const bool short_press = pad.connected && now_ms - since < START_TAP_MS;
        since = -1;
        if (short_press) tap(i, may_join, out);
    }
    return out;
}

void Couch_pads::leave() {
    player2_in_ = false;
    player2_pad_ = NONE;
}

}  // namespace mirelune
