#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "messages.hpp"

namespace rpsls {
namespace {

// Collects what is written and counts the flushes.
class RecordingBuffer : public std::stringbuf {
public:
    int flushes = 0;

protected:
    int sync() override {
        ++flushes;
        return 0;
    }
};

struct Written {
    std::string bytes;
    int flushes;
};

template <typename Message, typename... Values>
Written writeOne(const Message& message, const Values&... values) {
    RecordingBuffer buffer;
    std::ostream out(&buffer);
    write(out, message, values...);
    return {buffer.str(), buffer.flushes};
}

TEST(Palette, IsTheSevenSgrSequences) {
    EXPECT_EQ(RESET.view(), "\x1b[0m");
    EXPECT_EQ(RED.view(), "\x1b[31m");
    EXPECT_EQ(GREEN.view(), "\x1b[32m");
    EXPECT_EQ(YELLOW.view(), "\x1b[33m");
    EXPECT_EQ(BLUE.view(), "\x1b[34m");
    EXPECT_EQ(MAGENTA.view(), "\x1b[35m");
    EXPECT_EQ(CYAN.view(), "\x1b[36m");
}

TEST(ColouredLine, PutsValuesBetweenPiecesAndResetsBeforeTheFlushedLineFeed) {
    const Written score = writeOne(scoreLine, 2, 1);
    EXPECT_EQ(score.bytes, "\x1b[36mScore: You 2 - 1 Computer\x1b[0m\n");
    EXPECT_EQ(score.flushes, 1);

    const Written name = writeOne(userChoiceLine, std::string{"Spock"});
    EXPECT_EQ(name.bytes, "\x1b[34mYou chose: Spock\x1b[0m\n");

    const Written final = writeOne(finalScoreLine, 10, 123);
    EXPECT_EQ(final.bytes,
              "\x1b[32mThanks for playing! Final Score: You 10 - 123 Computer\x1b[0m\n");
}

TEST(ColouredLine, RoundHeaderStartsWithALineFeedAfterTheColourAndWidensWithItsNumber) {
    EXPECT_EQ(writeOne(roundHeader, 1).bytes, "\x1b[36m\nRound 1\x1b[0m\n");
    EXPECT_EQ(writeOne(roundHeader, 10).bytes, "\x1b[36m\nRound 10\x1b[0m\n");
    EXPECT_EQ(writeOne(roundHeader, 2147483647).bytes, "\x1b[36m\nRound 2147483647\x1b[0m\n");
}

// The loop counts rounds in 64 bits: a long run of ties or refused answers goes on counting.
TEST(ColouredLine, RoundHeaderShowsRoundsBeyondThirtyTwoBits) {
    const std::int64_t pastThirtyTwoBits = std::int64_t{1} << 31;
    EXPECT_EQ(writeOne(roundHeader, pastThirtyTwoBits).bytes,
              "\x1b[36m\nRound 2147483648\x1b[0m\n");
}

TEST(ColouredLine, IndentsAnnouncementsInsideTheirColour) {
    const auto indented = [](const char* colour, std::size_t blanks, const char* words) {
        return colour + std::string(blanks, ' ') + words + "\x1b[0m\n";
    };
    EXPECT_EQ(writeOne(tieLine).bytes, indented("\x1b[33m", 35, "It's a tie!"));
    EXPECT_EQ(writeOne(userRoundWinLine).bytes, indented("\x1b[32m", 36, "You win this round!"));
    EXPECT_EQ(writeOne(computerRoundWinLine).bytes,
              indented("\x1b[31m", 38, "Computer wins this round!"));
    EXPECT_EQ(writeOne(userSeriesWinLine).bytes,
              indented("\x1b[32m", 18, "Congratulations! You won the series!"));
    EXPECT_EQ(writeOne(computerSeriesWinLine).bytes,
              indented("\x1b[31m", 20, "Computer won the series. Better luck next time!"));
}

TEST(PlainLineAndPrompt, CarryNoColourAndOnlyLinesEndAndFlush) {
    const Written menu = writeOne(menuScissors);
    EXPECT_EQ(menu.bytes, "3. Scissors\n");
    EXPECT_EQ(menu.flushes, 1);

    const Written ask = writeOne(playAgainPrompt);
    EXPECT_EQ(ask.bytes, "Do you want to play another round? (y/n): ");
    EXPECT_EQ(ask.flushes, 0);
}

}  // namespace
}  // namespace rpsls
