/*
 * Walks the player through a fixed sequence of steps and draws the current step's message in a
 * banner. Game events arrive through the notify_ methods, which pass through advance() one step at
 * a time; update() runs the highlight's pulse and retires the banner some time after the last
 * step. draw() asks text() for the wording at each call, renders it again only when it differs
 * from the cached one, and lets place_banner() choose a spot.
 */
#include "ui/tutorial.h"

#include <SDL2/SDL_keyboard.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/clock.h"
#include "engine/gamepad.h"
#include "engine/paths.h"
#include "engine/tmx_values.h"
#include "ui/translation.h"

namespace mirelune {

namespace {
// Indexed by the STEP_ constants, so the order here must match them. N_ leaves the source text as
// it is, which lets text() look it up in whichever language is current at that moment.
const std::array<std::string, 8> MESSAGES = {
    N_("Shoot zombies using the LEFT MOUSE BUTTON  \u2014  kill 5 to continue"),
    N_("Head to the Uzi crate and press [E] to buy it"),
    N_("After having killed a total of 10 zombies, collect the green item off the ground"),
    N_("Find the hidden extractor tool somewhere on the map and press [E] to pick it up"),
    N_("Keep playing until the boss zombie appears..."),
    N_("A Boss has appeared!  Eliminate it to proceed"),
    N_("Use the extractor on the heart left by the boss \u2014 press [E] near it"),
    N_("A new Perk has been added to your inventory!  Explore its power and enjoy the game!"),
};
// message() returns a reference, so the empty answer for an unknown step needs an object that
// outlives the call.
const std::string NO_MESSAGE;

// The lines of `text` (split at '\n'), each centred on the widest, one line height apart.
Image render_lines(const Font& font, const std::string& text, Color c) {
    if (text.find('\n') == std::string::npos) return font.render(text, c);
    std::vector<Image> lines;
    int w = 0;
    for (size_t from = 0;;) {
        const size_t end = text.find('\n', from);
        // On the last line `end` is npos, and substr cuts the oversized count down to what is
        // left.
        lines.push_back(font.render(text.substr(from, end - from), c));
        w = std::max(w, lines.back().width());
        if (end == std::string::npos) break;
        from = end + 1;
    }
    const int step = font.line_height();
    // The last line counts with its full height and those before it with one step each: two lines
    // with a step of 30 and a last height of 32 give 62.
    const int h = step * static_cast<int>(lines.size() - 1) + lines.back().height();
    Image out = Image::create(w, h, true);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Image& line = lines[i];
        const int x0 = (w - line.width()) / 2, y0 = static_cast<int>(i) * step;
        // Copied, not blended: the lines do not overlap and the pixels keep their own alpha.
        for (int y = 0; y < line.height(); ++y)
            for (int x = 0; x < line.width(); ++x)
                if (const Color p = line.get_at(x, y); p.a) out.set_at(x0 + x, y0 + y, p);
    }
    return out;
}
}  // namespace

const std::string& Tutorial::message(int s) {
    if (s < 0 || s >= static_cast<int>(MESSAGES.size())) return NO_MESSAGE;
    return MESSAGES[s];
}

std::string Tutorial::text() const {
    if (step != STEP_SHOOT) return shown(tr(message(step)));
    const std::string how = pad_prompts ? tr("the LEFT STICK") : move_keys;
    // On a line of its own: one line would be too wide for the space between the HUD corners.
    return shown(tr_fill("Move with {keys}", {{"keys", how}}) + "\n" + tr(message(STEP_SHOOT)));
}

std::string Tutorial::shown(std::string text) const {
    return pad_prompts ? pad_names(std::move(text)) : text;
}

void Tutorial::set_move_keys(int up, int left, int down, int right) {
    std::string names;
    for (const int key : {up, left, down, right}) {
        // Built in one go: assigning a literal after the copy trips a false -Wrestrict in g++ 12.
        const char* raw = SDL_GetKeyName(static_cast<SDL_Keycode>(key));
        // A key without a name shows as "?", so the banner still lists four keys in the order up,
        // left, down, right.
        std::string name = (raw != nullptr && *raw != '\0') ? raw : "?";
        // toupper is undefined for negative values, which bytes of a non-ASCII name can be where
        // char is signed; hence the cast to unsigned char.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        names += (names.empty() ? "" : " ") + name;
    }
    move_keys = names;
}

void Tutorial::advance(int next_step) {
    // An event that comes early or twice fails this test and changes nothing, so the timer below
    // starts once only.
    if (step != next_step - 1 || next_step > STEP_DONE) return;
    step = next_step;
    if (step == STEP_DONE) {
        _done_timer = now_ms();
        done_started_ = true;
    }
}

void Tutorial::notify_kill(int kill_counter) {
    // At least 5 rather than exactly 5, so a counter that jumps from 4 to 6 within one call still
    // moves on.
    if (step == STEP_SHOOT && kill_counter >= 5) advance(STEP_BUY_UZI);
}

void Tutorial::notify_uzi_bought(const std::vector<std::string>& weapon_names) {
    if (step != STEP_BUY_UZI) return;
    for (const std::string& n : weapon_names) {
        if (n == "Uzi") {
            advance(STEP_BONUS);
            return;
        }
    }
}

