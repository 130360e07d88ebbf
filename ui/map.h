#pragma once
// The map selection screen: three maps. Reached from the main menu it starts
// a single-player game; given the co-op host's transport it starts the co-op
// game on both machines.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/font.h"
#include "engine/image.h"
#include "ui/button.h"
#include "ui/focus.h"
#include "ui/screen.h"
#include "ui/translation.h"

namespace mirelune {

class Map : public Screen {
  public:
    // What the host lobby says when the joiner left while the host was choosing a map.
    static constexpr const char* NOTICE_JOINER_LEFT = N_("Le joueur 2 a quitt\xC3\xA9 le salon.");

    // The sizes do not decide the window (see open_screen_window).
    Map(int screen_width, int screen_height, std::shared_ptr<NetworkManager> network = nullptr,
        bool is_host = true);

    void frame() override;

    int width = 0, height = 0;  // the window's actual size
    Font title_font;            // game font, 100 px
    Font button_font;           // game font, 36 px
    std::vector<Button> buttons;
    FocusRing focus;  // over `buttons`, top to bottom

    // Each map's best round (its records for this mode), beside its button; none before a game.
    std::vector<Image> best_labels;

    // "Revoir la dernière partie", under the maps, while a single-player game has been recorded;
    // it plays `last_replay` (screen code 8). The pad's focus goes to it after the maps.
    static constexpr const char* REPLAY_LABEL = N_("Revoir la derni\xC3\xA8re partie");
    std::optional<Button> replay_button;
    std::string last_replay;
    int focus_count() const { return int(buttons.size()) + (replay_button ? 1 : 0); }

  private:
    void choose(const Button& b);
    void choose_replay();
    Image title_;
    Font replay_font_;
};

}  // namespace mirelune
