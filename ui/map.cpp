#include "ui/map.h"

#include <type_traits>
#include <utility>

#include "engine/frame_stats.h"
#include "engine/input.h"
#include "engine/map_table.h"
#include "engine/paths.h"
#include "net/messages.h"
#include "net/network_manager.h"
#include "ui/records_store.h"
#include "ui/replay_store.h"
#include "ui/translation.h"

namespace mirelune {

Map::Map(int /*screen_width*/, int /*screen_height*/, std::shared_ptr<NetworkManager> network_,
         bool is_host_) {
    network = std::move(network_);
    is_host = is_host_;
    Window& win = open_screen_window("Mirelune");
    width = win.width();
    height = win.height();
    win.canvas().fill(MENU_BLACK);

    title_font = Font::load(game_path("assets/font/rubik.ttf"), 100);
    button_font = Font::load(game_path("assets/font/rubik.ttf"), 36);
    title_ = title_font.render(tr("Maps"), MENU_WHITE);
    // All from the window's middle: rows 270, 420 and 520 in a 1280 x 720 window, and no
    // button over another on a taller one.
    const int centres[] = {height / 2 - 90, height / 2 + 60, height / 2 + 160};
    static_assert(MAP_TABLE.size() == std::extent_v<decltype(centres)>);
    for (size_t i = 0; i < MAP_TABLE.size(); ++i)
        buttons.emplace_back(std::string(MAP_TABLE[i].name), centres[i],
                             std::string(MAP_TABLE[i].code), button_font, MENU_WHITE, win.canvas());
    const Records_store records;
    const Font label_font = Font::load(game_path("assets/font/rubik.ttf"), 20);
    const Record_mode mode = network ? Record_mode::coop_host : Record_mode::solo;
    for (const Button& b : buttons) {
        const int best = records.get(b.action, mode).best_round;
        best_labels.push_back(best > 0
                                  ? label_font.render(tr_fill("Record : round {round}",
                                                              {{"round", std::to_string(best)}}),
                                                      MENU_WHITE)
                                  : Image());
    }
    if (!network) {
        if (const std::optional<std::string> last = Replay_store().latest()) {
            last_replay = *last;
            replay_font_ = Font::load(game_path("assets/font/rubik.ttf"), 26);
            const int y = height / 2 + 260;
            Button b(tr(REPLAY_LABEL), y, "replay", replay_font_, MENU_WHITE, win.canvas());
            // A line, wider and lower than a map's button, for the longer label.
            b.rect = Rect(0, 0, 420, 50);
            b.rect.set_center(width / 2, y);
            replay_button = std::move(b);
        }
    }
    focus.keys = true;
    drop_queued_presses();
}

void Map::choose_replay() {
    screen_pause(200);
    replay_file = last_replay;
    next_screen = 8;
    running = false;
}

void Map::choose(const Button& b) {
    screen_pause(200);
    selected_map = b.action;
    if (network) {
        // The co-op host: tell the client which map, give the transport's
        // thread a moment to send it, then start the co-op game.
        // The token lets this partner, and only him, come back after a lost connection.
        StartMsg start{b.action};
        if (!network->rejoin_token().empty()) start.token = network->rejoin_token();
        network->send(start.to_json());
        screen_pause(100);
        next_screen = 6;
    } else {
        next_screen = 1;
    }
    running = false;
}

void Map::frame() {
    frame_stats_tick("maps");
    // The co-op host's transport runs while the host picks a map: whatever the client sends
    // meanwhile is taken off within the frame's budget and dropped.
    if (network) network->take_messages();
    if (network && !network->connected()) {
        // The joiner left after START: back to the lobby, whose code stays valid for him or
        // for another joiner.
        notice = NOTICE_JOINER_LEFT;
        next_screen = 4;
        running = false;
        return;
    }
    const InputSnapshot in = input().poll();
    Canvas& canvas = Window::instance().canvas();
    const FocusNav nav = focus.read(in);
    focus.move(nav.step(), focus_count());

    canvas.fill(MENU_BLACK);
    canvas.blit(title_, width / 2 - title_.width() / 2, height / 2 - 270);

    const std::vector<Press> presses = left_presses(in);
    for (size_t i = 0; i < buttons.size(); ++i) {
        const Button& b = buttons[i];
        b.draw(canvas, b.contains(in.mouse_x, in.mouse_y));
        // Small, to the right of the button, on its middle line.
        if (const Image& label = best_labels[i])
            canvas.blit(label, b.rect.right() + 24, b.rect.centery() - label.height() / 2);
        if (b.is_clicked(presses)) {
            choose(b);
            return;
        }
    }
    if (replay_button) {
        replay_button->draw(canvas, replay_button->contains(in.mouse_x, in.mouse_y));
        if (replay_button->is_clicked(presses)) {
            choose_replay();
            return;
        }
    }
    const bool on_replay = focus.index >= static_cast<int>(buttons.size());
    if (focus.visible(in))
        draw_focus_outline(canvas, on_replay ? replay_button->rect : buttons[focus.index].rect);
    if (nav.activate) {
        if (on_replay)
            choose_replay();
        else
            choose(buttons[focus.index]);
        return;
    }
    if (nav.back) {
        // As Escape: back to the menu, the co-op host's transport stays up.
        next_screen = 0;
        running = false;
        return;
    }

    for (const InputEvent& e : in.events) {
        if (e.type == EventType::Quit) {
            running = false;
            next_screen = -1;
        } else if (e.type == EventType::KeyDown && e.key == SDLK_ESCAPE && running) {
            // Back to the menu; the co-op host's transport stays up.
            next_screen = 0;
            running = false;
            return;
        }
    }
    Window::instance().present();
}

}  // namespace mirelune
