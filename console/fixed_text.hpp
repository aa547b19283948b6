#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace rpsls {

// A text fixed at compile time and stored in place. Unlike a string_view, which only points at
// a literal, it can be joined with others at compile time: a message's colour, blanks, words
// and reset become one stored run of bytes (see message.hpp).
template <std::size_t Size>
struct FixedText {
    std::array<char, Size> chars{};

    [[nodiscard]] constexpr std::string_view view() const noexcept { return {chars.data(), Size}; }
};

template <std::size_t SizeWithNul>
consteval FixedText<SizeWithNul - 1> fixedText(const char (&literal)[SizeWithNul]) {
    FixedText<SizeWithNul - 1> text;
    for (std::size_t at = 0; at + 1 < SizeWithNul; ++at) {
        text.chars[at] = literal[at];
    }
    return text;
}

template <std::size_t Count>
inline constexpr FixedText<Count> blanks = [] {
    FixedText<Count> text;
    text.chars.fill(' ');
    return text;
}();

}  // namespace rpsls
