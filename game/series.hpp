#pragma once

#include <cstdint>
#include <istream>
#include <locale>
#include <ostream>

#include "answers.hpp"
#include "console/messages.hpp"
#include "rules/gestures.hpp"

namespace rpsls {

// Plays one series from the welcome line to the final score: reads the answers from `in`,
// writes every message to `out`, and calls `drawComputerGesture()` for the computer's gesture
// once in each played round, after the user's number has passed the range test. End of input at
// any answer ends the series with the final score.
template <typename DrawGesture>
void playSeries(std::istream& in, std::ostream& out, DrawGesture&& drawComputerGesture) {
    std::int32_t userWins = 0;
    std::int32_t computerWins = 0;
    // 64 bits, so that a series of ties or refused answers can run on past 2^31 rounds.
    std::int64_t roundNumber = 0;
    const auto& characters = std::use_facet<std::ctype<char>>(in.getloc());

    write(out, welcomeLine);
    NumberRead target{};
    do {
        write(out, targetPrompt);
        target = readNumber(in);
    } while (target.status == ReadStatus::NotANumber);
    const std::int32_t maxWins = target.number;
    bool playing = target.status == ReadStatus::Value;

    while (playing) {
        ++roundNumber;
        write(out, roundHeader, roundNumber);
        write(out, menuRock);
        write(out, menuPaper);
        write(out, menuScissors);
        write(out, menuLizard);
        write(out, menuSpock);
        write(out, choicePrompt);
        const NumberRead typed = readNumber(in);
        if (typed.status == ReadStatus::EndOfInput) {
            break;
        }
        const Choice userChoice = typed.number;
        if (typed.status == ReadStatus::NotANumber || !isGesture(userChoice)) {
            write(out, invalidChoiceLine);
            continue;
        }

        const Choice computerChoice = drawComputerGesture();
        write(out, userChoiceLine, choiceName(userChoice));
        write(out, computerChoiceLine, choiceName(computerChoice));
        switch (roundWinner(userChoice, computerChoice)) {
            case RoundResult::Tie:
                write(out, tieLine);
                break;
            case RoundResult::UserWins:
                write(out, userRoundWinLine);
                ++userWins;
                break;
            case RoundResult::ComputerWins:
                write(out, computerRoundWinLine);
                ++computerWins;
                break;
        }
        write(out, scoreLine, userWins, computerWins);

        if (userWins >= maxWins || computerWins >= maxWins) {
            if (userWins > computerWins) {
                write(out, userSeriesWinLine);
            } else {
                write(out, computerSeriesWinLine);
            }
            break;
        }
        write(out, playAgainPrompt);
        playing = readPlayAgain(in, characters);
    }
    write(out, finalScoreLine, userWins, computerWins);
}

}  // namespace rpsls
