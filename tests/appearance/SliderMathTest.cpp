/*
 * Checks slider arithmetic with tables of worked numbers, and the knob's glide with whole runs as
 * well. The table tests feed one input at a time to glideStep, valueTarget, jumpSeconds and the
 * twips and pixel conversions. The run tests repeat glideStep through glideToRest until it reports
 * that nothing moved. A Glide is changed in place and carries its smoothed target from call to
 * call, so a second run starts with whatever the first one left behind.
 */
#include "appearance/SliderMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace kiva::slider;

namespace {

struct GlideCase {
    const char *what;
    Glide before;
    float target;
    bool moves;
    Glide after;
};

TEST(SliderGlide, OneTick)
{
    // The numbers fit two stages: the smoothed target covers 0.4 of its way to the target, then
    // the knob covers 0.1 of its way to the new smoothed target. For {300, 870} and target 310
    // that gives 870 - 224 = 646, then 300 + 34.6 = 334.6. With the knob 5 twips or less from the
    // target, neither field changes, even where the smoothed target is still far off.
    const std::vector<GlideCase> cases{
        {"from rest", {0, 0}, 1000, true, {40, 400}},
        {"knob right of the target glides left", {1000, 1000}, 0, true, {960, 600}},
        {"a stale smoothed target carries the knob past its target", {300, 870}, 310, true,
         {334.6f, 646}},
        {"exactly 5 twips right of the knob", {0, 0}, 5, false, {0, 0}},
        {"exactly 5 twips left of the knob", {100, 70}, 95, false, {100, 70}},
        {"just over 5 twips", {0, 0}, 5.5f, true, {0.22f, 2.2f}},
        {"on the target", {2500, 1234}, 2500, false, {2500, 1234}},
        {"left of the control", {0, 0}, -150, true, {-6, -60}},
    };
    for (const GlideCase &c : cases) {
        SCOPED_TRACE(c.what);
        Glide g = c.before;
        EXPECT_EQ(glideStep(g, c.target), c.moves);
        EXPECT_NEAR(g.knobLeft, c.after.knobLeft, 1e-3);
        EXPECT_NEAR(g.smoothedTarget, c.after.smoothedTarget, 1e-3);
    }
}

// Ticks until the knob rests, with the furthest point it reached to the
// right; gives up after limit ticks.
struct GlideRun {
    int ticks = 0;
    // Starts at the knob's first position, so a glide that only goes left reports its start.
    float maxLeft = 0;
    bool rested = false;
};

GlideRun glideToRest(Glide &g, float target, int limit = 1000)
{
    GlideRun run{0, g.knobLeft, false};
    while (run.ticks < limit) {
        // The call that finds the knob at rest is not counted as a tick.
        if (!glideStep(g, target)) {
            run.rested = true;
            break;
        }
        ++run.ticks;
        run.maxLeft = std::max(run.maxLeft, g.knobLeft);
    }
    return run;
}

TEST(SliderGlide, FromRestArrivesWithoutOvershootAndStays)
{
    Glide g;
    const GlideRun run = glideToRest(g, 5000);
    ASSERT_TRUE(run.rested);
    // Soft, yet well within two seconds of 20 ms ticks.
    EXPECT_GT(run.ticks, 10);
    EXPECT_LT(run.ticks, 100);
    EXPECT_LE(run.maxLeft, 5000);
    EXPECT_NEAR(g.knobLeft, 5000, 5);

    const Glide rest = g;
    // A step at rest must leave both fields exactly as they were, hence no tolerance below.
    EXPECT_FALSE(glideStep(g, 5000));
    EXPECT_EQ(g.knobLeft, rest.knobLeft);
    EXPECT_EQ(g.smoothedTarget, rest.smoothedTarget);
}

TEST(SliderGlide, TargetMovedBackMidGlideOvershootsThenSettles)
{
    Glide g;
    for (int i = 0; i < 4; ++i)
        glideStep(g, 1000);
    // The knob must still be clearly left of the new target, or passing it would prove nothing.
    // After four ticks from zero it stands at 238.6 while the smoothed target is at 870.4, and
    // that lead carries it past 310.
    ASSERT_LT(g.knobLeft, 310 - 5);

    const GlideRun run = glideToRest(g, 310);
    ASSERT_TRUE(run.rested);
    EXPECT_GT(run.maxLeft, 310 + 5);
    EXPECT_NEAR(g.knobLeft, 310, 5);
}

TEST(SliderGlide, BackToTheLeftEnd)
{
    Glide g;
    ASSERT_TRUE(glideToRest(g, 5000).rested);
    ASSERT_TRUE(glideToRest(g, 0).rested);
    EXPECT_NEAR(g.knobLeft, 0, 5);
}

TEST(SliderArithmetic, ValueTarget)
{
    struct Case {
        int32_t value;
        int16_t width;
        int16_t max;
        float target;
    };
    // The target is value * width / max, as in 60 * 5860 / 240 = 1465. Nothing is clamped to the
    // track, and a max of 0 gives 0 instead of a division.
    const std::vector<Case> cases{
        {0, 5000, 200, 0},
        {100, 5000, 200, 2500},
        {200, 5000, 200, 5000},        // right end: the knob stands beyond the track
        {60, 5860, 240, 1465},
        {1, 5000, 3, 5000.0f / 3},
        {300, 5000, 200, 7500},
        {-20, 5000, 200, -500},
        {100, 5000, 0, 0},             // no song length yet: left end
        {0, 5000, 0, 0},
        {-7, 5000, 0, 0},
        {32767, 32767, 1, 32767.0f * 32767.0f},
        {60, 5000, -200, -1500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " x " << c.width << " / " << c.max);
        EXPECT_FLOAT_EQ(valueTarget(c.value, c.width, c.max), c.target);
    }
}

TEST(SliderArithmetic, JumpSeconds)
{
    struct Case {
        int16_t max;
        double x;
        int16_t width;
        std::optional<int32_t> seconds;
    };
    // Seconds are max * x / width, with halves going to the even neighbour: 60.5 becomes 60 and
    // 61.5 becomes 62.
    const std::vector<Case> cases{
        {200, 1500, 5000, 60},
        {200, 0, 5000, 0},
        {200, 5000, 5000, 200},
        {200, 7000, 5000, 280},        // right of the control
        {200, -150, 5000, -6},         // left of the control
        {3, 2500, 5000, 2},            // 1.5
        {5, 2500, 5000, 2},            // 2.5
        {1, -2500, 5000, 0},           // -0.5
        {3, -2500, 5000, -2},          // -1.5
        {200, 1512.5, 5000, 60},       // 60.5
        {200, 1537.5, 5000, 62},       // 61.5
        {200, 1513, 5000, 61},         // 60.52
        {0, 1234, 5000, 0},            // no song length yet: the start
        {-200, 1500, 5000, -60},
        {200, 1500, 0, std::nullopt},  // no track to measure against
        {32767, 1e7, 1, std::nullopt}, // beyond 32 bits
        {32767, -1e7, 1, std::nullopt},
        {32767, 65535, 1, 2147385345}, // still fits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.max << " x " << c.x << " / " << c.width);
        EXPECT_EQ(jumpSeconds(c.max, c.x, c.width), c.seconds);
    }
}

TEST(SliderArithmetic, TwipsAndPixels)
{
    struct Case {
        double twips;
        double dpi;
        double pixels;
    };
    // Pixels are twips * dpi / 1440, so 12 twips at 120 dpi make 1. Each row is checked in both
    // directions.
    const std::vector<Case> cases{
        {15, 96, 1},
        {4995, 96, 333},
        {285, 96, 19},
        {5860, 96, 5860.0 / 15},
        {-150, 96, -10},
        {12, 120, 1},
        {1440, 120, 120},
        {15, 144, 1.5},
        {15, 0, 1},                    // no dpi known: 96
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.twips << " twips at " << c.dpi << " dpi");
        EXPECT_DOUBLE_EQ(twipsToPixels(c.twips, c.dpi), c.pixels);
        EXPECT_DOUBLE_EQ(pixelsToTwips(c.pixels, c.dpi), c.twips);
    }
}

} // namespace
