#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace rpsls {

// A gesture number as the user types it. Every 32-bit value can be held, because the number is
// read before its range is tested; only 1 to 5 name a gesture.
using Choice = std::int32_t;

inline constexpr Choice Rock = 1;
inline constexpr Choice Paper = 2;
inline constexpr Choice Scissors = 3;
inline constexpr Choice Lizard = 4;
inline constexpr Choice Spock = 5;

// Who beats whom: beats[gesture - 1] holds the two gestures that `gesture` beats.
inline constexpr std::array<std::array<Choice, 2>, 5> beats{{
    {Scissors, Lizard},
    {Rock, Spock},
    {Paper, Lizard},
    {Paper, Spock},
    {Rock, Scissors},
}};

// The outcome of one round, told from the side of the user (the first gesture given). The game's
// rules make it a signed 32-bit integer, not the smallest type that holds its values.
// NOLINTNEXTLINE(performance-enum-size)
enum class RoundResult : std::int32_t { Tie = 0, UserWins = 1, ComputerWins = -1 };

[[nodiscard]] constexpr bool isGesture(Choice choice) noexcept {
    return choice >= Rock && choice <= Spock;
}

// The display name of a gesture, or "Invalid" for any number outside 1 to 5.
[[nodiscard]] std::string choiceName(Choice choice);

// Equal values tie; otherwise the user wins only with a gesture that beats the computer's.
// Every other pair, including any with a number outside 1 to 5, goes to the computer.
[[nodiscard]] RoundResult roundWinner(Choice user, Choice computer) noexcept;

}  // namespace rpsls
