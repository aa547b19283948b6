#pragma once

// The plain form of the message catalogue, measured against the message builder of
// console/message.hpp: the same names and bytes, each line written as one `out <<` chain over
// constexpr string_views (colour, texts and values, reset, line feed, flush). The benchmark
// builds the game with this header in place of the builder's (rpsls_plain_messages).

#include <array>
#include <cstddef>
#include <ostream>
#include <string_view>

namespace rpsls {

inline constexpr std::string_view RESET = "\x1b[0m";
inline constexpr std::string_view RED = "\x1b[31m";
inline constexpr std::string_view GREEN = "\x1b[32m";
inline constexpr std::string_view YELLOW = "\x1b[33m";
inline constexpr std::string_view BLUE = "\x1b[34m";
inline constexpr std::string_view MAGENTA = "\x1b[35m";
inline constexpr std::string_view CYAN = "\x1b[36m";

// A coloured line with `Slots` values: texts[0], value, texts[1], ... value, texts[Slots].
template <std::size_t Slots>
struct ColouredLine {
    std::string_view colour;
    std::array<std::string_view, Slots + 1> texts;
};
struct PlainLine {
    std::string_view text;
};
struct Prompt {
    std::string_view text;
};

template <typename... Values>
void write(std::ostream& out, const ColouredLine<sizeof...(Values)>& line,
           const Values&... values) {
    std::size_t text = 0;
    out << line.colour << line.texts[0];
    ((out << values << line.texts[++text]), ...);
    out << RESET << '\n' << std::flush;
}
inline void write(std::ostream& out, const PlainLine& line) {
    out << line.text << '\n' << std::flush;
}
inline void write(std::ostream& out, const Prompt& prompt) { out << prompt.text; }

inline constexpr ColouredLine<0> welcomeLine{GREEN,
                                             {"Welcome to Rock, Paper, Scissors, Lizard, Spock!"}};
inline constexpr Prompt targetPrompt{"How many wins to declare the overall winner? (e.g., 3): "};
inline constexpr ColouredLine<1> roundHeader{CYAN, {"\nRound ", ""}};
inline constexpr PlainLine menuRock{"1. Rock"};
inline constexpr PlainLine menuPaper{"2. Paper"};
inline constexpr PlainLine menuScissors{"3. Scissors"};
inline constexpr PlainLine menuLizard{"4. Lizard"};
inline constexpr PlainLine menuSpock{"5. Spock"};
inline constexpr Prompt choicePrompt{"Enter your choice (1-5): "};
inline constexpr ColouredLine<0> invalidChoiceLine{
    RED, {"Invalid choice. Please choose a number between 1 and 5."}};
inline constexpr ColouredLine<1> userChoiceLine{BLUE, {"You chose: ", ""}};
inline constexpr ColouredLine<1> computerChoiceLine{MAGENTA, {"Computer chose: ", ""}};
inline constexpr ColouredLine<0> tieLine{YELLOW,
                                         {"                                   It's a tie!"}};
inline constexpr ColouredLine<0> userRoundWinLine{
    GREEN, {"                                    You win this round!"}};
inline constexpr ColouredLine<0> computerRoundWinLine{
    RED, {"                                      Computer wins this round!"}};
inline constexpr ColouredLine<2> scoreLine{CYAN, {"Score: You ", " - ", " Computer"}};
inline constexpr ColouredLine<0> userSeriesWinLine{
    GREEN, {"                  Congratulations! You won the series!"}};
inline constexpr ColouredLine<0> computerSeriesWinLine{
    RED, {"                    Computer won the series. Better luck next time!"}};
inline constexpr Prompt playAgainPrompt{"Do you want to play another round? (y/n): "};
inline constexpr ColouredLine<2> finalScoreLine{
    GREEN, {"Thanks for playing! Final Score: You ", " - ", " Computer"}};

}  // namespace rpsls
