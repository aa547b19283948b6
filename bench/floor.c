/*
 * The benchmark's floor: the game's work with nothing but the system calls it cannot avoid.
 * It writes the same bytes as rpsls with one write(2) per point where rpsls flushes, reads its
 * input with read(2) into a buffer, and parses the answers by hand.
 */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define CYAN "\x1b[36m"
#define RESET "\x1b[0m"

static const char *const names[] = {"", "Rock", "Paper", "Scissors", "Lizard", "Spock"};
/* Row g lists the two gestures that g defeats, numbered as in names: beats[1] is {3, 4}, so Rock
   beats Scissors and Lizard. Row 0 is filler because gestures start at 1. */
static const int beats[6][2] = {{0, 0}, {3, 4}, {1, 5}, {2, 4}, {2, 5}, {1, 3}};

static char input[1 << 16];
static size_t input_length;
/* Bytes from input_at up to input_length are still unread. Both start at 0, so the first next_byte
   call finds the buffer used up and reads. */
static size_t input_at;

static int next_byte(void) {
    if (input_at == input_length) {
        ssize_t got = read(0, input, sizeof input);
        if (got <= 0) {
            return -1;
        }
        input_length = (size_t)got;
        input_at = 0;
    }
    /* The cast keeps a byte of 0xFF as 255, distinct from the -1 that means end of input or a
       failed read. */
    return (unsigned char)input[input_at++];
}

/* The range from tab to carriage return also takes in line feed, vertical tab and form feed. The
   -1 of next_byte is not blank, which ends the loop in next_word_byte at end of input. */
static int is_blank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

static int next_word_byte(void) {
    int c = next_byte();
    while (is_blank(c)) {
        c = next_byte();
    }
    return c;
}

/* Reads a decimal number; 0 at end of input or on anything else (the input is well formed). */
static int read_number(int32_t *number) {
    int c = next_word_byte();
    int negative = c == '-';
    if (c == '-' || c == '+') {
        c = next_byte();
    }
    if (c < '0' || c > '9') {
        return 0;
    }
    /* 64 bits hold 2147483648, the magnitude of the smallest int32_t, before the sign is applied. */
    int64_t value = 0;
    while (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        c = next_byte();
    }
    /* Gives back the byte that ended the number. That byte was just taken from the buffer, so
       input_at is at least 1 even after a refill; at end of input nothing was taken and there is
       nothing to give back. */
    if (c >= 0) {
        --input_at;
    }
    *number = (int32_t)(negative ? -value : value);
    return 1;
}

/* write may accept only part of the bytes, so the loop goes on from where it stopped. An error
   drops the rest silently. */
static void emit(const char *text, size_t length) {
    while (length > 0) {
        ssize_t put = write(1, text, length);
        if (put <= 0) {
            return;
        }
        text += put;
        length -= (size_t)put;
    }
}

/* Takes a string literal only: sizeof counts its bytes and closing NUL, but would give a pointer's
   own size. */
#define EMIT(literal) emit((literal), sizeof(literal) - 1)

/* The text carries no NUL; length alone marks its end. The add functions do not check for room, so
   a whole line must fit in 256 bytes. */
struct line {
    char text[256];
    size_t length;
};

static void add(struct line *line, const char *text) {
    size_t length = strlen(text);
    memcpy(line->text + line->length, text, length);
    line->length += length;
}

static void add_number(struct line *line, int32_t number) {
    char digits[12];
    size_t count = 0;
    /* Negating as unsigned avoids overflow for the smallest int32_t, giving 2147483648. */
    uint32_t magnitude = number < 0 ? 0u - (uint32_t)number : (uint32_t)number;
    /* Digits come out lowest first, 305 as 5, 0, 3, and are copied backwards below. The body runs
       at least once so that 0 prints as "0". */
    do {
        digits[count++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (number < 0) {
        line->text[line->length++] = '-';
    }
    while (count > 0) {
        line->text[line->length++] = digits[--count];
    }
}

static void score_line(const char *colour_and_words, int32_t user, int32_t computer) {
    struct line line = {.length = 0};
    add(&line, colour_and_words);
    add_number(&line, user);
    add(&line, " - ");
    add_number(&line, computer);
    add(&line, " Computer" RESET "\n");
    emit(line.text, line.length);
}

static void name_line(const char *colour_and_words, int32_t gesture) {
    struct line line = {.length = 0};
    add(&line, colour_and_words);
    add(&line, names[gesture]);
    add(&line, RESET "\n");
    emit(line.text, line.length);
}

int main(void) {
    srand((unsigned)time(NULL));
    int32_t user_wins = 0;
    int32_t computer_wins = 0;
    int32_t round_number = 0;
    int32_t max_wins = 0;

    EMIT("\x1b[32mWelcome to Rock, Paper, Scissors, Lizard, Spock!" RESET "\n");
    EMIT("How many wins to declare the overall winner? (e.g., 3): ");
    int playing = read_number(&max_wins);
    while (playing) {
        struct line header = {.length = 0};
        add(&header, CYAN "\nRound ");
        add_number(&header, ++round_number);
        add(&header, RESET "\n");
        emit(header.text, header.length);
        EMIT("1. Rock\n");
        EMIT("2. Paper\n");
        EMIT("3. Scissors\n");
        EMIT("4. Lizard\n");
        EMIT("5. Spock\n");
        EMIT("Enter your choice (1-5): ");
        int32_t user = 0;
        if (!read_number(&user)) {
            break;
        }
        /* Guards the indexing of names and beats. The refused round still used up its number, so
           the next header shows one more. */
        if (user < 1 || user > 5) {
            EMIT("\x1b[31mInvalid choice. Please choose a number between 1 and 5." RESET "\n");
            continue;
        }
        int32_t computer = rand() % 5 + 1;
        name_line("\x1b[34mYou chose: ", user);
        name_line("\x1b[35mComputer chose: ", computer);
        if (user == computer) {
            EMIT("\x1b[33m                                   It's a tie!" RESET "\n");
        } else if (beats[user][0] == computer || beats[user][1] == computer) {
            EMIT("\x1b[32m                                    You win this round!" RESET "\n");
            ++user_wins;
        } else {
            EMIT("\x1b[31m                                      Computer wins this round!" RESET
                 "\n");
            ++computer_wins;
        }
        score_line(CYAN "Score: You ", user_wins, computer_wins);
        /* Checked after each round played, ties included, so a target of 0 or less ends the series
           after the first. */
        if (user_wins >= max_wins || computer_wins >= max_wins) {
            if (user_wins > computer_wins) {
                EMIT("\x1b[32m                  Congratulations! You won the series!" RESET "\n");
            } else {
                EMIT(
                    "\x1b[31m                    Computer won the series. Better luck next "
                    "time!" RESET "\n");
            }
            break;
        }
        EMIT("Do you want to play another round? (y/n): ");
        /* Takes one byte only, so the answer must be a single letter. End of input gives -1, which
           matches neither letter and ends the loop. */
        int answer = next_word_byte();
        playing = answer == 'y' || answer == 'Y';
    }
    score_line("\x1b[32mThanks for playing! Final Score: You ", user_wins, computer_wins);
    return 0;
}
