/*
 * Builds one input snapshot per poll, either from SDL's event queue and device state or from what
 * a script has queued, and keeps the pointer that decides which of the two sources callers get. A
 * poll consumes the pending events, so a second poll in the same frame no longer sees them, while
 * held keys, buttons and the mouse position are reported again. Both polls finish in
 * track_active_device, which compares the snapshot with what the same source remembered from its
 * previous poll, so the snapshot must be filled before that call.
 */
#include "engine/input.h"

#include <atomic>

namespace mirelune {

bool InputSnapshot::quit_requested() const {
    for (const auto& e : events)
        if (e.type == EventType::Quit) return true;
    return false;
}

// Looks at events rather than the held set, so a key tapped and let go between two polls is still
// found.
bool InputSnapshot::key_pressed(SDL_Keycode k) const {
    for (const auto& e : events)
        if (e.type == EventType::KeyDown && e.key == k) return true;
    return false;
}

bool InputSnapshot::pad_pressed(int b) const {
    for (const auto& e : events)
        if (e.type == EventType::PadButtonDown && e.pad_button == b) return true;
    return false;
}

// Searches pad_events because events carries the first pad's buttons only; a press on another pad
// would be missed there.
bool InputSnapshot::pad_pressed_on(int index, int b) const {
    for (const auto& e : pad_events)
        if (e.type == EventType::PadButtonDown && e.pad == index && e.pad_button == b) return true;
    return false;
}

// Without any input this frame the previous choice stands. Releases fall to the default case and
// count for nothing, and a key that is merely held gives no event, so it doesn't count either. The
// mouse counts as moved only once an earlier poll has stored a position; otherwise the first
// snapshot would compare the pointer with 0, 0 and report a move nobody made.
void InputSource::track_active_device(InputSnapshot& snap) {
    bool keys_or_mouse =
        seen_mouse_ && (snap.mouse_x != last_mouse_x_ || snap.mouse_y != last_mouse_y_);
    bool pad_pressed = false;
    for (const auto& e : snap.events) {
        switch (e.type) {
            case EventType::KeyDown:
            case EventType::MouseButtonDown:
            case EventType::MouseWheel:
            case EventType::TextInput:
                keys_or_mouse = true;
                break;
            case EventType::PadButtonDown:
                pad_pressed = true;
                break;
            default:
                break;
        }
    }
    seen_mouse_ = true;
    last_mouse_x_ = snap.mouse_x;
    last_mouse_y_ = snap.mouse_y;
    // A stick held over a key press does not take the device back; a new pad press does.
    if (pad_pressed || (!keys_or_mouse && pad_in_use(snap.pad)))
        pad_active_ = true;
    else if (keys_or_mouse)
        pad_active_ = false;
    // Comes last so that it overrides a press: a pad pressed and unplugged within one poll ends up
    // inactive.
    if (!snap.pad.connected) pad_active_ = false;
    snap.pad_active = pad_active_;
}

// ---------------------------------------------------------------- SDL

InputSnapshot SdlInputSource::poll() {
    InputSnapshot snap;
    SDL_Event ev;
    const Gamepads::Out pad_out{snap.events, snap.pad_events};
    while (SDL_PollEvent(&ev)) {
        // The pad code sees each event first; what it takes skips the switch below, which has no
        // pad cases.
        if (pads_.handle(ev, pad_out)) continue;
        // A new event has type Quit by default, so each case must set the type or continue. An
        // unhandled event that reached push_back would ask the game to quit.
        InputEvent e;
        switch (ev.type) {
            case SDL_QUIT:
                e.type = EventType::Quit;
                break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
                    e.type = EventType::Quit;
                } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                           ev.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    e.type = EventType::FocusLost;
                } else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           ev.window.event == SDL_WINDOWEVENT_SHOWN ||
                           ev.window.event == SDL_WINDOWEVENT_RESTORED ||
                           ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    e.type = EventType::Exposed;
                } else {
                    continue;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // No key auto-repeat: one press gives one event.
                if (ev.key.repeat) continue;
                e.type = ev.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
                e.key = ev.key.keysym.sym;
                e.mod = ev.key.keysym.mod;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                e.type = ev.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseButtonDown
                                                        : EventType::MouseButtonUp;
                e.button = ev.button.button;
                e.x = ev.button.x;
                e.y = ev.button.y;
                break;
            case SDL_MOUSEWHEEL:
                e.type = EventType::MouseWheel;
                // A flipped wheel reports the opposite sign, so -1 becomes 1 here and positive
                // still means turned up.
                e.wheel_y = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
                // A sideways turn (y = 0) is a wheel event too: it selects the previous slot.
                if (e.wheel_y == 0 && ev.wheel.x == 0) continue;
                break;
            case SDL_TEXTINPUT:
                e.type = EventType::TextInput;
                e.text = ev.text.text;
                break;
            default:
                continue;
        }
        snap.events.push_back(std::move(e));
    }
    // Read after the event loop, since SDL_PollEvent is what brings SDL's keyboard state up to
    // date. The array is indexed by physical scancode, and each is translated through the current
    // layout so that held uses the same keycodes as the KeyDown events.
    int n = 0;
    const Uint8* keys = SDL_GetKeyboardState(&n);
    for (int sc = 0; sc < n; ++sc)
        if (keys[sc]) {
            SDL_Keycode k = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc));
            if (k != SDLK_UNKNOWN) snap.held.insert(k);
        }
    snap.buttons = SDL_GetMouseState(&snap.mouse_x, &snap.mouse_y);
    pads_.state(snap.pads, pad_out);
    snap.first_pad = pads_.first();
    // With no pad the index is -1, which must not reach the array; snap.pad then keeps its default
    // state.
    if (snap.first_pad >= 0) snap.pad = snap.pads[snap.first_pad];
    track_active_device(snap);
    return snap;
}

