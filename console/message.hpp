#pragma once

// Builds each message at compile time into one run of bytes, its colour, blanks, words, reset and
// line feed included, with the places where its values go. A line then costs one insertion for
// each constant run between its values, where a chain of `out <<` over the palette and the texts
// would insert each piece apart, each with its own sentry (bench/README.md has the figures).

#include <array>
#include <cstddef>
#include <ostream>
#include <string_view>
#include <type_traits>

#include "console/fixed_text.hpp"
#include "console/palette.hpp"

namespace rpsls {

// The place of a value (a number or a gesture name) in a message:
// colouredLine(CYAN, "Round ", Slot{}).
struct Slot {};

// A message as one run of constant bytes, its line feed included, with the places where values go.
// A line is flushed once it is written; a prompt is not: the series loop flushes it itself, before
// it reads the answer, so that it sees a refused prompt before any read.
template <std::size_t Size, std::size_t Slots>
struct Message {
    FixedText<Size> text;
    std::array<std::size_t, Slots> slotOffsets{};
    bool flushes = false;

    // The constant bytes before value `index`; `piece(Slots)` is the closing run.
    [[nodiscard]] constexpr std::string_view piece(std::size_t index) const noexcept {
        const std::size_t from = index == 0 ? 0 : slotOffsets[index - 1];
        const std::size_t to = index == Slots ? Size : slotOffsets[index];
        return {text.chars.data() + from, to - from};
    }
};

namespace detail {

template <typename Part>
struct PartTraits;

template <std::size_t SizeWithNul>
struct PartTraits<char[SizeWithNul]> {
    static constexpr std::size_t size = SizeWithNul - 1;
    static constexpr std::size_t slots = 0;
    static constexpr std::string_view view(const char (&part)[SizeWithNul]) { return {part, size}; }
};

template <std::size_t Size>
struct PartTraits<FixedText<Size>> {
    static constexpr std::size_t size = Size;
    static constexpr std::size_t slots = 0;
    static constexpr std::string_view view(const FixedText<Size>& part) { return part.view(); }
};

template <>
struct PartTraits<Slot> {
    static constexpr std::size_t size = 0;
    static constexpr std::size_t slots = 1;
};

template <typename... Parts>
consteval auto compose(bool flushes, const Parts&... parts) {
    Message<(PartTraits<Parts>::size + ... + 0), (PartTraits<Parts>::slots + ... + 0)> message;
    message.flushes = flushes;
    std::size_t at = 0;
    std::size_t slot = 0;
    const auto append = [&]<typename Part>(const Part& part) {
        if constexpr (std::is_same_v<Part, Slot>) {
            message.slotOffsets[slot++] = at;
        } else {
            for (const char byte : PartTraits<Part>::view(part)) {
                message.text.chars[at++] = byte;
            }
        }
    };
    (append(parts), ...);
    return message;
}

}  // namespace detail

// The colour, the pieces and values in order, then the reset, a line feed and a flush.
template <std::size_t ColourSize, typename... Parts>
consteval auto colouredLine(const FixedText<ColourSize>& colour, const Parts&... parts) {
    return detail::compose(true, colour, parts..., RESET, "\n");
}

// Uncoloured text, a line feed and a flush.
template <std::size_t SizeWithNul>
consteval auto plainLine(const char (&text)[SizeWithNul]) {
    return detail::compose(true, text, "\n");
}

// Uncoloured text that the answer follows on the same line.
template <std::size_t SizeWithNul>
consteval auto prompt(const char (&text)[SizeWithNul]) {
    return detail::compose(false, text);
}

// Writes a message whole, its values in their places, as one chain of insertions.
template <std::size_t Size, std::size_t Slots, typename... Values>
void write(std::ostream& out, const Message<Size, Slots>& message, const Values&... values) {
    static_assert(sizeof...(Values) == Slots, "a message takes one value for each of its slots");
    std::size_t index = 0;
    ((out << message.piece(index++) << values), ...);
    out << message.piece(Slots);
    if (message.flushes) {
        out << std::flush;
    }
}

}  // namespace rpsls