void Tutorial::notify_bonus_collected() {
    if (step == STEP_BONUS) advance(STEP_FIND_TOOL);
}
void Tutorial::notify_tool_picked() {
    if (step == STEP_FIND_TOOL) advance(STEP_WAIT_BOSS);
}
void Tutorial::notify_boss_spawned() {
    if (step == STEP_WAIT_BOSS) advance(STEP_KILL_BOSS);
}
void Tutorial::notify_boss_killed() {
    if (step == STEP_KILL_BOSS) advance(STEP_EXTRACT_BLOOD);
}
void Tutorial::notify_blood_extracted() {
    if (step == STEP_EXTRACT_BLOOD) advance(STEP_DONE);
}

void Tutorial::update() {
    // Wrapped at about 2 pi, where the sine in the highlight repeats, so the value stays small and
    // the glow doesn't jump. A step of 0.06 makes a cycle of about 105 updates.
    _pulse = std::fmod(_pulse + _PULSE_SPEED, _PULSE_PERIOD);
    if (step == STEP_DONE && done_started_ && now_ms() - _done_timer >= _DONE_DURATION)
        _finished = true;
}

Rect Tutorial::banner_rect(int tw, int th, int sw, int sh) {
    // Padding of 18 on each side and 10 above and below, the same offsets draw() uses to place the
    // text. A 400 x 30 text on a 1280 x 720 window gives x 422, y 600, width 436, height 50.
    return Rect(sw / 2 - tw / 2 - 18, sh - 120, tw + 36, th + 20);
}

Rect Tutorial::place_banner(int tw, int th, int sw, int sh, const std::vector<Rect>& keep_clear) {
    const auto covered = [&](const Rect& banner) {
        // Sums the overlap with each rectangle, so an area shared by two of them counts twice.
        // Negative widths or heights mean no contact and are left out.
        int64_t area = 0;
        for (const Rect& r : keep_clear) {
            const int w = std::min(banner.right(), r.right()) - std::max(banner.left(), r.left());
            const int h = std::min(banner.bottom(), r.bottom()) - std::max(banner.top(), r.top());
            if (w > 0 && h > 0) area += int64_t(w) * h;
        }
        return area;
    };
    // Its own place first, then the top of the screen, then a third of the way down (under the
    // debug overlay's lines); the first that covers nothing, else the one that covers least.
    Rect best = banner_rect(tw, th, sw, sh);
    int64_t least = covered(best);
    for (const int top : {TOP_PLACE, sh / 3}) {
        if (least == 0) break;
        Rect r = best;
        r.y = top;
        // Strictly less, so on a tie the earlier place wins and the banner stays nearer its usual
        // spot.
        if (const int64_t c = covered(r); c < least) {
            best = r;
            least = c;
        }
    }
    return best;
}

void Tutorial::draw(Canvas& screen, const std::vector<Rect>& keep_clear) const {
    if (_finished) return;
    if (!_font) {
        _font = Font::try_load(game_path("assets/font/rubik.ttf"), 26);
        if (!_font) _font = Font::default_font(28);
    }
    // Comparing the finished wording catches every cause of a change at once: a new step, another
    // language, other keys or a switch to the pad. None of them has to clear the cache.
    if (std::string shown = text(); !text_ || shown != text_shown_) {
        text_ = render_lines(_font, shown, _TEXT_CLR);
        text_shown_ = std::move(shown);
    }
    if (!text_) return;
    const Rect banner =
        place_banner(text_.width(), text_.height(), screen.width(), screen.height(), keep_clear);
    banner_ = banner;
    screen.draw_rect(banner, Color(_BG_CLR.r, _BG_CLR.g, _BG_CLR.b, _BG_ALPHA));
    screen.draw_rect(banner, _TEXT_CLR, 2, 6);
    screen.blit(text_, banner.x + 18, banner.y + 10);
}

bool Tutorial::sells_uzi(const TmxProperties& properties) {
    // Read exactly as the buy zone reads it, so the crate that sells the Uzi is the one shown.
    return property_as_int(properties, "weapons") == UZI_ID;
}

void Tutorial::draw_uzi_highlight_rects(Canvas& screen, const std::vector<Rect>& uzi_zones,
                                        const Rect& view_rect, int zoom) const {
    if (step != STEP_BUY_UZI) return;
    // Swings between 60 and 220, so the cast to uint8_t below cannot wrap.
    const int a = static_cast<int>(140 + 80 * std::sin(_pulse));
    const Color fill(_HIGHLIGHT_CLR.r, _HIGHLIGHT_CLR.g, _HIGHLIGHT_CLR.b, static_cast<uint8_t>(a));
    for (const Rect& r : uzi_zones) {
        // World to screen: with the view at x 100 and a zoom of 3, a zone at x 300 lands at 600.
        const Rect s((r.x - view_rect.x) * zoom, (r.y - view_rect.y) * zoom, r.w * zoom,
                     r.h * zoom);
        screen.draw_rect(s, fill);
        screen.draw_rect(s, _HIGHLIGHT_CLR, 3, 4);
    }
}

}  // namespace mirelune
