/*
 * Keeps up to MAX_PADS controllers open in numbered slots, turns their activity into InputEvents
 * and reads directions out of a PadState. Gamepads::handle takes SDL's device and button events,
 * while Gamepads::state polls the sticks, buttons and triggers and makes trigger presses from the
 * change since its last call. out.every hears about all open pads, out.first only follows the one
 * in first_. Both methods start SDL's controller support on first use.
 */
#include "engine/gamepad.h"

#include <cmath>
#include <filesystem>
#include <utility>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/paths.h"

namespace mirelune {

// ---------------------------------------------------------------- reading the state

bool pad_stick_direction(const PadState& pad, bool left, double& x, double& y) {
    const double ax = pad.axis(left ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_RIGHTX);
    const double ay = pad.axis(left ? SDL_CONTROLLER_AXIS_LEFTY : SDL_CONTROLLER_AXIS_RIGHTY);
    const double len = std::hypot(ax, ay);
    // Radial: a worn stick resting a little off centre on one axis stays still.
    if (len <= PAD_STICK_DEAD_ZONE) return false;
    // Scaled to length 1, so how far the stick is pushed is lost: (12000, 16000) has length 20000
    // and gives (0.6, 0.8). On a false return x and y are left untouched.
    x = ax / len;
    y = ay / len;
    return true;
}

PadDirection pad_stick_octant(const PadState& pad, bool left) {
    double x = 0, y = 0;
    if (!pad_stick_direction(pad, left, x, y)) return {};
    // Eight 45-degree sectors centred on the axes and the diagonals.
    constexpr double PI = 3.14159265358979323846;
    // The rounded angle runs from -4 to 4, and & 7 wraps it onto the table. A stick pushed up has
    // y = -1, an angle of -90 degrees, so -2 becomes 6, which is {0, -1}. Both -4 and 4 land on 4,
    // straight left.
    const int sector = static_cast<int>(std::lround(std::atan2(y, x) / (PI / 4))) & 7;
    static constexpr PadDirection SECTORS[8] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                                {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    return SECTORS[sector];
}

PadDirection pad_move_direction(const PadState& pad) {
    // The D-pad overrides the stick axis by axis: stick right with D-pad up gives {1, -1}. If
    // opposite buttons are held, right and down win because they are tested last.
    PadDirection d = pad_stick_octant(pad, true);
    if (pad.held(PAD_DPAD_LEFT)) d.dx = -1;
    if (pad.held(PAD_DPAD_RIGHT)) d.dx = 1;
    if (pad.held(PAD_DPAD_UP)) d.dy = -1;
    if (pad.held(PAD_DPAD_DOWN)) d.dy = 1;
    return d;
}

bool pad_in_use(const PadState& pad) {
    if (!pad.connected) return false;
    if (pad.buttons != 0) return true;
    // The direction itself is ignored; what counts is that either stick is past the dead zone.
    double x, y;
    return pad_stick_direction(pad, true, x, y) || pad_stick_direction(pad, false, x, y);
}

std::string pad_prompt_text(const std::string& text) {
    static const std::pair<const char*, const char*> SWAPS[] = {
        {"LEFT MOUSE BUTTON", "RIGHT TRIGGER"},
        {"[E]", "[A]"},
        {"press R", "press X"},
    };
    std::string out = text;
    for (const auto& [from, to] : SWAPS) {
        const std::string f = from;
        // Searching on from at + 1 ends because no replacement contains the text it replaces. "[E]
        // or press R" becomes "[A] or press X"; the match is case-sensitive.
        for (size_t at = out.find(f); at != std::string::npos; at = out.find(f, at + 1))
            out.replace(at, f.size(), to);
    }
    return out;
}

// ---------------------------------------------------------------- SDL's pads

Gamepads::~Gamepads() {
    // SDL may already be shut down at exit; its pads went with it.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    for (int i = 0; i < MAX_PADS; ++i) close(i);
}

void Gamepads::ensure_started() {
    if (started_) return;
    // Set before the attempt, so a failure is logged once and not retried on each call.
    started_ = true;
    // The pad plays even while the window has no focus (a second screen, a test display).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log_line(std::string("[WARN] Manettes indisponibles : ") + SDL_GetError());
        return;
    }
    // The mapping file is optional and its absence is silent. It must be read before open_all,
    // since SDL_IsGameController only accepts devices that have a mapping.
    const std::string db = game_path("gamecontrollerdb.txt");
    std::error_code ec;
    if (std::filesystem::is_regular_file(db, ec)) {
        const int n = SDL_GameControllerAddMappingsFromFile(db.c_str());
        if (n < 0)
            log_line("[WARN] gamecontrollerdb.txt illisible : " + std::string(SDL_GetError()));
    }
    // The pads already there at start come with no event, as they always have.
    open_all(nullptr);
}

// Looks up by instance id, which stays the same while a pad is connected; device indices shift as
// pads come and go.
int Gamepads::index_of(SDL_JoystickID id) const {
    for (int i = 0; i < MAX_PADS; ++i)
        if (slots_[i].pad && slots_[i].id == id) return i;
    return -1;
}

int Gamepads::open_all(Out* out) {
    int last = -1;
    for (int d = 0; d < SDL_NumJoysticks(); ++d) {
        // Devices already open are passed over, so this can be called again at any time and opens
        // just the new ones.
        if (!SDL_IsGameController(d) || index_of(SDL_JoystickGetDeviceInstanceID(d)) >= 0) continue;
        const int i = open(d);
        if (i < 0) continue;
        last = i;
        if (!out) continue;
        InputEvent e;
        e.type = EventType::PadAdded;
        e.pad = i;
        out->every.push_back(e);
        // A pad opened just now is first_ only if no pad was open before it.
        if (i == first_) out->first.push_back(e);
    }
    return last;
}

int Gamepads::open(int device_index) {
    // Takes the lowest free slot, so a pad plugged back in can get its old number again.
    int free = -1;
    for (int i = 0; i < MAX_PADS && free < 0; ++i)
        if (!slots_[i].pad) free = i;
    if (free < 0) return -1;  // more pads than anyone plays with: the extra ones wait
    SDL_GameController* c = SDL_GameControllerOpen(device_index);
    if (!c) return -1;
    Slot& s = slots_[free];
    s.pad = c;
    s.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    // Starting as released means a trigger already held at connection gives a press at the next
    // state().
    s.trigger_held[0] = s.trigger_held[1] = false;
    // Once chosen, the first pad keeps its role until it leaves. If pad 0 goes and pad 1 takes
    // over, a new pad landing in slot 0 does not take the role back.
    if (first_ < 0) first_ = free;
    const char* name = SDL_GameControllerName(c);
    log_line(std::string("[GAME] Manette connectée : ") + (name ? name : "?") + " (manette " +
             std::to_string(free + 1) + ")");
    return free;
}

void Gamepads::close(int index) {
    Slot& s = slots_[index];
    if (!s.pad) return;
    SDL_GameControllerClose(s.pad);
    s = Slot{};
    log_line("[GAME] Manette débranchée (manette " + std::to_string(index + 1) + ")");
    if (index != first_) return;
    // The role passes to the lowest occupied slot, or stays at -1 when none is left.
    first_ = -1;
    for (int i = 0; i < MAX_PADS && first_ < 0; ++i)
        if (slots_[i].pad) first_ = i;
}

bool Gamepads::handle(const SDL_Event& ev, Out out) {
    // True means a controller event, dealt with here even when its pad has no slot; false leaves
    // the event to the caller.
    ensure_started();
    InputEvent e;
    switch (ev.type) {
        case SDL_CONTROLLERDEVICEADDED:
            // Also sent for the pads opened at start: those are open already.
            open_all(&out);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED: {
            // For a removal `which` is an instance id, whereas for an addition SDL sends a device
            // index.
            const int i = index_of(ev.cdevice.which);
            if (i < 0) return true;
            // Read before close(), which moves first_ on. With pads 0 and 1 open and 0 removed,
            // `first` gets PadRemoved 0 then PadAdded 1, while `every` gets only the removal, as
            // pad 1 was already known there.
            const bool was_first = i == first_;
            close(i);
            e.type = EventType::PadRemoved;
            e.pad = i;
            out.every.push_back(e);
            if (was_first) {
                out.first.push_back(e);
                if (first_ >= 0) {
                    InputEvent next;
                    next.type = EventType::PadAdded;
                    next.pad = first_;
                    out.first.push_back(next);
                }
            }
            // A pad that found no free index takes the one just freed.
            open_all(&out);
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const int i = index_of(ev.cbutton.which);
            if (i < 0) return true;
            e.type = ev.type == SDL_CONTROLLERBUTTONDOWN ? EventType::PadButtonDown
                                                         : EventType::PadButtonUp;
            e.pad_button = ev.cbutton.button;
            e.pad = i;
            out.every.push_back(e);
            if (i == first_) out.first.push_back(e);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION:
        case SDL_CONTROLLERDEVICEREMAPPED:
        case SDL_CONTROLLERTOUCHPADDOWN:
        case SDL_CONTROLLERTOUCHPADMOTION:
        case SDL_CONTROLLERTOUCHPADUP:
        case SDL_CONTROLLERSENSORUPDATE:
            return true;  // read as state
        default:
            return false;
    }
}

void Gamepads::state(std::array<PadState, MAX_PADS>& pads, Out out) {
    ensure_started();
    for (int i = 0; i < MAX_PADS; ++i) {
        PadState& s = pads[i];
        // Reset on each call, so a slot without a pad reads as disconnected with nothing held.
        s = PadState{};
        Slot& slot = slots_[i];
        if (!slot.pad) continue;
        s.connected = true;
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
            s.axes[a] = SDL_GameControllerGetAxis(slot.pad, static_cast<SDL_GameControllerAxis>(a));
        // Stops below PAD_LEFT_TRIGGER so that no SDL button can be taken for a trigger.
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX && b < PAD_LEFT_TRIGGER; ++b)
            s.set(b,
                  SDL_GameControllerGetButton(slot.pad, static_cast<SDL_GameControllerButton>(b)));
        // Triggers are axes; past half travel they act as buttons with their own presses.
        const SDL_GameControllerAxis axes[2] = {SDL_CONTROLLER_AXIS_TRIGGERLEFT,
                                                SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
        for (int t = 0; t < 2; ++t) {
            const bool held = s.axes[axes[t]] >= PAD_TRIGGER_PRESS;
            const int button = t == 0 ? PAD_LEFT_TRIGGER : PAD_RIGHT_TRIGGER;
            s.set(button, held);
            // An event is sent only when the trigger changes sides of the threshold: held over ten
            // calls, it gives one press. The state bit above is set every time.
            if (held == slot.trigger_held[t]) continue;
            InputEvent e;
            e.type = held ? EventType::PadButtonDown : EventType::PadButtonUp;
            e.pad_button = button;
            e.pad = i;
            out.every.push_back(e);
            if (i == first_) out.first.push_back(e);
            slot.trigger_held[t] = held;
        }
    }
}

void Gamepads::rumble(int index, uint16_t low, uint16_t high, uint32_t ms) {
    // A bad index or an empty slot is ignored, so callers may rumble a pad that has just left.
    if (index < 0 || index >= MAX_PADS || !slots_[index].pad) return;
    SDL_GameControllerRumble(slots_[index].pad, low, high, ms);
}

}  // namespace mirelune
