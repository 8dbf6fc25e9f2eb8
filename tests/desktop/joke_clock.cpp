/*
 * Finds the first second, counting up from 1000000000, whose seeded draw gives the chosen joke
 * while the second before gives another. It returns that second as UTC text.
 */
#include "tests/desktop/joke_clock.h"

#include <ctime>
#include <stdexcept>

#include "jokes/joke_of_the_day.h"

namespace {

constexpr int kJokes = 355;

}  // namespace

std::string TimeOfJoke(int number) {
    TJokeGenerator generator;
    auto drawn = [&](std::uint32_t seconds) {
        generator.Seed(seconds);
        // The remainder maps each draw onto joke numbers 1 to 355.
        return 1 + static_cast<int>(generator.Draw() % kJokes);
    };
    constexpr std::uint32_t kFrom = 1000000000;
    // Scans 2^20 seconds, about twelve days. If none matches, the function throws.
    for (std::uint32_t seconds = kFrom; seconds < kFrom + (1u << 20); ++seconds) {
        if (drawn(seconds) == number && drawn(seconds - 1) != number) {
            const std::time_t start = seconds;
            std::tm utc{};
            gmtime_r(&start, &utc);
            char text[32];
            std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
            return text;
        }
    }
    throw std::logic_error("joke " + std::to_string(number) + " is never drawn");
}
