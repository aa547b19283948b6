// Plays one series on arbitrary input and fails when the output breaks a rule that holds for
// every input: it is made only of catalogue messages, it ends with the final score, its length
// stays within a fixed amount per input byte, and the series reports no failed read or write.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "console/messages.hpp"
#include "game/series.hpp"

namespace {

using Pieces = std::vector<std::string_view>;

template <typename Message>
Pieces piecesOf(const Message& message) {
    Pieces pieces;
    for (std::size_t index = 0; index < message.slotOffsets.size() + 1; ++index) {
        pieces.push_back(message.piece(index));
    }
    return pieces;
}

const std::vector<Pieces>& catalogue() {
    static const std::vector<Pieces> messages =
        std::apply([](const auto&... message) { return std::vector<Pieces>{piecesOf(message)...}; },
                   rpsls::allMessages);
    return messages;
}

// Length of the value at the start of `text`: a count in decimal or a gesture name.
std::size_t valueLength(std::string_view text) {
    for (const std::string_view name : {"Rock", "Paper", "Scissors", "Lizard", "Spock"}) {
        if (text.starts_with(name)) {
            return name.size();
        }
    }
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        ++digits;
    }
    return digits;
}

// Length of the message at the start of `text`, or 0 when no message starts there.
std::size_t messageLength(std::string_view text, const Pieces& message) {
    std::size_t at = 0;
    for (std::size_t index = 0; index < message.size(); ++index) {
        if (index > 0) {
            const std::size_t length = valueLength(text.substr(at));
            if (length == 0) {
                return 0;
            }
            at += length;
        }
        if (!text.substr(at).starts_with(message[index])) {
            return 0;
        }
        at += message[index].size();
    }
    return at;
}

[[noreturn]] void fail(const char* why, std::string_view output) {
    std::fprintf(stderr, "%s\n--- output ---\n%.*s\n", why, static_cast<int>(output.size()),
                 output.data());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    rpsls::Choice nextGesture = 0;
    const rpsls::SeriesEnd end = rpsls::playSeries(in, out, [&] { return nextGesture++ % 5 + 1; });
    const std::string output = out.str();
    if (end.failure != rpsls::SeriesEnd::Failure::None) {
        fail("a series on streams in memory reported a failed read or write", output);
    }

    constexpr std::size_t fixedBound = 512;
    constexpr std::size_t boundPerInputByte = 256;
    if (output.size() > fixedBound + boundPerInputByte * size) {
        fail("the output is longer than its bound", output);
    }
    std::string_view rest = output;
    const Pieces* last = nullptr;
    while (!rest.empty()) {
        std::size_t length = 0;
        for (const Pieces& message : catalogue()) {
            length = messageLength(rest, message);
            if (length > 0) {
                last = &message;
                break;
            }
        }
        if (length == 0) {
            fail("text outside the message catalogue", rest);
        }
        rest.remove_prefix(length);
    }
    if (last == nullptr || *last != piecesOf(rpsls::finalScoreLine)) {
        fail("the output does not end with the final score", output);
    }
    return 0;
}
