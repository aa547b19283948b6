#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/messages.hpp"
#include "game/series.hpp"
#include "tests/recording_buffer.hpp"

namespace rpsls {
namespace {

// A transcript file holds one scripted run:
//   computer: the computer's gestures in the order they are drawn, blank-separated
//   input: everything typed, on one line, with \n for a line end (and \t, \r, \v, \f)
//   output:
//   the exact output, up to the end of the file, with \e for the escape character
struct Transcript {
    std::vector<Choice> computer;
    std::string input;
    std::string output;
};

std::string unescape(const std::string& text) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) {
            const char code = text[++at];
            bytes += code == 'e'   ? '\x1b'
                     : code == 'n' ? '\n'
                     : code == 't' ? '\t'
                     : code == 'r' ? '\r'
                     : code == 'v' ? '\v'
                     : code == 'f' ? '\f'
                                   : code;
        } else {
            bytes += text[at];
        }
    }
    return bytes;
}

// The text after `key` on a header line, without the one blank that may follow the key.
std::string afterKey(const std::string& line, std::string_view key) {
    std::string value = line.substr(key.size());
    return value.starts_with(' ') ? value.substr(1) : value;
}

Transcript loadTranscript(const std::string& name) {
    std::ifstream file(std::filesystem::path(RPSLS_TRANSCRIPTS_DIR) / (name + ".txt"),
                       std::ios::binary);
    EXPECT_TRUE(file) << "cannot open transcript " << name;
    Transcript transcript;
    std::string line;
    while (std::getline(file, line) && line != "output:") {
        if (line.starts_with("computer:")) {
            std::istringstream gestures(afterKey(line, "computer:"));
            for (Choice gesture = 0; gestures >> gesture;) {
                transcript.computer.push_back(gesture);
            }
        } else if (line.starts_with("input:")) {
            transcript.input = unescape(afterKey(line, "input:"));
        }
    }
    transcript.output = unescape({std::istreambuf_iterator<char>(file), {}});
    return transcript;
}

struct Played {
    std::string output;
    std::size_t gesturesDrawn;
    std::vector<std::size_t> flushedAt;
    SeriesEnd end;
};

Played play(std::istream& in, std::ostream& out, const RecordingBuffer& buffer,
            const std::vector<Choice>& computer, const FailureReasons& reasons = {}) {
    std::size_t drawn = 0;
    const SeriesEnd end = playSeries(
        in, out,
        [&] {
            if (drawn == computer.size()) {
                ADD_FAILURE() << "the loop drew more computer gestures than were scripted";
                return Rock;
            }
            return computer[drawn++];
        },
        reasons);
    return {buffer.str(), drawn, buffer.flushedAt, end};
}

Played play(std::istream& in, const std::vector<Choice>& computer,
            const FailureReasons& reasons = {}) {
    RecordingBuffer buffer;
    std::ostream out(&buffer);
    return play(in, out, buffer, computer, reasons);
}

Played play(const std::string& input, const std::vector<Choice>& computer) {
    std::istringstream in(input);
    return play(in, computer);
}

constexpr std::array<std::string_view, 3> allPrompts{targetPrompt.piece(0), choicePrompt.piece(0),
                                                     playAgainPrompt.piece(0)};

// Where the output must be flushed: after every line feed that ends a line, and after every
// prompt, before its answer is read; nowhere else. (The round header's leading line feed is part
// of its text, not a line end.)
std::vector<std::size_t> flushPoints(const std::string& output) {
    const std::string headerStart = "\x1b[36m\n";
    std::vector<std::size_t> points;
    for (std::size_t at = output.find('\n'); at != std::string::npos;
         at = output.find('\n', at + 1)) {
        if (at + 1 < headerStart.size() ||
            output.compare(at + 1 - headerStart.size(), headerStart.size(), headerStart) != 0) {
            points.push_back(at + 1);
        }
    }
    for (const std::string_view prompt : allPrompts) {
        for (std::size_t at = output.find(prompt); at != std::string::npos;
             at = output.find(prompt, at + 1)) {
            points.push_back(at + prompt.size());
        }
    }
    std::sort(points.begin(), points.end());
    return points;
}

