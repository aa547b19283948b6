#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "series.hpp"

namespace rpsls {
namespace {

// A transcript file holds one scripted run:
//   computer: the computer's gestures in the order they are drawn, blank-separated
//   input: everything typed, on one line, with \n for a line end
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
            bytes += code == 'e' ? '\x1b' : code == 'n' ? '\n' : code;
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
};

Played play(const std::string& input, const std::vector<Choice>& computer) {
    std::istringstream in(input);
    std::ostringstream out;
    std::size_t drawn = 0;
    playSeries(in, out, [&] {
        if (drawn == computer.size()) {
            ADD_FAILURE() << "the loop drew more computer gestures than were scripted";
            return Rock;
        }
        return computer[drawn++];
    });
    return {out.str(), drawn};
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
}

INSTANTIATE_TEST_SUITE_P(Transcripts, SeriesTranscript, testing::ValuesIn(transcriptNames()),
                         [](const testing::TestParamInfo<std::string>& transcript) {
                             return transcript.param;
                         });

}  // namespace
}  // namespace rpsls
