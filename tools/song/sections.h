// The song's patterns, in the order the song first plays them, and its order list.
//
//   intro     Am F C G, tempo 105: pads and strings swell under the title pictures, a snare
//             roll and a noise riser lead into
//   groove    Am F C G, tempo 140: drums, rolling bass, plucked arpeggios; the lead's hook
//             and its answer; a fill that doubles the speed for a snare roll
//   calm      Fmaj7 Em7 Dm7 Am, tempo 120, half-time drums, a slow singing lead with
//             vibrato, tracker arpeggios; drums build again towards
//   build     two bars on E, snare roll and a rising chip siren, a held breath
//   lift      F G Em Am, tempo 140: the big theme, a breakdown, the theme again, and a
//             turnaround that jumps back to the groove, which is where the song loops.
#pragma once

#include <vector>

#include "s3m_writer.h"

namespace song {

std::vector<s3m::Pattern> make_patterns();
std::vector<uint8_t> make_orders();

}  // namespace song
