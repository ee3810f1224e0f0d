#pragma once

#include <QChar>
#include <QStringList>
#include <cstdint>

namespace kiva {

namespace platform { class RandomSource; }

// The chance in percent that a drawn song of priority p is accepted, or -1
// when p is no priority digit.
int acceptanceChance(QChar priority);

// The outcome of one priority-weighted draw over the lines of a list.
struct WeightedDraw {
    enum class Outcome { Accepted, InvalidPriority, TimedOut };
    Outcome outcome = Outcome::TimedOut;
    int32_t index = -1;  // the drawn line (the last one tried)
    int chance = 0;      // of the accepted line
    int dice = 0;        // 0-99
    int tries = 0;
    QChar priority;      // of the last drawn line
};

inline constexpr int kMaxDrawTries = 100;

// Draws a line and a dice until the dice falls below the line's chance, at
// most 100 times; stops at a line without a valid priority.
WeightedDraw drawWeighted(const QStringList &lines, platform::RandomSource &random);

} // namespace kiva
