#include "effects/NoiseCut.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

using namespace kilnmoor::test;

TEST(NoiseCut, GateLevelFollowsTheSlider)
{
    struct Case {
        int nLevel;
        int32_t nLoudest; // the largest magnitude still counted as quiet
    };
    // T = 10 p^2, truncated: 10 at the bottom, 722 in the middle, 2560 at the top.
    for (const Case c : {Case{0, 9}, Case{50, 721}, Case{100, 2559}}) {
        CNoiseCut gate;
        SetLevels(gate, c.nLevel, 100, 100);
        std::vector<int32_t> quiet(600, c.nLoudest);
        EXPECT_LT(Drive(gate, quiet).back(), c.nLoudest) << c.nLevel;
        std::vector<int32_t> loud(600, c.nLoudest + 1);
        EXPECT_EQ(Drive(gate, loud).back(), c.nLoudest + 1) << c.nLevel;
    }
}

TEST(NoiseCut, QuietInputFadesToAFortieth)
{
    CNoiseCut gate;
    SetLevels(gate, 0, 100, 100); // T = 10
    const std::vector<int32_t> out = Drive(gate, std::vector<int32_t>(3000, 5));
    struct Case {
        size_t nSample; // counted from 1
        int32_t nOut;
    };
    for (const Case c : {Case{1, 5}, Case{500, 5}, Case{501, 4}, Case{1000, 2}, Case{2500, 1}, Case{2501, 0},
                         Case{3000, 0}})
        EXPECT_EQ(out[c.nSample - 1], c.nOut) << "sample " << c.nSample;
}

TEST(NoiseCut, LoudSamplesAfterLongQuiet)
{
    struct Case {
        int32_t nLoud, nOut;
    };
    // After 20000 quiet samples the counter is full; one loud sample lowers it
    // to 19961 and is scaled by 500 / 19961.
    for (const Case c : {Case{1000, 25}, Case{32767, 820}, Case{-32768, -820}, Case{10, 0}}) {
        CNoiseCut gate;
        SetLevels(gate, 0, 100, 100);
        std::vector<int32_t> samples(20000, 0);
        samples.push_back(c.nLoud);
        EXPECT_EQ(Drive(gate, samples).back(), c.nOut) << c.nLoud;
    }
}

