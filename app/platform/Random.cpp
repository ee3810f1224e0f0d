#include "Random.h"

#include <chrono>

namespace kiva::platform {

SystemRandom::SystemRandom()
{
    std::random_device device;
    const auto ticks = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    std::seed_seq seed{device(), device(), static_cast<std::uint32_t>(ticks),
                       static_cast<std::uint32_t>(ticks >> 32)};
    engine_.seed(seed);
}

double SystemRandom::uniform()
{
    const double r = distribution_(engine_);
    return r < 1.0 ? r : 0.0; // the distribution may round up to 1 in rare cases
}

} // namespace kiva::platform
