#pragma once
// Path searches spread over ticks. A fresh wave, or the player stepping into a
// new cell, makes hundreds of zombies ask for a path in the same tick; run all
// at once they take most of a frame. Searches beyond a tick's budget wait in a
// first-come, first-served queue and are answered at the start of a later
// tick, while their zombies keep walking their old path (or straight at the
// target). Each answer is the search of the cells asked for, exactly as it
// would have been at once: only the tick it arrives in changes.
#include <cstdint>
#include <deque>
#include <memory>

#include "actors/path_cell.h"

namespace mirelune {

class Path_finder;

// One waiting search. The asker holds it; the queue only looks at it while the
// asker still does, so a zombie that dies while waiting costs nothing.
struct Search_ticket {
    Cell start, goal;
    int64_t asked = 0;  // tick it was asked in
    bool done = false;
    std::shared_ptr<const Path> path;  // the answer, once done
};

class Search_queue {
  public:
    // Heap extractions the searches of one tick may start within (a search, once
    // started, runs to its end, so a tick spends at most this plus one search);
    // 0: no limit, every search runs at once.
    void set_budget(int64_t extractions) { budget_ = extractions; }
    // The game's budget: about 0.7 ms of searching a tick on the benchmark machine's one core,
    // so that a whole wave searching at once is spread over a dozen ticks.
    static constexpr int64_t TICK_BUDGET = 4000;
    int64_t budget() const { return budget_; }

    // A new tick: the waiting searches are answered in the order they were asked,
    // while the budget lasts.
    void start_tick(Path_finder& finder);

    // The path from `start` to `goal` when it can be had this tick: a search that
    // costs nothing (no search needed, or a cached result) always can, one that
    // must run can while nobody waits and the budget lasts. Otherwise null, and
    // `ticket` waits in the queue (a new one is made when it is null).
    std::shared_ptr<const Path> ask(Path_finder& finder, Cell start, Cell goal,
                                    std::shared_ptr<Search_ticket>& ticket);

    size_t waiting() const { return queue_.size(); }
    int64_t tick() const { return tick_; }

    // How long answers waited, in ticks: searches answered late, their total and
    // longest wait, and those answered at once.
    struct Waits {
        uint64_t late = 0, at_once = 0;
        uint64_t total_ticks = 0;
        int64_t worst_ticks = 0;
        double mean_late() const { return late ? double(total_ticks) / double(late) : 0.0; }
        double mean_all() const {
            return late + at_once ? double(total_ticks) / double(late + at_once) : 0.0;
        }
    };
    const Waits& waits() const { return waits_; }
    // Heap extractions the searches of the current tick took.
    int64_t spent() const { return spent_; }

  private:
    std::shared_ptr<const Path> run(Path_finder& finder, Cell start, Cell goal);

    int64_t budget_ = 0;
    int64_t tick_ = 0;
    int64_t spent_ = 0;
    std::deque<std::weak_ptr<Search_ticket>> queue_;
    Waits waits_;
};

}  // namespace mirelune
