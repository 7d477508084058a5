// The machine's one clock and its queue of timed events. Devices schedule what happens at a time
// (a timer's terminal count, a retrace, a DMA byte); the machine runs them in time order.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "machine/time.h"

namespace machine {

class Clock {
 public:
  using Action = std::function<void()>;
  using EventId = uint64_t;
  static constexpr Time NEVER = INT64_MAX;

  Time now() const { return now_; }
  EventId schedule(Time when, Action action);
  void cancel(EventId id);
  Time next_event_time() const { return events_.empty() ? NEVER : events_.begin()->first.first; }
  // Moves the clock to `when` (never backwards) and runs every event due by then, in order.
  void advance_to(Time when);

 private:
  Time now_ = 0;
  EventId next_id_ = 1;
  // Keyed by (time, id): equal times run in the order they were scheduled.
  std::map<std::pair<Time, EventId>, Action> events_;
  std::map<EventId, Time> times_;
};

}  // namespace machine
