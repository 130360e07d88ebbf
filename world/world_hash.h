#pragma once
// One number for the whole rules state of a game, to tell two runs apart: FNV-1a (64 bits) over
// integers, each fed as 8 bytes, least significant first; a double by its bit pattern, a string
// by its length then its bytes, a list by its length then its items. The order is fixed:
//
//   1. the world's tick; the round: round number, pause length, pause start, round ended;
//      the director: count, health, speed, wave still to enter, wave entered, spawn points;
//      the game: kills, regeneration timer, safety-net moves, player dead, game over,
//      started, slot in hand, the generator's state
//   2. each player in slot order: position, saved position, facing, walk frame, walk
//      counter, speed, health, maximum health, end of the resurrection; the inventory: points,
//      slot count, extractor, extracting, perk being extracted, extraction start; each weapon
//      slot (empty or: name, id, damage, magazine size, automatic, price, ammunition, spare
//      magazines, reloading, reload timer, fire rate, fire timer, burst left, burst timer,
//      angle); the slot of the weapon in hand (-1 none); each perk slot (empty or its id)
//   3. each zombie in the director's order: position, saved position, health, speed, type,
//      walk frame, walk counter, last strike, has struck, network id; its path: search timer,
//      cells left (column, row), the hold (mark, frames, passed valid, passed cell)
//   4. each bullet in flight: position, velocity, damage, lifetime, alive, from the client
//   5. the power-ups: count, last id; each item on the ground (id, type, position, frames
//      left); each running effect (type, end, health before)
//   6. the extractor (spot, picked up) and the heart (on the map, perk id, position)
#include <cstdint>
#include <string>

namespace mirelune {

class World;

class State_hasher {
  public:
    void u64(uint64_t v);
    void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
    void f64(double v);
    void flag(bool v) { u64(v ? 1 : 0); }
    void str(const std::string& s);
    uint64_t value() const { return h_; }

  private:
    uint64_t h_ = 0xcbf29ce484222325ull;  // the FNV-1a offset basis
};

// The world alone: what the screen keeps (the picture, sounds and their timers) is not in it.
uint64_t world_hash(const World& world);
// The hash as 16 hexadecimal digits.
std::string hash_text(uint64_t hash);

}  // namespace mirelune
