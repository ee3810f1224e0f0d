/*
 * Picks a line by weighted chance. Each round draws a line evenly, reads its last character as the
 * priority and rolls a dice against the chance of that priority, so a rejected line leads to a new
 * draw of both. The loop ends with an accepted line, an invalid priority or the limit of tries.
 */
#include "RandomPick.h"

#include "platform/Random.h"

#include <cmath>

namespace kiva {

int acceptanceChance(QChar priority)
{
    switch (priority.unicode()) {
    case u'5': return 100;
    case u'4': return 70;
    case u'3': return 50;
    case u'2': return 20;
    case u'1': return 10;
    case u'0': return 0;
    default: return -1;
    }
}

// lines must hold at least one entry, since every round reads one.
WeightedDraw drawWeighted(const QStringList &lines, platform::RandomSource &random)
{
    WeightedDraw d;
    const auto count = double(lines.size());
    while (true) {
        ++d.tries;
        d.index = int32_t(std::floor(random.uniform() * count));
        if (d.index >= lines.size()) // guards against a source that returns 1
            d.index = int32_t(lines.size() - 1);
        d.dice = int(std::floor(random.uniform() * 100.0));
        const QString &line = lines.at(d.index);
        // An empty line gets a null character, which has no chance and ends the draw as
        // InvalidPriority.
        d.priority = line.isEmpty() ? QChar() : line.back();
        const int chance = acceptanceChance(d.priority);
        if (chance < 0) {
            d.outcome = WeightedDraw::Outcome::InvalidPriority;
            return d;
        }
        // Priority 4 has chance 70 and accepts dice 0 to 69. Priority 0 is never accepted, as no
        // dice lies below 0.
        if (d.dice < chance) {
            d.chance = chance;
            d.outcome = WeightedDraw::Outcome::Accepted;
            return d;
        }
        if (d.tries >= kMaxDrawTries) {
            d.outcome = WeightedDraw::Outcome::TimedOut;
            return d;
        }
    }
}

} // namespace kiva
