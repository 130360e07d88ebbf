#pragma once
// SDL's virtual joystick laid out as a game controller, for the pad tests: the
// game opens it through SDL's GameController API exactly as a real pad.
#include <SDL2/SDL.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/gamepad.h"

namespace mirelune::test {

class VirtualPad {
  public:
    struct Pulse {
        uint16_t low, high;
    };

    VirtualPad() { attach(); }
    ~VirtualPad() { detach(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void attach() {
        if (index_ >= 0) return;
        if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) &&
            SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            throw std::runtime_error(SDL_GetError());
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
        d.button_mask = (1u << d.nbuttons) - 1;
        d.axis_mask = (1u << d.naxes) - 1;
        d.name = "Test pad";
        d.userdata = this;
        d.Rumble = [](void* self, Uint16 low, Uint16 high) {
            static_cast<VirtualPad*>(self)->pulses.push_back({low, high});
            return 0;
        };
        index_ = SDL_JoystickAttachVirtualEx(&d);
        if (index_ < 0) throw std::runtime_error(SDL_GetError());
        joystick_ = SDL_JoystickOpen(index_);  // the virtual state is set through a handle
        // A trigger at rest is the bottom of its axis.
        axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
        SDL_PumpEvents();
    }
    void detach() {
        if (index_ < 0) return;
        // Device indices shift as other pads go: find this one's by its instance id.
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        index_ = -1;
        SDL_PumpEvents();
    }

    // Raw joystick values: sticks -32768..32767, triggers -32768 (rest) .. 32767 (full).
    void axis(SDL_GameControllerAxis a, int v) {
        SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(v));
    }
    // A stick at a fraction of its travel along (x, y).
    void stick(bool left, double x, double y) {
        axis(left ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_RIGHTX,
             static_cast<int>(x * 32767));
        axis(left ? SDL_CONTROLLER_AXIS_LEFTY : SDL_CONTROLLER_AXIS_RIGHTY,
             static_cast<int>(y * 32767));
    }
    void trigger(bool right, bool pulled) {
        axis(right ? SDL_CONTROLLER_AXIS_TRIGGERRIGHT : SDL_CONTROLLER_AXIS_TRIGGERLEFT,
             pulled ? 32767 : -32768);
    }
    void button(int b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }

    std::vector<Pulse> pulses;

  private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

}  // namespace mirelune::test
