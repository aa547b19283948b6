#include "series.hpp"

#include <cstdint>
#include <istream>
#include <limits>
#include <locale>
#include <ostream>
#include <streambuf>

#include "messages.hpp"

namespace rpsls {
namespace {

enum class ReadStatus { Value, NotANumber, EndOfInput };

struct NumberRead {
    ReadStatus status;
    std::int32_t number;
};

// A number, or why there is none. Text that is no number, or too large for 32 bits, is
// dropped with the rest of its line so that the next read starts afresh. A read error counts as
// the end of input: asking again could only fail again.
NumberRead readNumber(std::istream& in) {
    std::int32_t number = 0;
    if (in >> number) {
        return {ReadStatus::Value, number};
    }
    if (in.eof() || in.bad()) {
        return {ReadStatus::EndOfInput, 0};
    }
    in.clear();
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return {ReadStatus::NotANumber, 0};
}

// True on an answer starting with "y" or "Y". The rest of that word is dropped, so "yes" goes on
// as "y" does, while a gesture typed after a blank is kept for the next read. `characters` tells
// blanks, as the stream's locale does.
//
// The rest of the word is taken from the stream's buffer directly, a character at a time, and the
// blank that ends it is only looked at, never taken: a blank taken and put back can stay in the
// stream buffer (libc++ keeps it there) instead of the input file, which a later reader of the
// same file would then miss. A sentry per character would flush the output each time, and the
// locale's lookup per character costs more than the read.
bool readPlayAgain(std::istream& in, const std::ctype<char>& characters) {
    char playAgain = 0;
    if (!(in >> playAgain)) {
        return false;
    }
    std::streambuf& buffer = *in.rdbuf();
    using traits = std::istream::traits_type;
    for (auto next = buffer.sgetc(); next != traits::eof(); next = buffer.snextc()) {
        if (characters.is(std::ctype_base::space, traits::to_char_type(next))) {
            break;
        }
    }
    return playAgain == 'y' || playAgain == 'Y';
}

void writeMenu(std::ostream& out) {
    write(out, menuRock);
    write(out, menuPaper);
    write(out, menuScissors);
    write(out, menuLizard);
    write(out, menuSpock);
}

}  // namespace

void playSeries(std::istream& in, std::ostream& out, const GestureSource& computerGesture) {
    std::int32_t userWins = 0;
    std::int32_t computerWins = 0;
    RoundNumber roundNumber = 0;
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
        writeMenu(out);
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

        const Choice computerChoice = computerGesture();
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