void SdlInputSource::rumble(uint16_t low, uint16_t high, uint32_t ms) {
    pads_.rumble(pads_.first(), low, high, ms);
}

void SdlInputSource::rumble_pad(int index, uint16_t low, uint16_t high, uint32_t ms) {
    pads_.rumble(index, low, high, ms);
}

std::string SdlInputSource::clipboard_text() {
    // SDL allocates this string and the caller must release it with SDL_free, so it is copied
    // first. A null result becomes an empty string.
    char* t = SDL_GetClipboardText();
    std::string s = t ? t : "";
    if (t) SDL_free(t);
    return s;
}

void SdlInputSource::start_text_input() {
    SDL_StartTextInput();
}
void SdlInputSource::stop_text_input() {
    SDL_StopTextInput();
}

// ---------------------------------------------------------------- scripted

InputSnapshot ScriptedInputSource::poll() {
    InputSnapshot snap = state_;
    const int first = state_.first_pad;
    // With no pad connected, pad 0 is read, so a script can hold buttons on it without plugging it
    // in.
    snap.pad = state_.pads[first >= 0 ? first : 0];
    snap.events = std::move(pending_);
    // A moved-from vector has no guaranteed content; clearing it makes sure no event is delivered
    // twice.
    pending_.clear();
    snap.pad_events = std::move(pending_pad_);
    pending_pad_.clear();
    track_active_device(snap);
    return snap;
}

// Every event goes to pending_pad_, and only those that concern the first pad go to pending_ as
// well. For a removal, the pad's connected flag must already be false, or the search below could
// choose the same pad again. With pads 0 and 1 connected and 0 first, unplugging 0 queues
// PadRemoved for 0 and then PadAdded for 1 in pending_, but only the removal in pending_pad_.
void ScriptedInputSource::queue_pad_event(EventType type, int index, int button) {
    InputEvent e;
    e.type = type;
    e.pad = index;
    e.pad_button = button;
    pending_pad_.push_back(e);
    int& first = state_.first_pad;
    // The first pad's events, and its changes, as SDL's source reports them. With no pad
    // connected a script's presses still count as the first pad's.
    switch (type) {
        case EventType::PadAdded:
            if (first < 0) first = index;
            if (first == index) pending_.push_back(e);
            break;
        case EventType::PadRemoved:
            if (first >= 0 && first != index) break;
            pending_.push_back(e);
            first = -1;
            // The lowest connected index takes over, whatever order the pads were plugged in.
            for (int i = 0; i < MAX_PADS && first < 0; ++i)
                if (state_.pads[i].connected) first = i;
            if (first >= 0) {
                InputEvent next = e;
                next.type = EventType::PadAdded;
                next.pad = first;
                pending_.push_back(next);
            }
            break;
        default:
            if (first < 0 || first == index) pending_.push_back(e);
            break;
    }
}

