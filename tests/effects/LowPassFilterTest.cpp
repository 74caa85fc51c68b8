/*
 * These tests drive a fixed symmetric smoothing filter with a constant, an impulse, an alternating
 * signal and noise, and compare whole output vectors. The steady level, the impulse response and
 * the removal of fast alternation are pinned to exact integers. Each check rests on the filter's
 * length: from index 632 on, an output depends on a full window of input.
 */
#include "effects/LowPassFilter.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace kilnmoor::test;

namespace {

constexpr size_t SETTLED = 632; // the filter is 633 samples long
constexpr size_t CENTRE = 316;

} // namespace

TEST(LowPassFilter, ConstantInputRisesToItsValueWithoutOvershoot)
{
    for (const int32_t nLevel : {32767, -32768, 1, -1, 12345, -20001}) {
        CLowPassFilter filter;
        const std::vector<int32_t> out = Drive(filter, std::vector<int32_t>(1500, nLevel));
        EXPECT_EQ(out.front(), 0) << nLevel;
        // Together with the equality from index 632 on, this fixes the settling point exactly: for
        // level 1, out[631] is not yet 1 and out[632] is.
        EXPECT_NE(out[SETTLED - 1], nLevel) << nLevel;
        for (size_t i = 1; i < out.size(); ++i) {
            // Magnitudes are compared so that one loop serves positive and negative levels.
            ASSERT_GE(std::abs(out[i]), std::abs(out[i - 1])) << nLevel << " at " << i;
            ASSERT_LE(std::abs(out[i]), std::abs(nLevel)) << nLevel << " at " << i;
            if (i >= SETTLED) {
                ASSERT_EQ(out[i], nLevel) << nLevel << " at " << i;
            }
        }
    }
}

TEST(LowPassFilter, ImpulseComesOutSymmetricAroundTheDelay)
{
    struct Case {
        int32_t nImpulse, nAt100, nAt200, nAtCentre;
    };
    // The middle stage truncates toward zero, so both signs give the same shape.
    for (const Case c : {Case{32767, 8, 67, 136}, Case{-32768, -8, -67, -136}}) {
        CLowPassFilter filter;
        std::vector<int32_t> impulse(1000);
        impulse[0] = c.nImpulse;
        const std::vector<int32_t> out = Drive(filter, impulse);
        EXPECT_EQ(out[100], c.nAt100) << c.nImpulse;
        EXPECT_EQ(out[200], c.nAt200) << c.nImpulse;
        EXPECT_EQ(out[CENTRE], c.nAtCentre) << c.nImpulse;
        // The last step, k = 316, compares out[0] with out[632], so the whole response is covered.
        for (size_t k = 1; k <= CENTRE; ++k)
            ASSERT_EQ(out[CENTRE - k], out[CENTRE + k]) << c.nImpulse << " at " << k;
        EXPECT_TRUE(std::all_of(out.begin() + SETTLED, out.end(), [](int32_t n) { return n == 0; })) << c.nImpulse;
    }
}

TEST(LowPassFilter, FullScaleAlternationIsRemoved)
{
    CLowPassFilter filter;
    // Levels of equal magnitude average to zero; -32768 would leave an offset of -0.5.
    const std::vector<int32_t> out = Drive(filter, Square(2000, 1, 32767, -32767));
    EXPECT_TRUE(std::all_of(out.begin() + SETTLED, out.end(), [](int32_t n) { return n == 0; }));
}

TEST(LowPassFilter, SlidersChangeNothing)
{
    const std::vector<int32_t> noise = Noise(3000, 7);
    CLowPassFilter filter;
    SetLevels(filter, 0, 0, 0);
    const std::vector<int32_t> bottom = Drive(filter, noise);
    for (const int nLevel : {100, 37}) {
        SetLevels(filter, nLevel, 100 - nLevel, nLevel);
        // The same filter object is driven again, so equality also requires that no history of the
        // previous run reaches this one.
        EXPECT_EQ(Drive(filter, noise), bottom) << nLevel;
    }
}

