#pragma once

#include "../SessionEnd.h"

namespace kiva::platform {

// A session that a test ends with end().
class FakeSessionEnd final : public SessionEnd {
public:
    void end() { emit ending(); }
};

} // namespace kiva::platform
