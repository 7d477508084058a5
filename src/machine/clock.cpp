#include "machine/clock.h"

namespace machine {

Clock::EventId Clock::schedule(Time when, Action action) {
  if (when < now_) when = now_;
  EventId id = next_id_++;
  events_.emplace(std::make_pair(when, id), std::move(action));
  times_.emplace(id, when);
  return id;
}

void Clock::cancel(EventId id) {
  auto it = times_.find(id);
  if (it == times_.end()) return;
  events_.erase({it->second, id});
  times_.erase(it);
}

void Clock::advance_to(Time when) {
  while (!events_.empty() && events_.begin()->first.first <= when) {
    auto first = events_.begin();
    now_ = first->first.first;
    Action action = std::move(first->second);
    times_.erase(first->first.second);
    events_.erase(first);
    action();
  }
  if (when > now_) now_ = when;
}

}  // namespace machine
