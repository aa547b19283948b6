#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <limits>

#include "gestures.hpp"

namespace rpsls {

// Rounds are counted in 64 bits, so that a series of ties or refused answers runs on past 2^31
// rounds with its headers still right.
using RoundNumber = std::int64_t;
static_assert(std::numeric_limits<RoundNumber>::digits >= 63, "round numbers need 64 bits");

// Gives the computer's gesture for each played round; called once per played round only.
using GestureSource = std::function<Choice()>;

// Plays one series from the welcome line to the final score: reads the answers from `in`,
// writes every message to `out`, and takes the computer's gestures from `computerGesture`.
// End of input, or a read that fails with an error, at any answer ends the series with the final
// score.
void playSeries(std::istream& in, std::ostream& out, const GestureSource& computerGesture);

}  // namespace rpsls
