#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <system_error>

#include "game/series.hpp"

namespace {

// The standard streams are synchronised with C stdio, whose error flag tells a failed read from
// the end of the input; the failing call left its reason in errno.
std::error_code stdioError(std::FILE* stream) {
    return std::ferror(stream) != 0 ? std::error_code(errno, std::generic_category())
                                    : std::error_code();
}

}  // namespace

int main() {
    std::srand(static_cast<std::uint32_t>(std::time(nullptr)));
    const rpsls::FailureReasons reasons{[] { return stdioError(stdin); },
                                        [] { return stdioError(stdout); }};
    const auto computerGesture = [] { return std::rand() % 5 + 1; };
    const rpsls::SeriesEnd end = rpsls::playSeries(std::cin, std::cout, computerGesture, reasons);
    if (end.failure == rpsls::SeriesEnd::Failure::None) {
        return 0;
    }
    const char* const what =
        end.failure == rpsls::SeriesEnd::Failure::Read ? "read error" : "write error";
    // One call on the unbuffered standard error, which the C library formats whole and writes
    // at once, so that the line never mixes with the lines of programs that share it.
    std::fprintf(stderr, "rpsls: %s: %s\n", what, end.reason.message().c_str());
    return 1;
}
