#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "series.hpp"

int main() {
    std::srand(static_cast<std::uint32_t>(std::time(nullptr)));
    rpsls::playSeries(std::cin, std::cout, [] { return std::rand() % 5 + 1; });
    return 0;
}
