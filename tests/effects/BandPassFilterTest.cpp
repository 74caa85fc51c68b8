#include "effects/BandPassFilter.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kilnmoor::test;

namespace {

// A pulse pair +A, -A repeated every nPeriod samples. Every run of nPeriod
// consecutive samples sums to zero, so a window of exactly that length lets
// nothing through once the start-up has passed.
std::vector<int32_t> PulsePairs(int32_t nPeriod, size_t nSamples)
{
    constexpr int32_t AMPLITUDE = 25600; // a multiple of 256, so the gain step is exact for both signs
    std::vector<int32_t> samples(nSamples);
    for (size_t i = 0; i < nSamples; ++i) {
        const size_t nPhase = i % static_cast<size_t>(nPeriod);
        samples[i] = nPhase == 0 ? AMPLITUDE : nPhase == 1 ? -AMPLITUDE : 0;
    }
    return samples;
}

bool TailIsSilent(const std::vector<int32_t>& out, size_t nFrom)
{
    return std::all_of(out.begin() + static_cast<ptrdiff_t>(nFrom), out.end(), [](int32_t n) { return n == 0; });
}

} // namespace

TEST(BandPassFilter, FreqSliderSetsTheWindow)
{
    struct Case {
        int nFreqLevel; // middle slider height
        int32_t nWindow;
    };
    // 9.55 and 9.4 are neighbouring slider steps: the window jumps from 13 to 28.
    for (const Case c : {Case{90, 4}, Case{60, 13}, Case{57, 13}, Case{56, 28}, Case{50, 32}, Case{0, 62}}) {
        CBandPassFilter filter;
        SetLevels(filter, 100, c.nFreqLevel, 0);
        constexpr size_t SETTLED = 4 * 62;
        EXPECT_TRUE(TailIsSilent(Drive(filter, PulsePairs(c.nWindow, 1000)), SETTLED)) << c.nFreqLevel;
        EXPECT_FALSE(TailIsSilent(Drive(filter, PulsePairs(c.nWindow + 1, 1000)), SETTLED)) << c.nFreqLevel;
        EXPECT_FALSE(TailIsSilent(Drive(filter, PulsePairs(c.nWindow - 1, 1000)), SETTLED)) << c.nFreqLevel;
    }
}

TEST(BandPassFilter, ConstantInputSettlesAtASmallResidue)
{
    struct Case {
        int nGainLevel, nFreqLevel;
        int32_t nIn, nFirst, nSettled;
    };
    const Case aCases[] = {
        // Window 1 filters nothing: gain 6 gives 60000, then 30000, 7500 and 3750, from the first sample on.
        {100, 100, 10000, 3750, 3750},
        {100, 100, -10000, -3750, -3750},
        {0, 100, 10000, 820, 820},
        // Window 62: the highs and most of the constant are gone.
        {100, 0, 10000, 14, 15},
        {0, 0, 10000, 3, 4},
        {0, 0, -10000, -3, -4},
    };
    for (const Case& c : aCases) {
        CBandPassFilter filter;
        SetLevels(filter, c.nGainLevel, c.nFreqLevel, 0);
        const std::vector<int32_t> out = Drive(filter, std::vector<int32_t>(2000, c.nIn));
        EXPECT_EQ(out.front(), c.nFirst) << c.nGainLevel << "/" << c.nFreqLevel << ": " << c.nIn;
        EXPECT_EQ(out.back(), c.nSettled) << c.nGainLevel << "/" << c.nFreqLevel << ": " << c.nIn;
    }
}

TEST(BandPassFilter, GainRoundsNegativeSamplesDown)
{
    struct Case {
        int32_t nIn, nOut;
    };
    // Gain 336/256, window 1: 5 gives 6 (6.5625 rounded down) and ends at 0;
    // -5 gives -7 and ends at -1. Likewise 17 gives 22 and -17 gives -23.
    for (const Case c : {Case{5, 0}, Case{-5, -1}, Case{17, 1}, Case{-17, -2}}) {
        CBandPassFilter filter;
        SetLevels(filter, 0, 100, 0);
        EXPECT_EQ(Drive(filter, {c.nIn}), std::vector<int32_t>{c.nOut}) << c.nIn;
    }
}

TEST(BandPassFilter, LoudInputInTheBandIsClampedNotWrapped)
{
    CBandPassFilter filter;
    SetLevels(filter, 100, 50, 0); // gain 6, window 32
    const std::vector<int32_t> out = Drive(filter, Square(4000, 64, 32767, -32768));
    EXPECT_GT(std::count(out.begin(), out.end(), 32767), 100);
    EXPECT_GT(std::count(out.begin(), out.end(), -32768), 100);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 32767);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), -32768);
}

TEST(BandPassFilter, TurnedFreqKnobLeavesNoTraceOnceTheNewWindowsHavePassed)
{
    struct Case {
        int nFromLevel, nToLevel;
        int32_t nChannels;
    };
    // From the turn on every stage sums exactly its last M inputs for the new
    // M, so once the new windows have passed through the four stages the
    // output is that of a filter set so from the start. Sums carried across
    // the turn would keep an offset for good.
    for (const Case c : {Case{0, 90, 1}, Case{90, 0, 1}, Case{56, 57, 1}, Case{0, 90, 2}, Case{100, 20, 2}}) {
        const std::vector<int32_t> noise = Noise(6000, 3);
        CBandPassFilter settled;
        SetLevels(settled, 60, c.nToLevel, 0);
        const std::vector<int32_t> expected = Drive(settled, noise, c.nChannels);

        CBandPassFilter turned;
        SetLevels(turned, 60, c.nFromLevel, 0);
        StartStream(turned, c.nChannels);
        std::vector<int32_t> out;
        for (size_t i = 0; i < noise.size(); ++i) {
            if (i == 2001) { // in stereo, between the two samples of a frame
                SetLevels(turned, 60, c.nToLevel, 0);
                turned.Update();
            }
            out.push_back(StepStream(turned, noise[i]));
        }
        constexpr size_t PASSED = 2001 + 2 * 4 * 63;
        EXPECT_EQ(std::vector<int32_t>(out.begin() + PASSED, out.end()),
                  std::vector<int32_t>(expected.begin() + PASSED, expected.end()))
            << c.nFromLevel << " to " << c.nToLevel << ", " << c.nChannels << " channels";
    }
}

TEST(BandPassFilter, FiltersSideBySideKeepTheirOwnState)
{
    const std::vector<int32_t> first = Noise(3000, 5);
    const std::vector<int32_t> second = Noise(3000, 6);
    CBandPassFilter one, other;
    SetLevels(one, 100, 40, 0);
    SetLevels(other, 100, 40, 0);
    const std::vector<int32_t> firstAlone = Drive(one, first);
    const std::vector<int32_t> secondAlone = Drive(other, second);
    StartStream(one, 1);
    StartStream(other, 1);
    for (size_t i = 0; i < first.size(); ++i) {
        ASSERT_EQ(StepStream(one, first[i]), firstAlone[i]) << i;
        ASSERT_EQ(StepStream(other, second[i]), secondAlone[i]) << i;
    }
}
