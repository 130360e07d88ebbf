// The settings screen with the pad: a focus over the tabs, the rows of the
// current tab and RESUME, as the screen reads from top left to bottom right.
#include "ui/settings.h"

namespace mirelune {

int Settings::_focus_count() const {
    return static_cast<int>(TABS().size() + data[current_tab].size()) + 1;
}

Rect Settings::_focus_rect() const {
    const int tabs = static_cast<int>(TABS().size());
    const int rows = static_cast<int>(data[current_tab].size());
    const int i = focus.index;
    if (i < tabs) return _tab_rect(i);
    if (i < tabs + rows) return _row_rect(i - tabs);
    return _resume_rect();
}

void Settings::_handle_pad(const FocusNav& nav) {
    const int tabs = static_cast<int>(TABS().size());
    auto& rows = current_rows();
    const int row_i = focus.index - tabs;
    OptionRow* row = row_i >= 0 && row_i < static_cast<int>(rows.size()) ? &rows[row_i] : nullptr;

    if (nav.back) {
        _handle_key(SDLK_ESCAPE);  // as Escape: ends a key wait, else leaves saving
        return;
    }
    if (nav.dx != 0 && row && row->type == "slider") {
        _nudge_slider(*row, nav.dx * SLIDER_STEP);
    } else if (nav.dx != 0 && row && row->type == "choice") {
        _step_choice(*row, nav.dx);
    } else if (nav.dx != 0 && row && row->type == "toggle") {
        row->value = nav.dx < 0 ? 1 : 0;  // ON is the left half
        if (row->label == "FULLSCREEN") _apply_window_on_release = true;
    } else if (nav.step() != 0) {
        focus.move(nav.step(), _focus_count());
    }
    if (!nav.activate) return;
    if (focus.index < tabs) {
        current_tab = focus.index;
    } else if (row) {
        if (row->type == "toggle") row->value = row->value ? 0 : 1;
        if (row->label == "FULLSCREEN") _apply_window_on_release = true;
        if (row->type == "choice") _step_choice(*row, 1);
        if (row->type == "keybind") {
            // The next key comes from the keyboard, as after a click.
            for (auto& r : rows) r.listening = false;
            row->listening = true;
        }
    } else {
        leave_saving();
    }
}

}  // namespace mirelune
