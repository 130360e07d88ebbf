#pragma once
// The game controller as the input snapshot carries it: the pad's state
// (sticks, triggers, buttons) and the helpers that read it the same way on
// every screen. The SDL side (opening every pad, hot-plug, mappings, rumble)
// is `Gamepads`.
#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mirelune {

struct InputEvent;

// SDL's buttons, plus the two triggers read as buttons past half travel.
enum PadButton : int {
    PAD_A = SDL_CONTROLLER_BUTTON_A,
    PAD_B = SDL_CONTROLLER_BUTTON_B,
    PAD_X = SDL_CONTROLLER_BUTTON_X,
    PAD_Y = SDL_CONTROLLER_BUTTON_Y,
    PAD_BACK = SDL_CONTROLLER_BUTTON_BACK,
    PAD_START = SDL_CONTROLLER_BUTTON_START,
    PAD_LEFT_SHOULDER = SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    PAD_RIGHT_SHOULDER = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    PAD_DPAD_UP = SDL_CONTROLLER_BUTTON_DPAD_UP,
    PAD_DPAD_DOWN = SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    PAD_DPAD_LEFT = SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    PAD_DPAD_RIGHT = SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
    PAD_LEFT_TRIGGER = SDL_CONTROLLER_BUTTON_MAX,
    PAD_RIGHT_TRIGGER,
    PAD_BUTTON_COUNT
};

// Pads held at once, each by a stable index: a pad keeps its index from being
// plugged in until it is unplugged, and a new one takes the lowest free index.
// Two players need two; the rest are spares a player may pick up.
inline constexpr int MAX_PADS = 8;

// Stick dead zone (a quarter of the travel) and the trigger's press point.
inline constexpr int PAD_STICK_DEAD_ZONE = 32767 / 4;
inline constexpr int PAD_TRIGGER_PRESS = 32767 / 2;

struct PadState {
    bool connected = false;
    std::array<int16_t, SDL_CONTROLLER_AXIS_MAX> axes{};  // SDL's range, y downward
    uint32_t buttons = 0;                                 // bit n: PadButton n held

    bool held(int b) const { return (buttons >> b) & 1u; }
    void set(int b, bool on) { buttons = on ? buttons | (1u << b) : buttons & ~(1u << b); }
    int16_t axis(SDL_GameControllerAxis a) const { return axes[a]; }
};

// A stick direction in eight steps: (dx, dy) each -1, 0 or 1 (y downward), or
// (0, 0) inside the dead zone. `left` picks the left stick, else the right.
struct PadDirection {
    int dx = 0, dy = 0;
    bool any() const { return dx != 0 || dy != 0; }
};
PadDirection pad_stick_octant(const PadState& pad, bool left);
// The left stick's octant joined with the D-pad: what moves the player and the menu focus.
PadDirection pad_move_direction(const PadState& pad);
// True when the stick is outside its dead zone; `x`, `y` get its unit direction.
bool pad_stick_direction(const PadState& pad, bool left, double& x, double& y);
// Any button, trigger or stick past its dead zone: the pad is in use.
bool pad_in_use(const PadState& pad);

// A prompt text as the pad shows it ("RIGHT TRIGGER" for the left mouse button,
// "[A]" for [E], R to X); other texts are returned unchanged.
std::string pad_prompt_text(const std::string& text);

// Every game controller SDL hands over, each at a stable index (MAX_PADS at
// most), and the first of them: the one connected first, kept until it is
// unplugged (the connected pad of lowest index then takes its place). The first
// pad is what single-player screens read; the others play only where a screen
// asks for them by index. Mappings are SDL's own plus an optional
// gamecontrollerdb.txt in the game directory.
class Gamepads {
  public:
    // Where events go: `first` gets the first pad's button events and a
    // PadRemoved / PadAdded whenever the first pad changes; `every` gets every
    // pad's button and hot-plug events. Each event carries its pad's index.
    struct Out {
        std::vector<InputEvent>& first;
        std::vector<InputEvent>& every;
    };

    Gamepads() = default;
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Device and button events become input events; true when `ev` was a
    // controller event (taken here, whether or not it gave one).
    bool handle(const SDL_Event& ev, Out out);
    // Every pad's state now by index, with trigger presses and releases appended.
    void state(std::array<PadState, MAX_PADS>& pads, Out out);
    // The index of the first pad, -1 when none is connected.
    int first() const { return first_; }
    // A pulse at the given strengths on pad `index`; nothing when there is no
    // such pad or it has no motor.
    void rumble(int index, uint16_t low, uint16_t high, uint32_t ms);

  private:
    struct Slot {
        SDL_GameController* pad = nullptr;
        SDL_JoystickID id = -1;
        bool trigger_held[2] = {false, false};
    };
    void ensure_started();
    // Opens every controller not open yet; returns the index of the last one opened, or -1.
    int open_all(Out* out);
    int open(int device_index);  // its index, or -1
    void close(int index);
    int index_of(SDL_JoystickID id) const;

    bool started_ = false;
    std::array<Slot, MAX_PADS> slots_{};
    int first_ = -1;
};

}  // namespace mirelune
