// The clock's queue: time order, and the order of scheduling among events due at the same time,
// through moves, cancels and events that schedule others.
#include "machine/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

namespace {

using machine::Clock;
using machine::ScheduledCall;
using machine::Time;

// Events that write their number into a log when they run.
struct Log {
  explicit Log(Clock& clock, int count) {
    for (int i = 0; i < count; ++i) calls.emplace_back(clock, [this, i] { order.push_back(i); });
  }
  std::deque<ScheduledCall> calls;
  std::vector<int> order;
};

TEST(Clock, RunsManyEventsInTimeOrderAndEqualTimesInSchedulingOrder) {
  Clock clock;
  Log log(clock, 500);
  std::mt19937 random(14);
  std::vector<std::pair<Time, int>> expected;
  for (int i = 0; i < 500; ++i) {
    Time when = Time(random() % 40);  // many equal times
    log.calls[size_t(i)].schedule(when);
    expected.emplace_back(when, i);
  }
  // Move a third of them: a moved event counts as scheduled last.
  for (int i = 0; i < 500; i += 3) {
    Time when = Time(random() % 40);
    log.calls[size_t(i)].schedule(when);
    auto entry = std::find_if(expected.begin(), expected.end(), [i](auto& e) { return e.second == i; });
    expected.erase(entry);
    expected.emplace_back(when, i);
  }
  // And cancel every seventh.
  for (int i = 0; i < 500; i += 7) {
    log.calls[size_t(i)].cancel();
    std::erase_if(expected, [i](auto& e) { return e.second == i; });
  }
  std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.first < b.first; });

  clock.advance_to(100);
  std::vector<int> expected_order;
  for (auto& e : expected) expected_order.push_back(e.second);
  EXPECT_EQ(log.order, expected_order);
  EXPECT_EQ(clock.now(), 100);
  EXPECT_EQ(clock.next_event_time(), Clock::NEVER);
}

TEST(Clock, RunsOnlyWhatIsDueAndWhatEventsScheduleForTheSameStretch) {
  Clock clock;
  Log log(clock, 3);
  Time seen_at = -1;
  ScheduledCall chain(clock, [&] {
    seen_at = clock.now();
    log.calls[1].schedule(clock.now() + 5);   // still inside the stretch: runs now
    log.calls[2].schedule(clock.now() + 50);  // beyond it: waits
  });
  chain.schedule(10);
  log.calls[0].schedule(30);
  clock.advance_to(20);
  EXPECT_EQ(seen_at, 10);
  EXPECT_EQ(log.order, std::vector<int>{1});
  EXPECT_EQ(clock.now(), 20);
  EXPECT_EQ(clock.next_event_time(), 30);
  clock.advance_to(60);
  EXPECT_EQ(log.order, (std::vector<int>{1, 0, 2}));
  EXPECT_FALSE(log.calls[2].pending());
}

TEST(Clock, AnEventForAPastTimeIsDueNowAndTimeNeverGoesBack) {
  Clock clock;
  clock.advance_to(100);
  Time ran_at = -1;
  ScheduledCall late(clock, [&] { ran_at = clock.now(); });
  late.schedule(40);
  EXPECT_EQ(clock.next_event_time(), 100);
  clock.advance_to(50);
  EXPECT_EQ(clock.now(), 100);
  clock.advance_to(100);
  EXPECT_EQ(ran_at, 100);
}

TEST(Clock, SaysWhileAnEventRuns) {
  Clock clock;
  bool inside = false;
  ScheduledCall call(clock, [&] { inside = clock.running_event(); });
  call.schedule(1);
  clock.advance_to(2);
  EXPECT_TRUE(inside);
  EXPECT_FALSE(clock.running_event());
}

TEST(Clock, AnEventThatGoesAwayLeavesTheQueue) {
  Clock clock;
  Log log(clock, 1);
  {
    ScheduledCall gone(clock, [&] { log.order.push_back(99); });
    gone.schedule(5);
  }
  log.calls[0].schedule(6);
  clock.advance_to(10);
  EXPECT_EQ(log.order, std::vector<int>{0});
}

}  // namespace
