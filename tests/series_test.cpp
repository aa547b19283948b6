#include <gtest/gtest.h>

#include <algorithm>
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

// Where the output must be flushed: after every line feed that ends a line, and nowhere else.
// (The round header's leading line feed is part of its text, not a line end.)
std::vector<std::size_t> lineEnds(const std::string& output) {
    const std::string headerStart = "\x1b[36m\n";
    std::vector<std::size_t> ends;
    for (std::size_t at = output.find('\n'); at != std::string::npos;
         at = output.find('\n', at + 1)) {
        if (at + 1 < headerStart.size() ||
            output.compare(at + 1 - headerStart.size(), headerStart.size(), headerStart) != 0) {
            ends.push_back(at + 1);
        }
    }
    return ends;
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
    EXPECT_EQ(played.flushedAt, lineEnds(played.output))
        << "the output is flushed after every line end and nowhere else";
}

INSTANTIATE_TEST_SUITE_P(Transcripts, SeriesTranscript, testing::ValuesIn(transcriptNames()),
                         [](const testing::TestParamInfo<std::string>& transcript) {
                             return transcript.param;
                         });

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
// bit (libc++ lets it out of the skipping of blanks before a read), or within the rest of a
// play-again word. That answer is lost: the series ends as at the end of input before it, and
// says that a read failed.
TEST(ReadError, EndsTheSeriesAsTheEndOfInputDoesAndIsReported) {
    struct Case {
        const char* failingAfter;
        const char* endedAfter;
    };
    for (const Case& c : {Case{"3", ""}, Case{"3\n1", "3\n"}, Case{"3\n1\ny", "3\n1\n"},
                          Case{"3\n1\ny\n1", "3\n1\ny\n"}}) {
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
// from the end of the input. At every answer, the end of a play-again word included, the series
// asks the owner and reports what it is told; an answer whose reading failed is not acted on.
TEST(ReadError, IsToldFromTheEndOfInputByTheStreamsOwner) {
    struct Case {
        const char* input;
        const char* endedAfterAnError;
    };
    const std::error_code isADirectory = std::make_error_code(std::errc::is_a_directory);
    for (const Case& c :
         {Case{"", ""}, Case{"3\n", "3\n"}, Case{"3\n1\n", "3\n1\n"}, Case{"3\n1\ny", "3\n1\n"}}) {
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

// Output that refuses its flush from the `refusedFrom`th one on, as a full disk does.
class RefusingBuffer : public RecordingBuffer {
public:
    explicit RefusingBuffer(std::size_t refusedFrom) : refusedFrom_(refusedFrom) {}

protected:
    int sync() override {
        RecordingBuffer::sync();
        return flushedAt.size() >= refusedFrom_ ? -1 : 0;
    }

private:
    std::size_t refusedFrom_;
};

// Once the output is refused no further read is made, so that a player who cannot see the
// prompts is not kept typing, and an answer read while it was refused is not acted on; the
// series reports the owner's reason, the refused final score included. The input is tied to the
// output, as std::cin is to std::cout, so a read's own flush of its prompt can be the refused one.
TEST(WriteError, EndsTheSeriesBeforeItsNextReadAndIsReported) {
    struct Case {
        std::size_t refusedFrom;  // 1 the welcome line, 2 the target prompt, 9 the choice prompt
        std::streamoff readUpTo;
        std::size_t gesturesDrawn;
    };
    const std::error_code noSpace = std::make_error_code(std::errc::no_space_on_device);
    for (const Case& c :
         {Case{1, 0, 0}, Case{2, 1, 0}, Case{9, 3, 0}, Case{10, 3, 1}, Case{15, 5, 1}}) {
        std::istringstream in("3\n1\nn\n");
        RefusingBuffer refusing(c.refusedFrom);
        std::ostream out(&refusing);
        in.tie(&out);
        const Played played = play(in, out, refusing, {Rock}, {{}, [&] { return noSpace; }});
        EXPECT_EQ(played.end.failure, SeriesEnd::Failure::Write) << "from flush " << c.refusedFrom;
        EXPECT_EQ(played.end.reason, noSpace) << "from flush " << c.refusedFrom;
        EXPECT_EQ(in.tellg(), c.readUpTo) << "from flush " << c.refusedFrom;
        EXPECT_EQ(played.gesturesDrawn, c.gesturesDrawn) << "from flush " << c.refusedFrom;
    }
}

}  // namespace
}  // namespace rpsls
