/*
 * Checks the exact bytes and the flush count of single console messages, apart from any running
 * game. Each message goes through writeOne, which sends it to a fresh RecordingBuffer, so no test
 * depends on what another has written. Most expectations are literal byte strings, which makes a
 * changed word, colour or blank fail here. The last test instead takes the prompts as written and
 * looks for them in the man page.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "console/messages.hpp"
#include "game/series.hpp"
#include "tests/recording_buffer.hpp"

namespace rpsls {
namespace {

struct Written {
    std::string bytes;
    // How many flushes took place; where they fell in the bytes is not kept.
    std::size_t flushes;
};

// Accepts any message with as many values as it needs and picks the matching write overload. The
// stream itself adds no flush, so the count comes from write alone.
template <typename Message, typename... Values>
Written writeOne(const Message& message, const Values&... values) {
    RecordingBuffer buffer;
    std::ostream out(&buffer);
    write(out, message, values...);
    return {buffer.str(), buffer.flushedAt.size()};
}

// Later expectations spell these sequences out as literals instead of using the constants; MAGENTA
// is checked only here.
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
    EXPECT_EQ(score.flushes, 1U);

    const Written name = writeOne(userChoiceLine, std::string{"Spock"});
    EXPECT_EQ(name.bytes, "\x1b[34mYou chose: Spock\x1b[0m\n");

    // Values of two and three digits show that numbers are neither padded nor cut.
    const Written final = writeOne(finalScoreLine, 10, 123);
    EXPECT_EQ(final.bytes,
              "\x1b[32mThanks for playing! Final Score: You 10 - 123 Computer\x1b[0m\n");
}

TEST(ColouredLine, RoundHeaderStartsWithALineFeedAfterTheColourAndWidensWithItsNumber) {
    EXPECT_EQ(writeOne(roundHeader, 1).bytes, "\x1b[36m\nRound 1\x1b[0m\n");
    EXPECT_EQ(writeOne(roundHeader, 10).bytes, "\x1b[36m\nRound 10\x1b[0m\n");
    EXPECT_EQ(writeOne(roundHeader, 2147483647).bytes, "\x1b[36m\nRound 2147483647\x1b[0m\n");
}

// A long run of ties or refused answers goes on counting: the round counter's own type holds
// numbers past 32 bits (a narrower type would not take this constant).
TEST(ColouredLine, RoundHeaderShowsRoundsBeyondThirtyTwoBits) {
    EXPECT_EQ(writeOne(roundHeader, RoundNumber{2147483648}).bytes,
              "\x1b[36m\nRound 2147483648\x1b[0m\n");
}

TEST(ColouredLine, IndentsAnnouncementsInsideTheirColour) {
    // The middle operand must be a std::string, since two plain character pointers cannot be
    // added. For the tie line it yields the yellow sequence, 35 blanks, the words, then the reset
    // and line feed.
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
    EXPECT_EQ(menu.flushes, 1U);

    const Written ask = writeOne(playAgainPrompt);
    EXPECT_EQ(ask.bytes, "Do you want to play another round? (y/n): ");
    // The prompt stays unflushed at this level, so whoever asks the question must flush before
    // reading the answer.
    EXPECT_EQ(ask.flushes, 0U);
}

// The man page quotes each question as the game asks it, without the colon that ends it and
// without an example in parentheses: a question changed in one place alone fails here.
TEST(ManPage, QuotesEachQuestionAsTheGameAsksIt) {
    std::ifstream file(RPSLS_MAN_PAGE);
    // Stops here, because an unopened page would otherwise report every question as missing.
    ASSERT_TRUE(file) << "cannot open " << RPSLS_MAN_PAGE;
    std::stringstream page;
    page << file.rdbuf();
    for (const std::string& asked : {writeOne(targetPrompt).bytes, writeOne(choicePrompt).bytes,
                                     writeOne(playAgainPrompt).bytes}) {
        // Searching from the end keeps an earlier colon in the question. "Do you want to play
        // another round? (y/n): " loses only its last two characters.
        std::string question = asked.substr(0, asked.rfind(": "));
        if (const auto example = question.find(" (e.g.,"); example != std::string::npos) {
            question.erase(example);
        }
        // The line feeds on both sides demand a whole line, so a longer or shortened question does
        // not match.
        EXPECT_NE(page.str().find("\n.B " + question + "\n"), std::string::npos)
            << "the man page has no line \".B " << question << "\" for the game's question \""
            << asked << "\"";
    }
}

}  // namespace
}  // namespace rpsls
