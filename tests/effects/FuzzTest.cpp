#include "effects/Fuzz.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

using namespace kilnmoor::test;

TEST(Fuzz, OvershootAboveAThousandReplacesTheDelayedSample)
{
    struct Case {
        int32_t nIn, nOut;
    };
    // Gain at the bottom (drive 2), tone at the top, one sample into a fresh ring.
    const Case aCases[] = {
        // Overshoot 999: the sample two frames back (not yet written) is read.
        {16883, 0},
        // Overshoot 1001: that sample minus the current one, times 1.
        {16884, -32768},
        // Overshoot exactly 1000 at full negative drive: the current sample itself, limited.
        {-16884, -32768},
        // Overshoot 1002: the current sample minus itself.
        {-16885, 0},
    };
    for (const Case c : aCases) {
        CFuzz fuzz;
        SetLevels(fuzz, 0, 100, 100);
        EXPECT_EQ(Drive(fuzz, {c.nIn}), std::vector<int32_t>{c.nOut}) << c.nIn;
    }
}

TEST(Fuzz, DriveSetsHowFarBackTheRingIsRead)
{
    struct Case {
        int nGainLevel;
        int32_t nIn;
        size_t nDelay; // results that read a slot not yet written
        int32_t nSettled;
    };
    const Case aCases[] = {
        {0, 1000, 1, 4000},   // reach 1.84: the previous input, times 4
        {100, 100, 30, 3400}, // reach 31.3: 30 frames back, times 34
        {100, -32768, 0, 0},  // no reach, and the overshoot cancels the current sample
    };
    for (const Case& c : aCases) {
        CFuzz fuzz;
        SetLevels(fuzz, c.nGainLevel, 100, 100);
        std::vector<int32_t> expected(c.nDelay, 0);
        expected.resize(60, c.nSettled);
        EXPECT_EQ(Drive(fuzz, std::vector<int32_t>(60, c.nIn)), expected) << c.nGainLevel << ": " << c.nIn;
    }
}

TEST(Fuzz, OutputIsLimitedAtBothEnds)
{
    struct Case {
        int32_t nEarlier; // the input 51 frames before the last one
        int32_t nOut;
    };
    // Full gain: 2000 overshoots by 31233 and reaches 51 frames back; the
    // difference from that sample times 31, amplified by 34, is far out of range.
    for (const Case c : {Case{0, -32768}, Case{3000, 32767}}) {
        CFuzz fuzz;
        SetLevels(fuzz, 100, 100, 100);
        std::vector<int32_t> samples(51, c.nEarlier);
        samples.push_back(2000);
        EXPECT_EQ(Drive(fuzz, samples).back(), c.nOut) << c.nEarlier;
    }
}

TEST(Fuzz, ToneSmoothsTheOutput)
{
    CFuzz fuzz;
    SetLevels(fuzz, 0, 0, 100); // y moves 1/16 of the way to 0, 4000, 4000, ...
    EXPECT_EQ(Drive(fuzz, std::vector<int32_t>(5, 1000)), (std::vector<int32_t>{0, 250, 484, 704, 910}));
}

