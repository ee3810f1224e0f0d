#pragma once

#include <random>

namespace kiva::platform {

// Uniform random numbers in [0, 1).
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual double uniform() = 0;
};

// One generator seeded once from the high-resolution clock and the system's
// entropy. Reseeding a generator from a coarse clock before every draw would
// give the same number twice in quick succession and tie the dice to the
// drawn song.
class SystemRandom final : public RandomSource {
public:
    SystemRandom();
    double uniform() override;

private:
    std::mt19937_64 engine_;
    std::uniform_real_distribution<double> distribution_{0.0, 1.0};
};

} // namespace kiva::platform
