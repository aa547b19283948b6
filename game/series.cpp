#include "game/series.hpp"

#include <cstdint>
#include <istream>
#include <limits>
#include <locale>
#include <optional>
#include <ostream>
#include <streambuf>
#include <system_error>

#include "console/messages.hpp"

namespace rpsls {
namespace {

enum class ReadStatus : std::uint8_t { Value, NotANumber, Failed };

struct NumberRead {
    ReadStatus status;
    std::int32_t number;
};

// A number, or why there is none. Text that is no number, or too large for 32 bits, is
// dropped with the rest of its line so that the next read starts afresh. A read that meets the
// end of the input or an error has failed: asking again could only fail again.
NumberRead readNumber(std::istream& in) {
    std::int32_t number = 0;
    if (in >> number) {
        return {ReadStatus::Value, number};
    }
    if (in.eof() || in.bad()) {
        return {ReadStatus::Failed, 0};
    }
    in.clear();
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return {ReadStatus::NotANumber, 0};
}

std::error_code ask(const std::function<std::error_code()>& reason) {
    return reason ? reason() : std::error_code();
}

// The error of a read that has failed, or an empty code where it met the end of the input. A
// stream whose buffer failed is bad, whether or not its owner knows why.
std::error_code readError(const std::istream& in, const FailureReasons& reasons) {
    std::error_code error = ask(reasons.ofFailedRead);
    if (!error && in.bad()) {
        error = std::make_error_code(std::errc::io_error);
    }
    return error;
}

enum class Answer : std::uint8_t { GoOn, Stop, Failed };

// GoOn on an answer starting with "y" or "Y". The rest of that word is dropped, so "yes" goes on
// as "y" does, while a gesture typed after a blank is kept for the next read. `characters` tells
// blanks, as the stream's locale does. Failed where the answer or the rest of its word could not
// be read for an error: that answer is not acted on.
//
// The rest of the word is taken from the stream's buffer directly, a character at a time, and the
// blank that ends it is only looked at, never taken: a blank taken and put back can stay in the
// stream buffer (libc++ keeps it there) instead of the input file, which a later reader of the
// same file would then miss. A sentry per character would flush the output each time, and the
// locale's lookup per character costs more than the read. Since the stream's own reads are not
// made here, what they do with a buffer that fails is done here: an exception from the buffer
// makes the stream bad, and its end is asked whether it was an error.
Answer readPlayAgain(std::istream& in, const std::ctype<char>& characters,
                     const FailureReasons& reasons) {
    char playAgain = 0;
    if (!(in >> playAgain)) {
        return Answer::Failed;
    }
    std::streambuf& buffer = *in.rdbuf();
    using traits = std::istream::traits_type;
    try {
        auto next = buffer.sgetc();
        while (next != traits::eof() &&
               !characters.is(std::ctype_base::space, traits::to_char_type(next))) {
            next = buffer.snextc();
        }
        if (next == traits::eof() && ask(reasons.ofFailedRead)) {
            return Answer::Failed;
        }
    } catch (...) {
        in.setstate(std::ios_base::badbit);
        return Answer::Failed;
    }
    return playAgain == 'y' || playAgain == 'Y' ? Answer::GoOn : Answer::Stop;
}

void writeMenu(std::ostream& out) {
    write(out, menuRock);
    write(out, menuPaper);
    write(out, menuScissors);
    write(out, menuLizard);
    write(out, menuSpock);
}

}  // namespace

SeriesEnd playSeries(std::istream& in, std::ostream& out, const GestureSource& computerGesture,
                     const FailureReasons& reasons) {
    std::int32_t userWins = 0;
    std::int32_t computerWins = 0;
    RoundNumber roundNumber = 0;
    const auto& characters = std::use_facet<std::ctype<char>>(in.getloc());
    SeriesEnd end;

    // A refused write makes the output bad, and every later write is then skipped without a call
    // into the system, so the refusing call's reason still stands when this is asked.
    const auto outputRefused = [&] {
        if (out) {
            return false;
        }
        end = {SeriesEnd::Failure::Write, ask(reasons.ofRefusedWrite)};
        if (!end.reason) {
            end.reason = std::make_error_code(std::errc::io_error);
        }
        return true;
    };
    // Writes a prompt and reads its answer, or nothing once the output is refused, so that a
    // player who cannot see the prompts is not kept typing. The read's own flush of the prompt
    // can be the refused write: what it then read is dropped.
    const auto answerTo = [&](const auto& promptMessage, const auto& read) {
        write(out, promptMessage);
        std::optional<decltype(read())> answer;
        if (!outputRefused()) {
            answer = read();
            if (outputRefused()) {
                answer.reset();
            }
        }
        return answer;
    };
    // Whether a failed read met an error, which ends the series as the end of the input does.
    const auto noteReadError = [&] {
        end.reason = readError(in, reasons);
        if (end.reason) {
            end.failure = SeriesEnd::Failure::Read;
        }
    };
    const auto number = [&] { return readNumber(in); };
    const auto playAgain = [&] { return readPlayAgain(in, characters, reasons); };

    write(out, welcomeLine);
    std::optional<NumberRead> target;
    do {
        target = answerTo(targetPrompt, number);
        if (!target) {
            return end;
        }
    } while (target->status == ReadStatus::NotANumber);
    const std::int32_t maxWins = target->number;
    bool playing = target->status == ReadStatus::Value;
    if (!playing) {
        noteReadError();
    }

    while (playing) {
        ++roundNumber;
        write(out, roundHeader, roundNumber);
        writeMenu(out);
        const std::optional<NumberRead> typed = answerTo(choicePrompt, number);
        if (!typed) {
            return end;
        }
        if (typed->status == ReadStatus::Failed) {
            noteReadError();
            break;
        }
        const Choice userChoice = typed->number;
        if (typed->status == ReadStatus::NotANumber || !isGesture(userChoice)) {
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
        const std::optional<Answer> answer = answerTo(playAgainPrompt, playAgain);
        if (!answer) {
            return end;
        }
        if (*answer == Answer::Failed) {
            noteReadError();
        }
        playing = *answer == Answer::GoOn;
    }
    write(out, finalScoreLine, userWins, computerWins);
    if (end.failure == SeriesEnd::Failure::None) {
        outputRefused();
    }
    return end;
}

}  // namespace rpsls
