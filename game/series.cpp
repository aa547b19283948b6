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

// The streams of one series, and the first failure met on them, which is the one reported.
struct Streams {
    std::istream& in;
    std::ostream& out;
    const FailureReasons& reasons;
    const std::ctype<char>& characters;
    SeriesEnd end;
};

std::error_code reasonFrom(const std::function<std::error_code()>& reason) {
    return reason ? reason() : std::error_code();
}

void noteFailure(Streams& streams, SeriesEnd::Failure failure, std::error_code reason) {
    if (streams.end.failure == SeriesEnd::Failure::None) {
        streams.end = {failure, reason ? reason : std::make_error_code(std::errc::io_error)};
    }
}

// Whether the output has been refused, noted with its reason. A refused write makes the output
// bad, and every later write is then skipped without a call into the system, so the refusing
// call's reason still stands when this is asked.
bool outputRefused(Streams& streams) {
    if (streams.out) {
        return false;
    }
    noteFailure(streams, SeriesEnd::Failure::Write, reasonFrom(streams.reasons.ofRefusedWrite));
    return true;
}

// Called where a read found nothing more: whether that was an error rather than the end of the
// input, noted with its reason. A stream whose buffer failed is bad, whether or not its owner
// knows why.
bool readFailed(Streams& streams) {
    const std::error_code reason = reasonFrom(streams.reasons.ofFailedRead);
    if (!reason && !streams.in.bad()) {
        return false;
    }
    noteFailure(streams, SeriesEnd::Failure::Read, reason);
    return true;
}

// Writes a prompt and sees it out before its answer is read, as the read's own flush would: a
// prompt that cannot be written is not answered, so nothing is read and no one waits for it.
bool prompted(Streams& streams, const auto& promptMessage) {
    write(streams.out, promptMessage);
    streams.out.flush();
    return !outputRefused(streams);
}

// A number typed in answer, or text in its place that is no number (such text, or a number too
// large for 32 bits, is dropped with the rest of its line, so that the next answer starts afresh).
struct NumberAnswer {
    bool isNumber;
    std::int32_t number;
};

// The answer to a number prompt, or nothing where the series must end: the prompt could not be
// written, or the input has ended or failed. A number ends at the first character that cannot
// continue it, which stays for the next answer; the read that finds that character can fail,
// and then the number is not taken either. Nor is text refused whose line could not be dropped
// for an error: the series ends there, with nothing written of the refusal.
std::optional<NumberAnswer> askNumber(Streams& streams, const auto& promptMessage) {
    if (!prompted(streams, promptMessage)) {
        return std::nullopt;
    }
    std::int32_t number = 0;
    if (streams.in >> number) {
        if (streams.in.eof() && readFailed(streams)) {
            return std::nullopt;
        }
        return NumberAnswer{true, number};
    }
    if (streams.in.eof() || streams.in.bad()) {
        readFailed(streams);
        return std::nullopt;
    }
    streams.in.clear();
    streams.in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    if (!streams.in.good() && readFailed(streams)) {
        return std::nullopt;
    }
    return NumberAnswer{false, 0};
}

// Whether the player goes on: an answer starting with "y" or "Y". The rest of that word is
// dropped, so "yes" goes on as "y" does, while a gesture typed after a blank is kept for the next
// read. An answer that could not be read whole, for the end of the input or an error, ends the
// series and is not acted on.
//
// The rest of the word is taken from the stream's buffer directly, a character at a time, and the
// blank that ends it is only looked at, never taken: a blank taken and put back can stay in the
// stream buffer (libc++ keeps it there) instead of the input file, which a later reader of the
// same file would then miss. A sentry per character would flush the output each time, and the
// locale's lookup per character costs more than the read. Since the stream's own reads are not
// made here, what they do with a buffer that fails is done here: an exception from the buffer
// makes the stream bad, and its end is asked whether it was an error.
bool playsAgain(Streams& streams) {
    if (!prompted(streams, playAgainPrompt)) {
        return false;
    }
    char playAgain = 0;
    if (!(streams.in >> playAgain)) {
        readFailed(streams);
        return false;
    }
    std::streambuf& buffer = *streams.in.rdbuf();
    using traits = std::istream::traits_type;
    try {
        auto next = buffer.sgetc();
        while (next != traits::eof() &&
               !streams.characters.is(std::ctype_base::space, traits::to_char_type(next))) {
            next = buffer.snextc();
        }
        if (next == traits::eof() && readFailed(streams)) {
            return false;
        }
    } catch (...) {
        streams.in.setstate(std::ios_base::badbit);
        readFailed(streams);
        return false;
    }
    return playAgain == 'y' || playAgain == 'Y';
}

struct Tallies {
    std::int32_t userWins = 0;
    std::int32_t computerWins = 0;
};

void writeMenu(std::ostream& out) {
    write(out, menuRock);
    write(out, menuPaper);
    write(out, menuScissors);
    write(out, menuLizard);
    write(out, menuSpock);
}

void playRound(std::ostream& out, Choice userChoice, Choice computerChoice, Tallies& tallies) {
    write(out, userChoiceLine, choiceName(userChoice));
    write(out, computerChoiceLine, choiceName(computerChoice));
    switch (roundWinner(userChoice, computerChoice)) {
        case RoundResult::Tie:
            write(out, tieLine);
            break;
        case RoundResult::UserWins:
            write(out, userRoundWinLine);
            ++tallies.userWins;
            break;
        case RoundResult::ComputerWins:
            write(out, computerRoundWinLine);
            ++tallies.computerWins;
            break;
    }
    write(out, scoreLine, tallies.userWins, tallies.computerWins);
}

// Rounds until one side has `maxWins` wins, the player stops, or no further answer comes.
void playRounds(Streams& streams, std::int32_t maxWins, const GestureSource& computerGesture,
                Tallies& tallies) {
    for (RoundNumber roundNumber = 1;; ++roundNumber) {
        write(streams.out, roundHeader, roundNumber);
        writeMenu(streams.out);
        const std::optional<NumberAnswer> typed = askNumber(streams, choicePrompt);
        if (!typed) {
            return;
        }
        if (!typed->isNumber || !isGesture(typed->number)) {
            write(streams.out, invalidChoiceLine);
            continue;
        }
        playRound(streams.out, typed->number, computerGesture(), tallies);
        if (tallies.userWins >= maxWins || tallies.computerWins >= maxWins) {
            if (tallies.userWins > tallies.computerWins) {
                write(streams.out, userSeriesWinLine);
            } else {
                write(streams.out, computerSeriesWinLine);
            }
            return;
        }
        if (!playsAgain(streams)) {
            return;
        }
    }
}

}  // namespace

SeriesEnd playSeries(std::istream& in, std::ostream& out, const GestureSource& computerGesture,
                     const FailureReasons& reasons) {
    Streams streams{in, out, reasons, std::use_facet<std::ctype<char>>(in.getloc()), {}};
    Tallies tallies;
    write(out, welcomeLine);
    std::optional<NumberAnswer> target;
    do {
        target = askNumber(streams, targetPrompt);
    } while (target && !target->isNumber);
    if (target) {
        playRounds(streams, target->number, computerGesture, tallies);
    }
    // Every ending comes here. Once the output is refused the final score is skipped with it.
    write(out, finalScoreLine, tallies.userWins, tallies.computerWins);
    outputRefused(streams);
    return streams.end;
}

}  // namespace rpsls
