#pragma once
// One input snapshot per frame: events in arrival order, held keys, mouse
// position and held buttons. Filled from SDL by default, from a script in
// tests. Held keys come from the snapshot, never from SDL directly.
#include <SDL2/SDL.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/gamepad.h"

namespace mirelune {

enum class EventType {
    Quit,
    KeyDown,
    KeyUp,
    MouseButtonDown,
    MouseButtonUp,
    MouseWheel,
    TextInput,
    PadButtonDown,
    PadButtonUp,
    PadAdded,
    PadRemoved,
    FocusLost  // the window lost the keyboard focus or was minimised
};

struct InputEvent {
    EventType type = EventType::Quit;
    SDL_Keycode key = 0;  // KeyDown / KeyUp
    uint16_t mod = 0;     // KeyDown / KeyUp: KMOD_* flags
    int button = 0;       // MouseButton*: SDL_BUTTON_LEFT ...
    int x = 0, y = 0;     // MouseButton*: window pixels
    int wheel_y = 0;      // MouseWheel: positive = turned up
    std::string text;     // TextInput: UTF-8
    int pad_button = 0;   // PadButton*: a PadButton
};

struct InputSnapshot {
    std::vector<InputEvent> events;
    std::unordered_set<SDL_Keycode> held;
    int mouse_x = 0, mouse_y = 0;
    uint32_t buttons = 0;  // SDL_BUTTON(n) mask
    PadState pad;
    // The pad is the device used last (else the keyboard and mouse are).
    bool pad_active = false;

    bool key_held(SDL_Keycode k) const { return held.count(k) != 0; }
    bool button_held(int b) const { return (buttons & SDL_BUTTON(b)) != 0; }
    bool quit_requested() const;
    bool key_pressed(SDL_Keycode k) const;  // a KeyDown event for k this frame
    bool pad_pressed(int b) const;          // a PadButtonDown event for b this frame
};

class InputSource {
  public:
    virtual ~InputSource() = default;
    // Takes every event since the last poll and the state now.
    virtual InputSnapshot poll() = 0;
    virtual std::string clipboard_text() { return {}; }
    virtual void start_text_input() {}
    virtual void stop_text_input() {}
    // A pulse on the pad's motors, where there are any.
    virtual void rumble(uint16_t /*low*/, uint16_t /*high*/, uint32_t /*ms*/) {}

  protected:
    // Sets snap.pad_active: whichever device gave input last stays the active one.
    void track_active_device(InputSnapshot& snap);

  private:
    bool pad_active_ = false;
    bool seen_mouse_ = false;
    int last_mouse_x_ = 0, last_mouse_y_ = 0;
};

class SdlInputSource : public InputSource {
  public:
    InputSnapshot poll() override;
    std::string clipboard_text() override;
    void start_text_input() override;
    void stop_text_input() override;
    void rumble(uint16_t low, uint16_t high, uint32_t ms) override;

  private:
    Gamepads pads_;
};

// Scripted input for tests: queue events for the next poll and set the held
// state, which persists until changed. hold/release and the button and mouse
// setters change the state only (no event); press, click, wheel, type_text and
// quit queue one event each.
class ScriptedInputSource : public InputSource {
  public:
    InputSnapshot poll() override;
    std::string clipboard_text() override { return clipboard; }

    void hold(SDL_Keycode k);
    void release(SDL_Keycode k);
    void press(SDL_Keycode k, uint16_t mod = 0);  // KeyDown event (not held)
    void move_mouse(int x, int y);
    void hold_button(int b);
    void release_button(int b);
    void click(int x, int y, int b = SDL_BUTTON_LEFT);  // press event at (x, y); moves the mouse
    void wheel(int y);
    void type_text(const std::string& utf8);
    void quit();
    void push(const InputEvent& e) { pending_.push_back(e); }
    // The pad: plugged in or out, held buttons and axes (state only), and one
    // PadButtonDown event per press_pad.
    void connect_pad(bool on);
    void hold_pad(int b);
    void release_pad(int b);
    void set_pad_axis(SDL_GameControllerAxis a, int16_t value);
    void press_pad(int b);
    // Every pulse asked for, as its length in milliseconds.
    std::vector<uint32_t> rumbles;
    void rumble(uint16_t, uint16_t, uint32_t ms) override { rumbles.push_back(ms); }

    std::string clipboard;
    bool text_input_on = false;
    void start_text_input() override { text_input_on = true; }
    void stop_text_input() override { text_input_on = false; }

  private:
    std::vector<InputEvent> pending_;
    InputSnapshot state_;
};

// The source every screen polls. set_input_source(nullptr) restores SDL's.
InputSource& input();
void set_input_source(InputSource* src);

}  // namespace mirelune
