// tick_count: the clock of the timed scenes, counted by the timer service 70.11 times a second.
#pragma once

#include <cstdint>

#include "machine/pc.h"

namespace show {

extern machine::Shared<int32_t> tick_count;

}  // namespace show
