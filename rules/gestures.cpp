#include "rules/gestures.hpp"

#include <cstddef>

namespace rpsls {

// Each name is a literal of its own, so every string is built from a copy of known length.
std::string choiceName(Choice choice) {
    switch (choice) {
        case Rock:
            return "Rock";
        case Paper:
            return "Paper";
        case Scissors:
            return "Scissors";
        case Lizard:
            return "Lizard";
        case Spock:
            return "Spock";
        default:
            return "Invalid";
    }
}

RoundResult roundWinner(Choice user, Choice computer) noexcept {
    if (user == computer) {
        return RoundResult::Tie;
    }
    if (isGesture(user)) {
        for (const Choice beaten : beats[static_cast<std::size_t>(user - Rock)]) {
            if (beaten == computer) {
                return RoundResult::UserWins;
            }
        }
    }
    return RoundResult::ComputerWins;
}

}  // namespace rpsls
