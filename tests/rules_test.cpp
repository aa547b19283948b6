/*
 * Checks the rules of the game in two ways: at compile time, that the beats table is consistent in
 * itself, and at run time, that roundWinner and choiceName give the expected answers for valid and
 * invalid numbers. The expected results are written out by hand in resultTable instead of being
 * derived from beats, so a wrong entry in either one shows up as a mismatch.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "rules/gestures.hpp"

namespace rpsls {
namespace {

constexpr auto Tie = RoundResult::Tie;
constexpr auto Win = RoundResult::UserWins;
constexpr auto Loss = RoundResult::ComputerWins;
// The two ends of the range of Choice, the numbers furthest from any gesture.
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
            // Gestures count from 1 and the table from 0. Paper against Rock reads row 1, column
            // 0, which is Win.
            const auto expected = resultTable.at(static_cast<std::size_t>(user - 1))
                                      .at(static_cast<std::size_t>(computer - 1));
            EXPECT_EQ(roundWinner(user, computer), expected)
                << "user " << user << ", computer " << computer;
        }
    }
}

// The table of who beats whom is a fair tournament: no gesture beats itself, of two different
// gestures exactly one beats the other, and so each beats two and loses to two.
constexpr bool beatsIn(Choice winner, Choice loser) {
    // A winner outside 1 to 5 makes at() throw, which in a constant expression stops the build.
    const auto& beaten = beats.at(static_cast<std::size_t>(winner - 1));
    return beaten[0] == loser || beaten[1] == loser;
}

constexpr bool isFairTournament() {
    for (Choice a = Rock; a <= Spock; ++a) {
        const auto& beaten = beats.at(static_cast<std::size_t>(a - 1));
        // Two different, valid entries in each row give every gesture exactly two that it beats.
        if (!isGesture(beaten[0]) || !isGesture(beaten[1]) || beaten[0] == beaten[1] ||
            beatsIn(a, a)) {
            return false;
        }
        for (Choice b = Rock; b <= Spock; ++b) {
            // Equal answers mean that both beat each other or that neither does. For Rock and
            // Paper they differ: Rock's row holds Scissors and Lizard, Paper's holds Rock.
            if (a != b && beatsIn(a, b) == beatsIn(b, a)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(isFairTournament(), "who beats whom must be a fair tournament");

TEST(RoundWinner, TiesEqualNumbersAndGivesOtherInvalidPairsToTheComputer) {
    struct Case {
        Choice user;
        Choice computer;
        RoundResult expected;
    };
    // Equality is tested before the range, so 6 against 6 ties. A user number outside 1 to 5 never
    // becomes an index into beats, and 1 against 6 loses because Rock's row holds 3 and 4.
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
    // The caller owns its text: a string by value, not a reference into a table of names.
    static_assert(std::is_same_v<decltype(choiceName(Lizard)), std::string>);
    // The reference keeps the returned string alive to the end of the test and lets it be changed.
    // One call is made before the change and one after it, and both must still give Lizard.
    auto&& first = choiceName(Lizard);
    const std::string second = choiceName(Lizard);
    first[0] = 'W';
    first.clear();
    EXPECT_EQ(second, "Lizard");
    EXPECT_EQ(choiceName(Lizard), "Lizard");
}

}  // namespace
}  // namespace rpsls
