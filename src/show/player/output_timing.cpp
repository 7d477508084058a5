/*
 * Asks the current output's table how long the frames last.
 */
#include "show/player/output_timing.h"

#include "show/player/outputs/output.h"

namespace show::player {

machine::Time output_duration(uint64_t frames) { return output().duration(frames); }

}  // namespace show::player
