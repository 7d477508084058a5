/*
 * Raises the aim a step when the underrun count grows, and lowers it after a calm stretch if the
 * remembered dips leave room. The dips sit in a ring, one maximum per stretch, so an old one
 * counts until its slot is reused.
 */
#include "host/audio/latency_aim.h"

#include <algorithm>

namespace host {

void LatencyAim::observe(double now, uint64_t underruns, double lowest_fill_ms) {
  if (!started_) {
    started_ = true;
    calm_since_ = stretch_start_ = now;
  }
  if (now - stretch_start_ >= CALM_SECONDS) {
    stretch_ = (stretch_ + 1) % MEMORY_STRETCHES;
    dips_[size_t(stretch_)] = 0;
    stretch_start_ = now;
  }
  double& dip = dips_[size_t(stretch_)];
  dip = std::max(dip, aim_ms_ - lowest_fill_ms);
  if (underruns > underruns_seen_) {
    underruns_seen_ = underruns;
    dip = std::max(dip, aim_ms_);  // the queue ran dry: at least the whole aim
    if (now >= settled_after_ && aim_ms_ < CEILING_MS) {
      aim_ms_ = std::min(CEILING_MS, aim_ms_ + RAISE_MS);
      settled_after_ = now + SETTLE_SECONDS;
    }
    calm_since_ = now;
  } else if (now - calm_since_ >= CALM_SECONDS) {
    // With a deepest dip of 30 ms, 50 steps to 45 and then 40, where 25 < 30 stops it.
    if (aim_ms_ - LOWER_MS - SPARE_MS >= deepest_dip_remembered()) aim_ms_ = std::max(LOWEST_MS, aim_ms_ - LOWER_MS);
    calm_since_ = now;
  }
  lowest_ms_ = std::min(lowest_ms_, aim_ms_);
  highest_ms_ = std::max(highest_ms_, aim_ms_);
}

double LatencyAim::deepest_dip_remembered() const { return *std::max_element(dips_.begin(), dips_.end()); }

}  // namespace host
