#pragma once

#include <functional>
#include <iosfwd>

#include "gestures.hpp"

namespace rpsls {

// Gives the computer's gesture for each played round; called once per played round only.
using GestureSource = std::function<Choice()>;

// Plays one series from the welcome line to the final score: reads the answers from `in`,
// writes every message to `out`, and takes the computer's gestures from `computerGesture`.
// End of input at any answer ends the series with the final score.
void playSeries(std::istream& in, std::ostream& out, const GestureSource& computerGesture);

}  // namespace rpsls
