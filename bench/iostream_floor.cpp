// The benchmark's iostream floor: the stream operations that the game must make, and nothing
// else. It writes the same bytes as rpsls with the same insertions in the same order, flushes at
// the same points and reads its answers with the same >> extractions, every stream setting left
// at its default. Each prompt is flushed before its answer is read, as the game must do to see a
// refused prompt before it reads; the read's own flush of the tied output then finds nothing. Texts
// are fixed, and the computer's gesture is the same rand() draw, so for the same clock second the
// output equals the game's. Input is taken as well formed.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string_view>

namespace {

constexpr std::string_view names[] = {"", "Rock", "Paper", "Scissors", "Lizard", "Spock"};
constexpr int beats[6][2] = {{0, 0}, {3, 4}, {1, 5}, {2, 4}, {2, 5}, {1, 3}};

void finalScore(std::int32_t user, std::int32_t computer) {
    std::cout << "\x1b[32mThanks for playing! Final Score: You " << user << " - " << computer
              << " Computer\x1b[0m\n"
              << std::flush;
}

}  // namespace

int main() {
    std::srand(static_cast<std::uint32_t>(std::time(nullptr)));
    std::int32_t userWins = 0;
    std::int32_t computerWins = 0;
    std::int64_t roundNumber = 0;
    std::int32_t maxWins = 0;

    std::cout << "\x1b[32mWelcome to Rock, Paper, Scissors, Lizard, Spock!\x1b[0m\n" << std::flush;
    std::cout << "How many wins to declare the overall winner? (e.g., 3): ";
    std::cout.flush();
    bool playing = static_cast<bool>(std::cin >> maxWins);
    while (playing) {
        std::cout << "\x1b[36m\nRound " << ++roundNumber << "\x1b[0m\n" << std::flush;
        std::cout << "1. Rock\n" << std::flush;
        std::cout << "2. Paper\n" << std::flush;
        std::cout << "3. Scissors\n" << std::flush;
        std::cout << "4. Lizard\n" << std::flush;
        std::cout << "5. Spock\n" << std::flush;
        std::cout << "Enter your choice (1-5): ";
        std::cout.flush();
        std::int32_t user = 0;
        if (!(std::cin >> user)) {
            break;
        }
        const int computer = std::rand() % 5 + 1;
        std::cout << "\x1b[34mYou chose: " << names[user] << "\x1b[0m\n" << std::flush;
        std::cout << "\x1b[35mComputer chose: " << names[computer] << "\x1b[0m\n" << std::flush;
        if (user == computer) {
            std::cout << "\x1b[33m                                   It's a tie!\x1b[0m\n"
                      << std::flush;
        } else if (beats[user][0] == computer || beats[user][1] == computer) {
            std::cout << "\x1b[32m                                    You win this round!\x1b[0m\n"
                      << std::flush;
            ++userWins;
        } else {
            std::cout << "\x1b[31m                                      Computer wins this "
                         "round!\x1b[0m\n"
                      << std::flush;
            ++computerWins;
        }
        std::cout << "\x1b[36mScore: You " << userWins << " - " << computerWins
                  << " Computer\x1b[0m\n"
                  << std::flush;
        if (userWins >= maxWins || computerWins >= maxWins) {
            if (userWins > computerWins) {
                std::cout
                    << "\x1b[32m                  Congratulations! You won the series!\x1b[0m\n"
                    << std::flush;
            } else {
                std::cout << "\x1b[31m                    Computer won the series. Better luck "
                             "next time!\x1b[0m\n"
                          << std::flush;
            }
            break;
        }
        std::cout << "Do you want to play another round? (y/n): ";
        std::cout.flush();
        char answer = 0;
        playing = std::cin >> answer && (answer == 'y' || answer == 'Y');
    }
    finalScore(userWins, computerWins);
    return 0;
}
