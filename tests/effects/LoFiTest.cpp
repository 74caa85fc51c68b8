#include "effects/LoFi.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

using namespace kilnmoor::test;

TEST(LoFi, TakenValuesRoundToTheStep)
{
    struct Case {
        int nResolutionLevel; // left slider height
        int32_t nIn, nOut;
    };
    const Case aCases[] = {
        // Step 63: away from zero to the next multiple, 0 stays 0.
        {0, 1, 63}, {0, 62, 63}, {0, 63, 63}, {0, 64, 126}, {0, 100, 126},
        {0, -1, -63}, {0, 0, 0}, {0, 1000, 1008}, {0, 20000, 20034},
        // Step 16001: a remainder below a hundredth of a step (160) is dropped;
        // beyond 32162 the next multiple is out of range and is limited.
        {100, 160, 0}, {100, -160, 0}, {100, 161, 16001}, {100, 1000, 16001}, {100, 20000, 32002},
        {100, 32162, 32002}, {100, 32163, 32767}, {100, -32163, -32768},
        // Step 4516 (middle): full scale is limited.
        {50, 32767, 32767}, {50, -32768, -32768},
        // Step 3610: 16000 / (256 / p^2) + 1 lands just below 3611. A remainder
        // of 1 is dropped, one of 37 (above 36.1) goes up.
        {44, 3610, 3610}, {44, 3611, 3610}, {44, 3647, 7220},
        // Step 4677: full scale is 7 steps and a remainder of 28, below a
        // hundredth of a step, so it drops to 7 steps.
        {51, 32767, 32739}, {51, -32768, -32739},
    };
    for (const Case& c : aCases) {
        CLoFi lofi;
        SetLevels(lofi, c.nResolutionLevel, 100, 0); // a value is taken on the 5th sample
        const std::vector<int32_t> out = Drive(lofi, std::vector<int32_t>(5, c.nIn));
        EXPECT_EQ(out, (std::vector<int32_t>{0, 0, 0, 0, c.nOut})) << c.nResolutionLevel << ": " << c.nIn;
    }
}

TEST(LoFi, HoldsEachValueUntilTheNextIsTaken)
{
    CLoFi lofi;
    SetLevels(lofi, 0, 100, 0); // step 63, a new value every 4 samples
    EXPECT_EQ(Drive(lofi, {100, 200, 300, 400, 500, 600, 700, 800, 900}),
              (std::vector<int32_t>{0, 0, 0, 0, 504, 504, 504, 504, 945}));
}

TEST(LoFi, SamplingSliderSetsHowOftenAValueIsTaken)
{
    struct Case {
        int nRateLevel; // middle slider height
        std::vector<size_t> takes; // samples (from 1) on which the first new values are taken
    };
    // The counter gains 16 m_dParam2 per sample and takes a value on passing
    // 1024; the fraction carries over, so 136 a sample takes at 8, 16, 23, ...
    const Case aCases[] = {
        {100, {5, 9, 13, 17}},
        {50, {8, 16, 23, 31}},
        {0, {65, 129, 193, 257}},
    };
    for (const Case& c : aCases) {
        std::vector<int32_t> ramp;
        for (int32_t i = 1; i <= 300; ++i)
            ramp.push_back(i * 63); // already on the step: taken values pass unchanged
        CLoFi lofi;
        SetLevels(lofi, 0, c.nRateLevel, 0);
        const std::vector<int32_t> out = Drive(lofi, ramp);
        std::vector<size_t> takes;
        for (size_t i = 0; i < out.size() && takes.size() < c.takes.size(); ++i) {
            if (out[i] != (i == 0 ? 0 : out[i - 1])) {
                EXPECT_EQ(out[i], ramp[i]) << c.nRateLevel;
                takes.push_back(i + 1);
            }
        }
        EXPECT_EQ(takes, c.takes) << c.nRateLevel;
    }
}

