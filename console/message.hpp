#pragma once

// The message builder exists so that each constant run of a line, its colour, blanks and reset
// included, is one insertion when the line is written: a cost paid for every line of every round.
// Measured by the benchmark on 2026-12-24 at commit 3862f40, both linked as the release is
// (static PIE, g++ 12, -O3): the game cost 9,540 instructions a round with the builder and 12,316
// (1.29x) with the plain form, one `out <<` chain a line over constexpr string_views, which that
// commit held as bench/plain_messages (bench/README.md gives the command).

#include <array>
#include <cstddef>
#include <ostream>
#include <string_view>
#include <type_traits>

#include "console/fixed_text.hpp"
#include "console/palette.hpp"

namespace rpsls {

// Marks where a message takes a value (a number or a gesture name) when it is written:
// colouredLine(CYAN, "Round ", Value{}).
struct Value {};

// A message as one run of constant bytes, its line feed included, with the places where values go.
// A line is flushed once it is written; a prompt is not, since the next read flushes it.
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
struct PartTraits<Value> {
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
        if constexpr (std::is_same_v<Part, Value>) {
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
