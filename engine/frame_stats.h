#pragma once
// A measuring aid for soak and attack runs of the real game: with the environment variable
// MIRELUNE_FRAME_STATS set, each screen that calls frame_stats_tick logs once a second how many
// frames it drew and the longest time between two of them. Without it, nothing happens.
namespace mirelune {

// Called at the start of every frame of the screen named `screen`.
void frame_stats_tick(const char* screen);

}  // namespace mirelune
