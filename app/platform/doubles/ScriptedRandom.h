#pragma once

#include "../Random.h"

#include <deque>

namespace kiva::platform {

// Hands out the numbers it was given, in order; 0 when they run out.
class ScriptedRandom final : public RandomSource {
public:
    std::deque<double> numbers;
    int drawn = 0;

    double uniform() override
    {
        ++drawn;
        if (numbers.empty())
            return 0.0;
        const double n = numbers.front();
        numbers.pop_front();
        return n;
    }
};

} // namespace kiva::platform
