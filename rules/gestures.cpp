#include "gestures.hpp"

#include <array>
#include <string_view>

namespace rpsls {
namespace {

struct Gesture {
    std::string_view name;
    std::array<Choice, 2> beats;
};

// Indexed by gesture number minus one.
constexpr std::array<Gesture, 5> catalogue{{
    {"Rock", {Scissors, Lizard}},
    {"Paper", {Rock, Spock}},
    {"Scissors", {Paper, Lizard}},
    {"Lizard", {Paper, Spock}},
    {"Spock", {Rock, Scissors}},
}};

constexpr const Gesture& gesture(Choice choice) noexcept {
    return catalogue[static_cast<std::size_t>(choice - Rock)];
}

}  // namespace

std::string choiceName(Choice choice) {
    return std::string{isGesture(choice) ? gesture(choice).name : "Invalid"};
}

RoundResult roundWinner(Choice user, Choice computer) noexcept {
    if (user == computer) {
        return RoundResult::Tie;
    }
    if (isGesture(user)) {
        for (const Choice beaten : gesture(user).beats) {
            if (beaten == computer) {
                return RoundResult::UserWins;
            }
        }
    }
    return RoundResult::ComputerWins;
}

}  // namespace rpsls