void ScriptedInputSource::connect_pad_at(int index, bool on) {
    if (!valid_pad(index)) return;
    // Plugging in or out resets the pad, so buttons and axes must be set after connecting. The
    // state changes before the event is queued because queue_pad_event reads the connected flags.
    state_.pads[index] = PadState{};
    state_.pads[index].connected = on;
    queue_pad_event(on ? EventType::PadAdded : EventType::PadRemoved, index);
}
void ScriptedInputSource::hold_pad_at(int index, int b) {
    if (valid_pad(index)) state_.pads[index].set(b, true);
}
void ScriptedInputSource::release_pad_at(int index, int b) {
    if (valid_pad(index)) state_.pads[index].set(b, false);
}
void ScriptedInputSource::set_pad_axis_at(int index, SDL_GameControllerAxis a, int16_t value) {
    if (valid_pad(index)) state_.pads[index].axes[a] = value;
}
void ScriptedInputSource::press_pad_at(int index, int b) {
    if (valid_pad(index)) queue_pad_event(EventType::PadButtonDown, index, b);
}

void ScriptedInputSource::hold(SDL_Keycode k) {
    state_.held.insert(k);
}
void ScriptedInputSource::release(SDL_Keycode k) {
    state_.held.erase(k);
}

void ScriptedInputSource::press(SDL_Keycode k, uint16_t mod) {
    InputEvent e;
    e.type = EventType::KeyDown;
    e.key = k;
    e.mod = mod;
    pending_.push_back(e);
}

void ScriptedInputSource::move_mouse(int x, int y) {
    state_.mouse_x = x;
    state_.mouse_y = y;
}

void ScriptedInputSource::hold_button(int b) {
    // Buttons count from 1: SDL_BUTTON(1) is mask 1 and SDL_BUTTON(3) is mask 4.
    state_.buttons |= SDL_BUTTON(b);
}
void ScriptedInputSource::release_button(int b) {
    state_.buttons &= ~SDL_BUTTON(b);
}

void ScriptedInputSource::click(int x, int y, int b) {
    // Moving the pointer first keeps the snapshot's position equal to the event's. The buttons
    // mask is untouched, so button_held needs hold_button as well.
    move_mouse(x, y);
    InputEvent e;
    e.type = EventType::MouseButtonDown;
    e.button = b;
    e.x = x;
    e.y = y;
    pending_.push_back(e);
}

// A y of 0 is queued too, and stands for the sideways turn that SDL's poll also lets through.
void ScriptedInputSource::wheel(int y) {
    InputEvent e;
    e.type = EventType::MouseWheel;
    e.wheel_y = y;
    pending_.push_back(e);
}

void ScriptedInputSource::type_text(const std::string& utf8) {
    InputEvent e;
    e.type = EventType::TextInput;
    e.text = utf8;
    pending_.push_back(e);
}

void ScriptedInputSource::quit() {
    InputEvent e;
    e.type = EventType::Quit;
    pending_.push_back(e);
}

// ---------------------------------------------------------------- current source

namespace {
// Not owned: a source set here must outlive its use, and be replaced or reset to nullptr before it
// is destroyed.
std::atomic<InputSource*> g_source{nullptr};
}

// The acquire load pairs with the release store in set_input_source, so a thread that sees the new
// pointer also sees the setup done before it was stored. This covers the pointer only; polling
// itself takes no lock.
InputSource& input() {
    static SdlInputSource sdl;
    InputSource* s = g_source.load(std::memory_order_acquire);
    return s ? *s : sdl;
}

void set_input_source(InputSource* src) {
    g_source.store(src, std::memory_order_release);
}

}  // namespace mirelune
