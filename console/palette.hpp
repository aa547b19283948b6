#pragma once

#include "console/fixed_text.hpp"

namespace rpsls {

// ANSI SGR sequences, written into the text as plain bytes.
inline constexpr auto RESET = fixedText("\x1b[0m");
inline constexpr auto RED = fixedText("\x1b[31m");
inline constexpr auto GREEN = fixedText("\x1b[32m");
inline constexpr auto YELLOW = fixedText("\x1b[33m");
inline constexpr auto BLUE = fixedText("\x1b[34m");
inline constexpr auto MAGENTA = fixedText("\x1b[35m");
inline constexpr auto CYAN = fixedText("\x1b[36m");

}  // namespace rpsls
