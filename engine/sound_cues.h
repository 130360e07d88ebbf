#pragma once
// The sounds the rules' objects ask for as they act (a purchase, a strike, a power-up's
// jingle). The sound bank implements it; the rules know nothing more of sound, so they run
// where there is no mixer at all.
namespace mirelune {

class Sound_cues {
  public:
    virtual ~Sound_cues() = default;
    virtual void play_purchase() = 0;
    virtual void play_error() = 0;
    virtual void play_zombie_attack() = 0;
    virtual void play_bonus() = 0;
    virtual void stop_bonus() = 0;
};

}  // namespace mirelune
