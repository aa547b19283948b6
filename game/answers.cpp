#include "answers.hpp"

#include <istream>
#include <limits>

namespace rpsls {

NumberRead readNumber(std::istream& in) {
    std::int32_t number = 0;
    if (in >> number) {
        return {ReadStatus::Value, number};
    }
    if (in.eof()) {
        return {ReadStatus::EndOfInput, 0};
    }
    in.clear();
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return {ReadStatus::NotANumber, 0};
}

// The rest of the word is taken from the stream's buffer directly, a character at a time, and
// the blank that ends it is put back. A sentry per character would flush the output each time,
// and the locale's lookup per character costs more than the read.
bool readPlayAgain(std::istream& in, const std::ctype<char>& characters) {
    char playAgain = 0;
    if (!(in >> playAgain)) {
        return false;
    }
    std::streambuf& buffer = *in.rdbuf();
    using traits = std::istream::traits_type;
    for (auto next = buffer.sbumpc(); next != traits::eof(); next = buffer.sbumpc()) {
        if (characters.is(std::ctype_base::space, traits::to_char_type(next))) {
            buffer.sungetc();
            break;
        }
    }
    return playAgain == 'y' || playAgain == 'Y';
}

}  // namespace rpsls
