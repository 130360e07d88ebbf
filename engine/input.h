#pragma once
// One input snapshot per frame: events in arrival order, held keys, mouse
// position and held buttons. Filled from SDL by default, from a script in
// tests. Held keys come from the snapshot, never from SDL directly.
#include <SDL2/SDL.h>

#include <array>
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
    FocusLost,  // the window lost the keyboard focus or was minimised
    Exposed     // the window's picture must be drawn again (shown, uncovered, resized)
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
    int pad = -1;         // Pad*: the pad's index (InputSnapshot::pads)
};

struct InputSnapshot {
    std::vector<InputEvent> events;
    std::unordered_set<SDL_Keycode> held;
    int mouse_x = 0, mouse_y = 0;
    uint32_t buttons = 0;  // SDL_BUTTON(n) mask
    // The first pad (Gamepads): what single-player screens read. `events` hold its button
    // events, and a PadRemoved / PadAdded when the first pad changes.
    PadState pad;
    // The pad is the device used last (else the keyboard and mouse are).
    bool pad_active = false;
    // Every connected pad by its stable index (`pad` is one of them), and every pad's button
    // and hot-plug events in arrival order, each with its index.
    std::array<PadState, MAX_PADS> pads{};
    std::vector<InputEvent> pad_events;
    int first_pad = -1;  // the index `pad` is read from, -1 when no pad is connected

    bool key_held(SDL_Keycode k) const { return held.count(k) != 0; }
    bool button_held(int b) const { return (buttons & SDL_BUTTON(b)) != 0; }
    bool quit_requested() const;
    bool key_pressed(SDL_Keycode k) const;  // a KeyDown event for k this frame
    bool pad_pressed(int b) const;          // a PadButtonDown event for b this frame
    // A PadButtonDown event for b on pad `index` this frame.
    bool pad_pressed_on(int index, int b) const;
};

class InputSource {
  public:
    virtual ~InputSource() = default;
    // Takes every event since the last poll and the state now.
    virtual InputSnapshot poll() = 0;
    virtual std::string clipboard_text() { return {}; }
    virtual void start_text_input() {}
    virtual void stop_text_input() {}
    // A pulse on the first pad's motors, where there are any.
    virtual void rumble(uint16_t /*low*/, uint16_t /*high*/, uint32_t /*ms*/) {}
    // The same on pad `index` alone (a pad not connected: nothing).
    virtual void rumble_pad(int /*index*/, uint16_t /*low*/, uint16_t /*high*/, uint32_t /*ms*/) {}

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
    void rumble_pad(int index, uint16_t low, uint16_t high, uint32_t ms) override;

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
    // The pads: plugged in or out, held buttons and axes (state only), and one
    // PadButtonDown event per press_pad. The index-less calls are pad 0's. As with SDL's
    // pads, the first pad is the one connected first, kept until it is unplugged.
    void connect_pad(bool on) { connect_pad_at(0, on); }
    void hold_pad(int b) { hold_pad_at(0, b); }
    void release_pad(int b) { release_pad_at(0, b); }
    void set_pad_axis(SDL_GameControllerAxis a, int16_t value) { set_pad_axis_at(0, a, value); }
    void press_pad(int b) { press_pad_at(0, b); }
    void connect_pad_at(int index, bool on);
    void hold_pad_at(int index, int b);
    void release_pad_at(int index, int b);
    void set_pad_axis_at(int index, SDL_GameControllerAxis a, int16_t value);
    void press_pad_at(int index, int b);
    // Every pulse asked for on the first pad, as its length in milliseconds.
    std::vector<uint32_t> rumbles;
    void rumble(uint16_t, uint16_t, uint32_t ms) override { rumbles.push_back(ms); }
    // Every pulse asked for on one pad by its index.
    struct PadPulse {
        int pad;
        uint32_t ms;
    };
    std::vector<PadPulse> pad_rumbles;
    void rumble_pad(int index, uint16_t, uint16_t, uint32_t ms) override {
        pad_rumbles.push_back({index, ms});
    }

    std::string clipboard;
    bool text_input_on = false;
    void start_text_input() override { text_input_on = true; }
    void stop_text_input() override { text_input_on = false; }

  private:
    static bool valid_pad(int index) { return index >= 0 && index < MAX_PADS; }
    void queue_pad_event(EventType type, int index, int button = 0);
    std::vector<InputEvent> pending_;
    std::vector<InputEvent> pending_pad_;
    InputSnapshot state_;
};

// The source every screen polls. set_input_source(nullptr) restores SDL's.
InputSource& input();
void set_input_source(InputSource* src);

}  // namespace mirelune
