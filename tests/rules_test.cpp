#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "gestures.hpp"

namespace rpsls {
namespace {

constexpr auto Tie = RoundResult::Tie;
constexpr auto Win = RoundResult::UserWins;
constexpr auto Loss = RoundResult::ComputerWins;
constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t greatest = std::numeric_limits<std::int32_t>::max();

// Rows: the user's gesture; columns: the computer's; both Rock, Paper, Scissors, Lizard, Spock.
constexpr std::array<std::array<RoundResult, 5>, 5> resultTable{{
    {Tie, Loss, Win, Win, Loss},
    {Win, Tie, Loss, Loss, Win},
    {Loss, Win, Tie, Win, Loss},
    {Loss, Win, Loss, Tie, Win},
    {Win, Loss, Win, Loss, Tie},
}};

TEST(RoundWinner, DecidesEveryPairOfGesturesByTheTable) {
    for (Choice user = Rock; user <= Spock; ++user) {
        for (Choice computer = Rock; computer <= Spock; ++computer) {
            const auto expected = resultTable.at(static_cast<std::size_t>(user - 1))
                                      .at(static_cast<std::size_t>(computer - 1));
            EXPECT_EQ(roundWinner(user, computer), expected)
                << "user " << user << ", computer " << computer;
        }
    }
}

TEST(RoundWinner, IsAntisymmetricAndBalanced) {
    for (Choice a = Rock; a <= Spock; ++a) {
        int wins = 0;
        int losses = 0;
        for (Choice b = Rock; b <= Spock; ++b) {
            wins += roundWinner(a, b) == Win ? 1 : 0;
            losses += roundWinner(a, b) == Loss ? 1 : 0;
            if (a != b) {
                EXPECT_NE(roundWinner(a, b), roundWinner(b, a)) << a << " against " << b;
            }
        }
        EXPECT_EQ(wins, 2) << a;
        EXPECT_EQ(losses, 2) << a;
    }
}

TEST(RoundWinner, TiesEqualNumbersAndGivesOtherInvalidPairsToTheComputer) {
    struct Case {
        Choice user;
        Choice computer;
        RoundResult expected;
    };
    const std::array cases{
        Case{0, 0, Tie},  Case{6, 6, Tie},  Case{-1, -1, Tie},    Case{least, least, Tie},
        Case{0, 3, Loss}, Case{6, 1, Loss}, Case{-1, 5, Loss},    Case{1, 6, Loss},
        Case{5, 0, Loss}, Case{7, 6, Loss}, Case{3, least, Loss}, Case{greatest, 4, Loss},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundWinner(c.user, c.computer), c.expected)
            << "user " << c.user << ", computer " << c.computer;
    }
}

TEST(ChoiceName, NamesTheFiveGesturesAndNothingElse) {
    EXPECT_EQ(choiceName(Rock), "Rock");
    EXPECT_EQ(choiceName(Paper), "Paper");
    EXPECT_EQ(choiceName(Scissors), "Scissors");
    EXPECT_EQ(choiceName(Lizard), "Lizard");
    EXPECT_EQ(choiceName(Spock), "Spock");
    for (const Choice invalid : {0, -1, 6, least, greatest}) {
        EXPECT_EQ(choiceName(invalid), "Invalid") << invalid;
    }
}

TEST(ChoiceName, ReturnsAStringOfItsOwnEachCall) {
    std::string first = choiceName(Lizard);
    const std::string second = choiceName(Lizard);
    first[0] = 'W';
    first.clear();
    EXPECT_EQ(second, "Lizard");
    EXPECT_EQ(choiceName(Lizard), "Lizard");
}

}  // namespace
}  // namespace rpsls
