/*
 * Holds the single shared tick counter, which starts at zero.
 */
#include "show/program/tick_count.h"

namespace show {

machine::Shared<int32_t> tick_count{0};

}  // namespace show
