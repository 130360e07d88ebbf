// In co-op the pad drives the local player exactly as the keys and mouse do:
// the client's "input" messages are the same, field for field (the aim to within what a
// mouse far out along the same line can point).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/coop_fixture.h"
#include "tests/support/virtual_pad.h"

using namespace mirelune;

MIRELUNE_TEST_ENV();

namespace {

class PadCoop : public test::CoopPair {
  protected:
    // The client walks right and aims up-right for `frames` frames, from the same spot,
    // with the keys and mouse or with the pad; its "input" messages.
    std::vector<Message> client_inputs(bool with_pad, int frames) {
        park_zombies();
        const Vec2 at = open_floor(*client, 400, 300);
        put(*client->player, at.x, at.y);
        to_host.clear();
        // Far out, so that the player's step within a tick turns neither aim visibly.
        const int d = 20000;
        if (with_pad) {
            pad.stick(true, 1, 0);
            pad.stick(false, 0.70710678, -0.70710678);
            sdl.poll();  // the pad opens and reads as in use
        } else {
            client_in.hold(SDLK_d);
            client->frame_input.pad_active = false;
        }
        for (int i = 0; i < frames; ++i) {
            fake.clock.advance(16);
            host_frame();
            if (!with_pad) {
                const auto [cx, cy] = client->get_player_screen_center();
                // Along the pad's aim line.
                client_in.move_mouse(cx + std::lround(0.70710678 * d),
                                     cy - std::lround(0.70710678 * d));
            }
            set_input_source(with_pad ? static_cast<InputSource*>(&sdl) : &client_in);
            client->frame();
            client_net->carry_to(*host_net, to_host);
        }
        client_in.release(SDLK_d);
        return test::of_type(to_host, "input");
    }

    test::VirtualPad pad;
    SdlInputSource sdl;
};

TEST_F(PadCoop, ThePadSendsTheInputMessagesTheKeysAndMouseSend) {
    const std::vector<Message> by_keys = client_inputs(false, 12);
    SetUp();  // a fresh pair of games, the same start
    const std::vector<Message> by_pad = client_inputs(true, 12);
    ASSERT_EQ(by_keys.size(), 4u);
    ASSERT_EQ(by_pad.size(), by_keys.size());
    for (size_t i = 0; i < by_keys.size(); ++i) {
        Message pad_msg = by_pad[i], keys_msg = by_keys[i];
        EXPECT_NEAR(pad_msg["weapon_angle"].get<double>(), keys_msg["weapon_angle"].get<double>(),
                    0.05)
            << "message " << i;
        pad_msg.erase("weapon_angle");
        keys_msg.erase("weapon_angle");
        EXPECT_EQ(pad_msg, keys_msg) << "message " << i;
    }
}

}  // namespace
