#pragma once

#include <cstdint>
#include <iosfwd>
#include <locale>

namespace rpsls {

enum class ReadStatus { Value, NotANumber, EndOfInput };

struct NumberRead {
    ReadStatus status;
    std::int32_t number;
};

// A number, or why there is none. Text that is no number, or too large for 32 bits, is dropped
// with the rest of its line so that the next read starts afresh.
[[nodiscard]] NumberRead readNumber(std::istream& in);

// True on an answer starting with "y" or "Y"; false on any other answer and at end of input.
// The rest of that word is dropped, so "yes" goes on as "y" does, while a gesture typed after a
// blank is kept for the next read. `characters` tells blanks, as the stream's locale does.
[[nodiscard]] bool readPlayAgain(std::istream& in, const std::ctype<char>& characters);

}  // namespace rpsls
