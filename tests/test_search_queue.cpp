// Path searches spread over ticks: a tick starts searches only within its
// budget, those beyond wait their turn first come first served, and every
// answer is the search of the cells asked for, as if run at once.
#include <gtest/gtest.h>

#include <map>

#include "actors/pathfinding.h"
#include "actors/search_queue.h"
#include "support/game_fixture.h"

using namespace mirelune;

MIRELUNE_TEST_ENV();

namespace {

class SearchQueue : public test::GameFixture {};

// Every free cell of the map searching towards the player: far more than a tick may run.
TEST_F(SearchQueue, AWaveOfSearchesIsSpreadOverTicksInTheOrderAskedWithTheSameAnswers) {
    const Nav_grid& nav = game->world->nav;
    Path_finder finder(nav), reference(nav);
    constexpr int64_t BUDGET = 1500;
    finder.queue().set_budget(BUDGET);
    const Cell goal =
        nearest_free_cell(nav, world_to_cell(nav, player().position.x, player().position.y));
    struct Asker {
        Cell start;
        std::shared_ptr<Search_ticket> ticket;
        std::shared_ptr<const Path> answer;
        int64_t asked = 0, answered = -1;
    };
    std::vector<Asker> askers;
    for (int r = 0; r < nav.rows; r += 3)
        for (int c = 0; c < nav.cols; c += 3)
            if (nav.is_free(c, r)) askers.push_back({{c, r}, nullptr, nullptr});
    ASSERT_GT(askers.size(), 200u);

    size_t next = 0;
    int64_t late = 0;
    for (int64_t tick = 1; tick < 10000; ++tick) {
        finder.queue().start_tick(finder);
        for (Asker& a : askers)
            if (a.ticket && a.ticket->done && a.answered < 0) {
                a.answer = a.ticket->path;
                a.answered = tick;
                ++late;
            }
        // Sixty new askers a tick, as a wave whose zombies come due together.
        for (int k = 0; k < 60 && next < askers.size(); ++k, ++next) {
            Asker& a = askers[next];
            a.asked = tick;
            if (auto p = finder.queue().ask(finder, a.start, goal, a.ticket)) {
                a.answer = p;
                a.answered = tick;
            }
        }
        // A search starts only while the tick's budget lasts, and runs to its end.
        EXPECT_LT(finder.queue().spent(), BUDGET + 2000) << "tick " << tick;
        if (next == askers.size() && finder.queue().waiting() == 0) break;
    }
    EXPECT_GT(late, 50);
    int64_t last_late_ask = -1, last_late_answer = -1;
    for (size_t i = 0; i < askers.size(); ++i) {
        const Asker& a = askers[i];
        ASSERT_GE(a.answered, 0) << "asker " << i << " never answered";
        ASSERT_TRUE(a.answer);
        EXPECT_EQ(*a.answer, reference.search(a.start, goal)) << "asker " << i;
        if (a.answered > a.asked) {
            // First come, first served: a later ask is never answered before an earlier one.
            EXPECT_GE(a.asked, last_late_ask);
            EXPECT_GE(a.answered, last_late_answer);
            last_late_ask = a.asked;
            last_late_answer = a.answered;
        }
    }
    const Search_queue::Waits& w = finder.queue().waits();
    EXPECT_EQ(w.late, uint64_t(late));
    EXPECT_GT(w.worst_ticks, 1);
    EXPECT_GT(w.mean_late(), 0.0);
    EXPECT_LE(w.mean_late(), double(w.worst_ticks));
}

TEST(SearchQueueWalker, AZombieWhoseSearchWaitsWalksItsOldPathUntilTheAnswerArrives) {
    // A long open corridor two rows high.
    Nav_grid nav(16, 200, 2);
    Path_finder finder(nav);
    finder.queue().set_budget(1);
    Path_follower follow;
    double x = 0, y = 0;
    int64_t tick = 0;
    auto step = [&](double tx) {
        finder.queue().start_tick(finder);
        ++tick;
        return follow.follow(finder, x, y, tx, 0, 1.0);
    };
    for (int i = 0; i < 15; ++i) step(3000);
    ASSERT_FALSE(follow.empty());
    const Path first = follow.cells();
    while (follow.timer < 44) step(3000);
    // The tick's budget is spent by another zombie's search before this one is due.
    std::shared_ptr<Search_ticket> other;
    ASSERT_TRUE(finder.queue().ask(finder, {5, 1}, {150, 0}, other));
    const double x_before = x;
    const Cell next_cell = *follow.begin();
    EXPECT_TRUE(follow.follow(finder, x, y, 1000, 0, 1.0));
    EXPECT_TRUE(follow.waiting());
    EXPECT_GT(x, x_before) << "walks on along its old path";
    EXPECT_EQ(*follow.begin(), next_cell);
    EXPECT_EQ(follow.timer, 45);
    // Answered at the next tick's start; the zombie takes it on its next step, as a search made
    // then, and it is the search from where it asked.
    const Cell asked = nearest_free_cell(nav, world_to_cell(nav, x_before, 0));
    finder.queue().start_tick(finder);
    EXPECT_FALSE(follow.waiting());
    follow.follow(finder, x, y, 1000, 0, 1.0);
    EXPECT_EQ(follow.timer, 0);
    EXPECT_EQ(finder.queue().waits().late, 1u);
    EXPECT_EQ(finder.queue().waits().worst_ticks, 1);
    Path_finder fresh(nav);
    const Path want = fresh.search(asked, nearest_free_cell(nav, world_to_cell(nav, 1000, 0)));
    ASSERT_FALSE(want.empty());
    EXPECT_NE(want, first);
    // The new path, less its first cell if that was reached at once.
    ASSERT_GE(follow.size() + 1, want.size());
    ASSERT_LE(follow.size(), want.size());
    EXPECT_EQ(follow.cells(), Path(want.end() - long(follow.size()), want.end()));
}

TEST(SearchQueueWalker, AnAskerGoneWhileWaitingCostsNothing) {
    Nav_grid nav(16, 200, 2);
    Path_finder finder(nav);
    finder.queue().set_budget(1);
    finder.queue().start_tick(finder);
    std::shared_ptr<Search_ticket> first, gone;
    ASSERT_TRUE(finder.queue().ask(finder, {0, 0}, {190, 0}, first));
    EXPECT_FALSE(finder.queue().ask(finder, {1, 0}, {190, 1}, gone));
    EXPECT_EQ(finder.queue().waiting(), 1u);
    gone.reset();
    const uint64_t searches = finder.searches();
    finder.queue().start_tick(finder);
    EXPECT_EQ(finder.searches(), searches);
    EXPECT_EQ(finder.queue().waiting(), 0u);
    EXPECT_EQ(finder.queue().spent(), 0);
    EXPECT_EQ(finder.queue().waits().late, 0u);
}

}  // namespace
