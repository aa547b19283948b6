#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <limits>
#include <system_error>

#include "rules/gestures.hpp"

namespace rpsls {

// Rounds are counted in 64 bits, so that a series of ties or refused answers runs on past 2^31
// rounds with its headers still right.
using RoundNumber = std::int64_t;
static_assert(std::numeric_limits<RoundNumber>::digits >= 63, "round numbers need 64 bits");

// Gives the computer's gesture for each played round; called once per played round only.
using GestureSource = std::function<Choice()>;

// What the streams' states cannot tell, asked of their owner right after a failure is seen and
// before any other call could change the answer: the system's reason for the failed read (an
// empty code where the read just met the end of the input), and for the refused output. Either
// may be left empty where no reason can be known.
struct FailureReasons {
    std::function<std::error_code()> ofFailedRead;
    std::function<std::error_code()> ofRefusedWrite;
};

// How a series ended: at its end or at the end of its input, or cut short by a read that failed
// with an error or by output that could not be written, with the reason.
struct SeriesEnd {
    enum class Failure : std::uint8_t { None, Read, Write };
    Failure failure = Failure::None;
    std::error_code reason;
};

// Plays one series from the welcome line to the final score: reads the answers from `in`,
// writes every message to `out`, and takes the computer's gestures from `computerGesture`.
// End of input at any answer ends the series with the final score. So does a read that fails
// with an error, the read that finds the end of a number or of a play-again word included, and
// so does the read that drops the line of a refused answer; that answer is not acted on. Each
// prompt is flushed before its answer is read; once the output is seen refused, nothing more is
// read and the series ends at once. The first failure met is the one reported.
[[nodiscard]] SeriesEnd playSeries(std::istream& in, std::ostream& out,
                                   const GestureSource& computerGesture,
                                   const FailureReasons& reasons = {});

}  // namespace rpsls
