/*
 * Keeps pending events in a binary heap, earliest at the front, and runs them as time advances.
 * Each event records its own heap index, which every move must update, so that moving or
 * cancelling one needs no search.
 */
#include "machine/clock.h"

namespace machine {

void Clock::schedule(Event& event, Time when) {
  event.when_ = when < now_ ? now_ : when;
  event.order_ = next_order_++;
  if (event.pending()) {
    // Moved: the new time may be earlier or later than the old.
    sift_up(event.heap_index_);
    // At most one of the two calls moves the event; the index is read again because sift_up may
    // have changed it.
    sift_down(event.heap_index_);
    return;
  }
  heap_.push_back(&event);
  event.heap_index_ = uint32_t(heap_.size() - 1);
  sift_up(event.heap_index_);
}

void Clock::cancel(Event& event) {
  if (event.pending()) remove_at(event.heap_index_);
}

void Clock::advance_to(Time when) {
  while (!heap_.empty() && heap_.front()->when_ <= when) {
    Event* first = heap_.front();
    now_ = first->when_;
    // Removed before its callback runs, so the callback can schedule the same event again; if that
    // falls due by `when`, this loop runs it too.
    remove_at(0);
    struct Running {
      bool& flag;
      bool outer = flag;
      explicit Running(bool& f) : flag(f) { flag = true; }
      ~Running() { flag = outer; }
    } running(running_event_);
    first->callback_(first->owner_);
  }
  if (when > now_) now_ = when;
}

void Clock::place(Event* event, uint32_t index) {
  heap_[index] = event;
  event->heap_index_ = index;
}

void Clock::sift_up(uint32_t index) {
  Event* event = heap_[index];
  while (index > 0) {
    uint32_t parent = (index - 1) / 2;
    if (!earlier(event, heap_[parent])) break;
    place(heap_[parent], index);
    index = parent;
  }
  place(event, index);
}

void Clock::sift_down(uint32_t index) {
  Event* event = heap_[index];
  uint32_t size = uint32_t(heap_.size());
  for (;;) {
    uint32_t child = 2 * index + 1;
    if (child >= size) break;
    if (child + 1 < size && earlier(heap_[child + 1], heap_[child])) ++child;
    if (!earlier(heap_[child], event)) break;
    place(heap_[child], index);
    index = child;
  }
  place(event, index);
}

void Clock::remove_at(uint32_t index) {
  Event* removed = heap_[index];
  Event* last = heap_.back();
  heap_.pop_back();
  removed->heap_index_ = Event::NOT_QUEUED;
  if (last == removed) return;
  place(last, index);
  // The event filling the gap may come from another branch of the heap, so it can belong higher or
  // lower.
  sift_up(index);
  sift_down(last->heap_index_);
}

}  // namespace machine
