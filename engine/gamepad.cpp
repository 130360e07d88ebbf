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
    x = ax / len;
    y = ay / len;
    return true;
}

PadDirection pad_stick_octant(const PadState& pad, bool left) {
    double x = 0, y = 0;
    if (!pad_stick_direction(pad, left, x, y)) return {};
    // Eight 45-degree sectors centred on the axes and the diagonals.
    constexpr double PI = 3.14159265358979323846;
    const int sector = static_cast<int>(std::lround(std::atan2(y, x) / (PI / 4))) & 7;
    static constexpr PadDirection SECTORS[8] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                                {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    return SECTORS[sector];
}

PadDirection pad_move_direction(const PadState& pad) {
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
        for (size_t at = out.find(f); at != std::string::npos; at = out.find(f, at + 1))
            out.replace(at, f.size(), to);
    }
    return out;
}

// ---------------------------------------------------------------- SDL's pads

Gamepads::~Gamepads() {
    // SDL may already be shut down at exit; its pads went with it.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) close();
}

void Gamepads::ensure_started() {
    if (started_) return;
    started_ = true;
    // The pad plays even while the window has no focus (a second screen, a test display).
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log_line(std::string("[WARN] Manettes indisponibles : ") + SDL_GetError());
        return;
    }
    const std::string db = game_path("gamecontrollerdb.txt");
    std::error_code ec;
    if (std::filesystem::is_regular_file(db, ec)) {
        const int n = SDL_GameControllerAddMappingsFromFile(db.c_str());
        if (n < 0)
            log_line("[WARN] gamecontrollerdb.txt illisible : " + std::string(SDL_GetError()));
    }
    open_first();
}

void Gamepads::open_first() {
    for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i)
        if (SDL_IsGameController(i)) open(i);
}

void Gamepads::open(int device_index) {
    SDL_GameController* c = SDL_GameControllerOpen(device_index);
    if (!c) return;
    pad_ = c;
    id_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    trigger_held_[0] = trigger_held_[1] = false;
    const char* name = SDL_GameControllerName(c);
    log_line(std::string("[GAME] Manette connectée : ") + (name ? name : "?"));
}

void Gamepads::close() {
    if (!pad_) return;
    SDL_GameControllerClose(pad_);
    pad_ = nullptr;
    id_ = -1;
    log_line("[GAME] Manette débranchée");
}

bool Gamepads::handle(const SDL_Event& ev, std::vector<InputEvent>& out) {
    ensure_started();
    InputEvent e;
    switch (ev.type) {
        case SDL_CONTROLLERDEVICEADDED:
            if (pad_) return true;  // the first pad keeps playing
            open(ev.cdevice.which);
            if (!pad_) return true;
            e.type = EventType::PadAdded;
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (!pad_ || ev.cdevice.which != id_) return true;
            close();
            e.type = EventType::PadRemoved;
            out.push_back(e);
            open_first();
            if (pad_) out.emplace_back().type = EventType::PadAdded;
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (!pad_ || ev.cbutton.which != id_) return true;
            e.type = ev.type == SDL_CONTROLLERBUTTONDOWN ? EventType::PadButtonDown
                                                         : EventType::PadButtonUp;
            e.pad_button = ev.cbutton.button;
            break;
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
    out.push_back(e);
    return true;
}

PadState Gamepads::state(std::vector<InputEvent>& out) {
    ensure_started();
    PadState s;
    if (!pad_) return s;
    s.connected = true;
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
        s.axes[a] = SDL_GameControllerGetAxis(pad_, static_cast<SDL_GameControllerAxis>(a));
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX && b < PAD_LEFT_TRIGGER; ++b)
        s.set(b, SDL_GameControllerGetButton(pad_, static_cast<SDL_GameControllerButton>(b)));
    // Triggers are axes; past half travel they act as buttons with their own presses.
    const SDL_GameControllerAxis axes[2] = {SDL_CONTROLLER_AXIS_TRIGGERLEFT,
                                            SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
    for (int t = 0; t < 2; ++t) {
        const bool held = s.axes[axes[t]] >= PAD_TRIGGER_PRESS;
        const int button = t == 0 ? PAD_LEFT_TRIGGER : PAD_RIGHT_TRIGGER;
        s.set(button, held);
        if (held != trigger_held_[t]) {
            InputEvent e;
            e.type = held ? EventType::PadButtonDown : EventType::PadButtonUp;
            e.pad_button = button;
            out.push_back(e);
            trigger_held_[t] = held;
        }
    }
    return s;
}

void Gamepads::rumble(uint16_t low, uint16_t high, uint32_t ms) {
    if (pad_) SDL_GameControllerRumble(pad_, low, high, ms);
}

}  // namespace mirelune
