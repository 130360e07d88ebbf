#include "app/screen_flow.h"

#include "engine/log.h"
#include "engine/map_table.h"
#include "engine/memory.h"
#include "engine/window.h"
#include "ui/settings_manager.h"

namespace mirelune {

Size compute_menu_size(Size desktop) {
    const auto [w, h] = settings_manager::get_resolution();
    // Both sides must fit, equality included: a stored 1920 x 1080 on a 1600 x 1200 desktop fails
    // on width and gives 1280 x 720.
    if (w <= desktop.w && h <= desktop.h) return {w, h};
    return {1280, 720};
}

namespace {

std::unique_ptr<Screen> next_for_code(Screen& finished, Size menu_size, ScreenFactory& factory) {
    const Size game_size{1280, 720};
    switch (finished.next_screen) {
        case -1:
            return nullptr;
        case 0:
            return factory.menu(menu_size);
        case 1:
            return factory.game(game_size, finished.selected_map.value_or(DEFAULT_MAP));
        case 2:
            return factory.map(menu_size);
        case 3:
            return factory.settings(menu_size);
        case 4:
            // The host's map list hands its transport back when the joiner has gone.
            return factory.host_lobby(menu_size, finished.network);
        case 5:
            return factory.join_lobby(menu_size);
        case 6: {
            std::shared_ptr<NetworkManager> network = finished.network;
            const bool is_host = finished.is_host.value_or(true);
            // The pointer is tested first because network_connected() takes a reference; an absent
            // role counts as host.
            if (network && factory.network_connected(*network)) {
                return factory.game_multiplayer(game_size, network, is_host, finished.selected_map);
            }
            log_line("[WARN] Réseau non disponible, retour au menu.");
            // When the finished screen carries its own notice, build_next_screen() shows that one
            // on this menu instead of the text chosen here.
            auto menu = factory.menu(menu_size);
            // The partner left while the game was being started: say so, not only in the log.
            if (!finished.notice)
                menu->show_notice(is_host ? NOTICE_CLIENT_GONE : NOTICE_HOST_GONE);
            return menu;
        }
        case 7:
            return factory.map_host(menu_size, finished.network, true);
        case 8:
            // The 2 is the code Escape leaves with, which case 2 turns into the map screen.
            return factory.replay(game_size, finished.replay_file.value_or(""), 2);
        default:
            // No screen leaves another code; should one appear, the menu is the safe place.
            log_line("[WARN] Code d'écran inconnu " + std::to_string(finished.next_screen) +
                     ", retour au menu.");
            return factory.menu(menu_size);
    }
}

}  // namespace

std::unique_ptr<Screen> build_next_screen(Screen& finished, Size menu_size,
                                          ScreenFactory& factory) {
    std::unique_ptr<Screen> next = next_for_code(finished, menu_size, factory);
    if (next && finished.notice) next->show_notice(*finished.notice);
    return next;
}

void run_screen_loop(ScreenFactory& factory, Size desktop, std::unique_ptr<Screen> first) {
    Size menu_size = compute_menu_size(desktop);
    std::unique_ptr<Screen> current = first ? std::move(first) : factory.menu(menu_size);
    while (current) {
        current->run();
        menu_size = compute_menu_size(desktop);
        std::unique_ptr<Screen> next = build_next_screen(*current, menu_size, factory);
        current = std::move(next);
        // What the screen left, a whole game's worth: its textures, then the heap's pages.
        Window::instance().canvas().drop_dead_textures();
        release_freed_memory();
    }
}

}  // namespace mirelune
