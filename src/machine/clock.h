// The machine's one clock and its queue of timed events. Devices schedule what happens at a time
// (a timer's terminal count, a retrace, the end of a sound block); the machine runs them in time
// order, and events due at the same time in the order they were scheduled.
//
// An event is an object its owner keeps (a device member) with a plain callback into the owner:
// scheduling, moving and cancelling it allocate nothing, and the queue is a binary heap of
// pointers to the pending events, so the clock costs the same however often a device reschedules.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "machine/time.h"

namespace machine {

class Clock {
 public:
  static constexpr Time NEVER = INT64_MAX;

  class Event {
   public:
    using Callback = void (*)(void* owner);

    Event(Clock& clock, Callback callback, void* owner) : clock_(clock), callback_(callback), owner_(owner) {}
    ~Event() { cancel(); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Runs the callback at `when` (at once, at the next chance, when that has passed). A pending
    // event is moved, and then counts as scheduled now among events due at the same time.
    void schedule(Time when) { clock_.schedule(*this, when); }
    void cancel() { clock_.cancel(*this); }
    bool pending() const { return heap_index_ != NOT_QUEUED; }
    Time when() const { return when_; }

   private:
    friend class Clock;
    static constexpr uint32_t NOT_QUEUED = UINT32_MAX;
    Clock& clock_;
    Callback callback_;
    void* owner_;
    Time when_ = 0;
    uint64_t order_ = 0;  // among events due at the same time
    uint32_t heap_index_ = NOT_QUEUED;
  };

  // The callback that calls `Method` of the event's owner: Clock::Event e{clock, Clock::call<&Owner::on_time>, this}.
  template <auto Method>
  static void call(void* owner) {
    (static_cast<typename OwnerOf<decltype(Method)>::type*>(owner)->*Method)();
  }

  Clock() { heap_.reserve(64); }
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;

  Time now() const { return now_; }
  Time next_event_time() const { return heap_.empty() ? NEVER : heap_.front()->when_; }
  // True while an event's callback runs: other events due now may not have run yet.
  bool running_event() const { return running_event_; }
  // Moves the clock to `when` (never backwards) and runs every event due by then, in order.
  void advance_to(Time when);

 private:
  template <typename>
  struct OwnerOf;
  template <typename Owner>
  struct OwnerOf<void (Owner::*)()> {
    using type = Owner;
  };

  void schedule(Event& event, Time when);
  void cancel(Event& event);
  static bool earlier(const Event* a, const Event* b) {
    return a->when_ < b->when_ || (a->when_ == b->when_ && a->order_ < b->order_);
  }
  void place(Event* event, uint32_t index);
  void sift_up(uint32_t index);
  void sift_down(uint32_t index);
  void remove_at(uint32_t index);

  Time now_ = 0;
  uint64_t next_order_ = 0;
  bool running_event_ = false;
  std::vector<Event*> heap_;
};

// A call at a time for code outside the devices (front ends, tests): it holds any callable once,
// so scheduling it, again and again, allocates nothing.
class ScheduledCall {
 public:
  ScheduledCall(Clock& clock, std::function<void()> action)
      : action_(std::move(action)), event_(clock, Clock::call<&ScheduledCall::run>, this) {}
  void schedule(Time when) { event_.schedule(when); }
  void cancel() { event_.cancel(); }
  bool pending() const { return event_.pending(); }

 private:
  void run() { action_(); }
  std::function<void()> action_;
  Clock::Event event_;
};

}  // namespace machine
