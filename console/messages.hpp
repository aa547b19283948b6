/*
 * Holds the texts of the game's dialogue as constants, each composed at compile time into one
 * Message that write() sends to the stream. A Slot marks where write() puts a value, and a call
 * with a different number of values does not compile. The floor programs and the plain catalogue
 * under bench spell out the same bytes themselves, so a change of wording here has to be repeated
 * there.
 */
#pragma once

#include <tuple>

#include "console/message.hpp"

namespace rpsls {

inline constexpr auto welcomeLine =
    colouredLine(GREEN, "Welcome to Rock, Paper, Scissors, Lizard, Spock!");
inline constexpr auto targetPrompt =
    prompt("How many wins to declare the overall winner? (e.g., 3): ");

// Starts with a line feed inside the colour, so each round stands below an empty line.
inline constexpr auto roundHeader = colouredLine(CYAN, "\nRound ", Slot{});

inline constexpr auto menuRock = plainLine("1. Rock");
inline constexpr auto menuPaper = plainLine("2. Paper");
inline constexpr auto menuScissors = plainLine("3. Scissors");
inline constexpr auto menuLizard = plainLine("4. Lizard");
inline constexpr auto menuSpock = plainLine("5. Spock");
inline constexpr auto choicePrompt = prompt("Enter your choice (1-5): ");
inline constexpr auto invalidChoiceLine =
    colouredLine(RED, "Invalid choice. Please choose a number between 1 and 5.");

// The colour takes 5 bytes and the words 11, so the slot lies at offset 16. write() inserts those
// 16 bytes, the name, then the 5 bytes of reset and line feed.
inline constexpr auto userChoiceLine = colouredLine(BLUE, "You chose: ", Slot{});
inline constexpr auto computerChoiceLine = colouredLine(MAGENTA, "Computer chose: ", Slot{});

inline constexpr auto tieLine = colouredLine(YELLOW, blanks<35>, "It's a tie!");
inline constexpr auto userRoundWinLine = colouredLine(GREEN, blanks<36>, "You win this round!");
inline constexpr auto computerRoundWinLine =
    colouredLine(RED, blanks<38>, "Computer wins this round!");
// Values fill the slots in order, the user's wins first. Both are plain numbers, so swapping them
// would still compile.
inline constexpr auto scoreLine =
    colouredLine(CYAN, "Score: You ", Slot{}, " - ", Slot{}, " Computer");

inline constexpr auto userSeriesWinLine =
    colouredLine(GREEN, blanks<18>, "Congratulations! You won the series!");
inline constexpr auto computerSeriesWinLine =
    colouredLine(RED, blanks<20>, "Computer won the series. Better luck next time!");
inline constexpr auto playAgainPrompt = prompt("Do you want to play another round? (y/n): ");
// Written at every ending, so it shows 0 - 0 when no target could be read.
inline constexpr auto finalScoreLine = colouredLine(GREEN, "Thanks for playing! Final Score: You ",
                                                    Slot{}, " - ", Slot{}, " Computer");

// Every message above, for code that checks output against the whole catalogue.
inline constexpr auto allMessages =
    std::tie(welcomeLine, targetPrompt, roundHeader, menuRock, menuPaper, menuScissors, menuLizard,
             menuSpock, choicePrompt, invalidChoiceLine, userChoiceLine, computerChoiceLine,
             tieLine, userRoundWinLine, computerRoundWinLine, scoreLine, userSeriesWinLine,
             computerSeriesWinLine, playAgainPrompt, finalScoreLine);

}  // namespace rpsls