// Every file of the transcript folder, by name without its ending, in a stable order.
std::vector<std::string> transcriptNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(RPSLS_TRANSCRIPTS_DIR)) {
        if (entry.path().extension() == ".txt") {
            names.push_back(entry.path().stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SeriesTranscripts, AreFoundInTheirFolder) { EXPECT_FALSE(transcriptNames().empty()); }

class SeriesTranscript : public testing::TestWithParam<std::string> {};

TEST_P(SeriesTranscript, WritesExactlyTheRecordedBytes) {
    const Transcript transcript = loadTranscript(GetParam());
    const Played played = play(transcript.input, transcript.computer);
    EXPECT_EQ(played.output, transcript.output);
    EXPECT_EQ(played.gesturesDrawn, transcript.computer.size())
        << "one computer gesture is drawn per played round";
    EXPECT_EQ(played.flushedAt, flushPoints(played.output))
        << "the output is flushed after every line end and every prompt, and nowhere else";
}

INSTANTIATE_TEST_SUITE_P(Transcripts, SeriesTranscript, testing::ValuesIn(transcriptNames()),
                         [](const testing::TestParamInfo<std::string>& transcript) {
                             return transcript.param;
                         });

std::string withoutColours(const std::string& output) {
    std::string plain;
    for (std::size_t at = 0; at < output.size(); ++at) {
        if (output[at] == '\x1b') {
            at = output.find('m', at);
        } else {
            plain += output[at];
        }
    }
    return plain;
}

// The series that README.md shows, as a terminal shows it without its colours: each answer
// stands behind its question, and the Enter that ends it, echoed, ends the question's line.
Transcript readmeSeries() {
    std::ifstream file(RPSLS_README, std::ios::binary);
    EXPECT_TRUE(file) << "cannot open " << RPSLS_README;
    Transcript shown;
    const std::string computerChose = withoutColours(std::string(computerChoiceLine.piece(0)));
    bool inBlock = false;
    for (std::string line; std::getline(file, line);) {
        if (!inBlock) {
            inBlock = line == "```text output=series";
            continue;
        }
        if (line == "```") {
            return shown;
        }
        if (line.starts_with(computerChose)) {
            const std::string name = line.substr(computerChose.size());
            for (Choice gesture = Rock; gesture <= Spock; ++gesture) {
                if (choiceName(gesture) == name) {
                    shown.computer.push_back(gesture);
                }
            }
        }
        const auto question =
            std::find_if(allPrompts.begin(), allPrompts.end(), [&](std::string_view prompt) {
                return line.size() > prompt.size() && line.starts_with(prompt);
            });
        if (question == allPrompts.end()) {
            shown.output += line + '\n';
        } else {
            shown.output += *question;
            shown.input += line.substr(question->size()) + '\n';
        }
    }
    ADD_FAILURE() << "README.md shows no series, in a block from ```text output=series to ```";
    return shown;
}

TEST(ReadmeSeries, IsWhatTheGameWritesForItsAnswersAndGestures) {
    const Transcript shown = readmeSeries();
    const Played played = play(shown.input, shown.computer);
    EXPECT_EQ(withoutColours(played.output), shown.output);
    EXPECT_EQ(played.gesturesDrawn, shown.computer.size());
}

TEST(PlayAgain, GoesOnOnlyOnYOrCapitalY) {
    struct Case {
        const char* answer;
        std::size_t roundsPlayed;
    };
    for (const Case& c : {Case{"y", 2}, Case{"Y", 2}, Case{"yes", 2}, Case{"n", 1}, Case{"N", 1},
                          Case{"q", 1}, Case{"1", 1}, Case{"-", 1}, Case{"\x7f", 1}}) {
        const Played played = play(std::string("3\n1\n") + c.answer + "\n2\nn\n", {Rock, Rock});
        EXPECT_EQ(played.gesturesDrawn, c.roundsPlayed) << "answer " << c.answer;
    }
}

// A stream buffer that delivers its text, then fails every read with an error, and after many
// failures reports the end of input, so that a loop that asks again on errors still ends.
class FailingBuffer : public std::streambuf {
public:
    explicit FailingBuffer(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

protected:
    int_type underflow() override {
        if (failures_++ < 100) {
            throw std::ios_base::failure("the device failed");
        }
        return traits_type::eof();
    }

private:
    std::string text_;
    int failures_ = 0;
};

// The error comes while a number is read, where both libstdc++ and libc++ turn it into the bad
// bit (libc++ lets it out of the skipping of blanks before a read), within the rest of a
// play-again word, or within the line of a refused answer as it is dropped. That answer is lost:
// the series ends as at the end of input before it, and says that a read failed.
TEST(ReadError, EndsTheSeriesAsTheEndOfInputDoesAndIsReported) {
    struct Case {
        const char* failingAfter;
        const char* endedAfter;
    };
    for (const Case& c : {Case{"3", ""}, Case{"3\n1", "3\n"}, Case{"3\n1\ny", "3\n1\n"},
                          Case{"3\n1\ny\n1", "3\n1\ny\n"}, Case{"x", ""}, Case{"3\nx", "3\n"}}) {
        FailingBuffer failing(c.failingAfter);
        std::istream in(&failing);
        const Played played = play(in, {Rock, Rock});
        EXPECT_EQ(played.output, play(c.endedAfter, {Rock, Rock}).output)
            << "after " << c.failingAfter;
        EXPECT_EQ(played.end.failure, SeriesEnd::Failure::Read) << "after " << c.failingAfter;
        EXPECT_TRUE(played.end.reason) << "after " << c.failingAfter;
    }
}

// A stream that fails reads as std::cin does: it just ends, and only its owner can tell an error
// from the end of the input. At every answer, the read past a number or a play-again word that
// finds its end included, the series asks the owner and reports what it is told; an answer whose
// end could not be read for an error is not acted on, while one that meets the end of the input
// counts. A refused answer whose line could not be dropped for an error is not acted on either:
// no refusal is written and nothing is asked again.
TEST(ReadError, IsToldFromTheEndOfInputByTheStreamsOwner) {
    struct Case {
        const char* input;
        const char* endedAfterAnError;
    };
    const std::error_code isADirectory = std::make_error_code(std::errc::is_a_directory);
    for (const Case& c :
         {Case{"", ""}, Case{"3", ""}, Case{"3\n", "3\n"}, Case{"3\n1", "3\n"},
          Case{"3\n1\n", "3\n1\n"}, Case{"3\n1\ny", "3\n1\n"}, Case{"x", ""},
          Case{"99999999999 ", ""}, Case{"3\nx", "3\n"}, Case{"3\n99999999999 ", "3\n"}}) {
        for (const std::error_code told : {std::error_code(), isADirectory}) {
            std::istringstream in(c.input);
            const Played played = play(in, {Rock, Rock}, {[&] { return told; }, {}});
            EXPECT_EQ(played.output,
                      play(told ? c.endedAfterAnError : c.input, {Rock, Rock}).output)
                << "input " << c.input;
            EXPECT_EQ(played.end.failure,
                      told ? SeriesEnd::Failure::Read : SeriesEnd::Failure::None)
                << "input " << c.input;
            EXPECT_EQ(played.end.reason, told) << "input " << c.input;
        }
    }
}

// Output that refuses every flush once `refusedFrom` bytes have been written, as a file does that
// reaches its size limit.
class RefusingBuffer : public RecordingBuffer {
public:
    explicit RefusingBuffer(std::size_t refusedFrom) : refusedFrom_(refusedFrom) {}

protected:
    int sync() override {
        RecordingBuffer::sync();
        return str().size() >= refusedFrom_ ? -1 : 0;
    }

private:
    std::size_t refusedFrom_;
};

// Where `message` ends in `output`, at its `occurrence`th appearance (the first is 1).
std::size_t endOf(const std::string& output, std::string_view message, int occurrence) {
    std::size_t at = 0;
    for (int seen = 0; seen < occurrence; ++seen) {
        at = output.find(message, seen == 0 ? 0 : at + 1);
        EXPECT_NE(at, std::string::npos) << "no " << message << " in " << output;
    }
    return at + message.size();
}

// Once the output is refused no further read is made: a player who cannot see the prompts is not
// kept waiting or typing, and nothing of the input is taken. A refused prompt is seen before its
// answer is read, at each of the three prompts; a refused line at the next prompt. The series
// reports the output's reason, whatever the input's reason would be, the refused final score
// included. The input is tied to the output, as std::cin is to std::cout.
TEST(WriteError, EndsTheSeriesBeforeItsNextReadAndIsReported) {
    struct Case {
        const char* refused;  // the message whose flush is the first refused, and which one
        int occurrence;
        std::streamoff readUpTo;
        std::size_t gesturesDrawn;
    };
    const std::string input = "3\n1\ny\n1\nn\n";
    const std::vector<Choice> computer{Rock, Rock};
    const std::string output = play(input, computer).output;
    const std::error_code noSpace = std::make_error_code(std::errc::no_space_on_device);
    const std::error_code isADirectory = std::make_error_code(std::errc::is_a_directory);
    for (const Case& c :
         {Case{"Spock!\x1b[0m\n", 1, 0, 0}, Case{"(e.g., 3): ", 1, 0, 0}, Case{"(1-5): ", 1, 1, 0},
          Case{"Computer\x1b[0m\n", 1, 3, 1}, Case{"(y/n): ", 1, 3, 1}, Case{"(1-5): ", 2, 5, 1},
          Case{"(y/n): ", 2, 7, 2}, Case{"Computer\x1b[0m\n", 3, 9, 2}}) {
        const std::size_t refusedFrom = endOf(output, c.refused, c.occurrence);
        std::istringstream in(input);
        RefusingBuffer refusing(refusedFrom);
        std::ostream out(&refusing);
        in.tie(&out);
        const Played played = play(in, out, refusing, computer,
                                   {[&] { return isADirectory; }, [&] { return noSpace; }});
        EXPECT_EQ(played.end.failure, SeriesEnd::Failure::Write) << "from byte " << refusedFrom;
        EXPECT_EQ(played.end.reason, noSpace) << "from byte " << refusedFrom;
        EXPECT_EQ(in.tellg(), c.readUpTo) << "from byte " << refusedFrom;
        EXPECT_EQ(played.gesturesDrawn, c.gesturesDrawn) << "from byte " << refusedFrom;
        EXPECT_EQ(played.output, output.substr(0, refusedFrom))
            << "nothing is written after the refused flush, from byte " << refusedFrom;
    }
}

// A failed read, then a refused final score: the failure reported is the first one.
TEST(WriteError, AfterAReadErrorLeavesTheReadErrorReported) {
    const std::error_code noSpace = std::make_error_code(std::errc::no_space_on_device);
    const std::error_code isADirectory = std::make_error_code(std::errc::is_a_directory);
    std::istringstream in("");
    const std::string opening = play("", {}).output;
    RefusingBuffer refusing(endOf(opening, "(e.g., 3): ", 1) + 1);
    std::ostream out(&refusing);
    in.tie(&out);
    const Played played =
        play(in, out, refusing, {}, {[&] { return isADirectory; }, [&] { return noSpace; }});
    EXPECT_FALSE(out) << "the final score was refused";
    EXPECT_EQ(played.end.failure, SeriesEnd::Failure::Read);
    EXPECT_EQ(played.end.reason, isADirectory);
}

}  // namespace
}  // namespace rpsls
