/*
 * Spreads path searches over ticks by charging their heap extractions to a budget. A request gets
 * a free result if there is one, else a search at once, else a place in the queue. The finder's
 * searches go through run(), which does the charging, and start_tick() clears the count and serves
 * the queue before new requests can spend.
 */
#include "actors/search_queue.h"

#include <algorithm>

#include "actors/pathfinding.h"

namespace mirelune {

std::shared_ptr<const Path> Search_queue::run(Path_finder& finder, Cell start, Cell goal) {
    const uint64_t before = finder.extractions();
    auto path = finder.find(start, goal);
    spent_ += int64_t(finder.extractions() - before);
    return path;
}

void Search_queue::start_tick(Path_finder& finder) {
    ++tick_;
    spent_ = 0;
    // The budget is tested before a search, not during it: at 3999 of 4000 spent, one more still
    // starts.
    while (!queue_.empty() && (budget_ <= 0 || spent_ < budget_)) {
        const std::shared_ptr<Search_ticket> t = queue_.front().lock();
        queue_.pop_front();
        if (!t) continue;  // its zombie is gone
        t->path = run(finder, t->start, t->goal);
        t->done = true;
        const int64_t waited = tick_ - t->asked;
        ++waits_.late;
        waits_.total_ticks += uint64_t(waited);
        waits_.worst_ticks = std::max(waits_.worst_ticks, waited);
    }
}

std::shared_ptr<const Path> Search_queue::ask(Path_finder& finder, Cell start, Cell goal,
                                              std::shared_ptr<Search_ticket>& ticket) {
    if (auto free = finder.find_if_free(start, goal)) {
        ++waits_.at_once;
        return free;
    }
    if (queue_.empty() && (budget_ <= 0 || spent_ < budget_)) {
        ++waits_.at_once;
        return run(finder, start, goal);
    }
    if (!ticket) ticket = std::make_shared<Search_ticket>();
    *ticket = Search_ticket{start, goal, tick_, false, nullptr};
    queue_.push_back(ticket);
    return nullptr;
}

}  // namespace mirelune
