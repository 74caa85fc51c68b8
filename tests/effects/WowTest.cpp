#include "effects/Wow.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kilnmoor::test;

TEST(Wow, ConstantInputSettles)
{
    struct Case {
        int nSense, nBias, nPeak; // slider heights
        int32_t nSettled;
        int32_t nHighest; // the resonance overshoots on the way
    };
    // A constant 10000 settles at trunc(10000 / D). The extra divisor of PEAK
    // starts strictly above 14: 13.9 (86) gets none, 14.05 (87) gets 0.02.
    const Case aCases[] = {
        {0, 0, 0, 7377, 7377},         {100, 100, 100, 258, 2171}, {0, 100, 100, 270, 2171},
        {0, 100, 86, 2187, 9314},      {0, 100, 87, 2163, 9497},   {50, 50, 50, 2744, 6520},
        {100, 0, 30, 2528, 4325},
    };
    for (const Case& c : aCases) {
        CWow wow;
        SetLevels(wow, c.nSense, c.nBias, c.nPeak);
        const std::vector<int32_t> out = Drive(wow, std::vector<int32_t>(30000, 10000));
        EXPECT_EQ(out.back(), c.nSettled) << c.nSense << "/" << c.nBias << "/" << c.nPeak;
        EXPECT_EQ(*std::max_element(out.begin(), out.end()), c.nHighest) << c.nSense << "/" << c.nBias << "/" << c.nPeak;
    }

    // With every slider at the bottom the first coefficient sits at its limit
    // and the input gain is only 0.0001: the output creeps up without
    // overshoot, passing 7375 on the way to 7377.
    CWow wow;
    SetLevels(wow, 0, 0, 0);
    const std::vector<int32_t> out = Drive(wow, std::vector<int32_t>(30000, 10000));
    EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
    EXPECT_EQ(std::find(out.begin(), out.end(), 7375) - out.begin(), 19565);
    EXPECT_EQ(std::find(out.begin(), out.end(), 7377) - out.begin(), 22599);
}

TEST(Wow, LevelStartsMovingTheFilterOneBlockLate)
{
    struct Case {
        int32_t nChannels, nSampleRate;
        size_t nBlock; // a twentieth of a second, in samples of all channels
    };
    // SENSE only scales the level, so at the top and at the bottom the output
    // is the same while the level is 0: through the whole first block. During
    // the second block the level ramps toward the first block's peak. Sources
    // of fewer than 20 samples per second get blocks of one sample.
    for (const Case c : {Case{1, 44100, 2205}, Case{2, 44100, 4410}, Case{1, 8000, 400}, Case{2, 11025, 1102},
                         Case{1, 10, 1}, Case{8, 192000, 76800}}) {
        const std::vector<int32_t> samples(3 * c.nBlock, 32767);
        std::vector<int32_t> aOut[2];
        for (int nSense : {0, 1}) {
            CWow wow;
            SetLevels(wow, nSense * 100, 100, 0);
            aOut[nSense] = Drive(wow, samples, c.nChannels, c.nSampleRate);
        }
        const size_t nFirstDifference = static_cast<size_t>(
            std::mismatch(aOut[0].begin(), aOut[0].end(), aOut[1].begin()).first - aOut[0].begin());
        EXPECT_GE(nFirstDifference, c.nBlock) << c.nChannels << " x " << c.nSampleRate;
        EXPECT_LE(nFirstDifference, 2 * c.nBlock) << c.nChannels << " x " << c.nSampleRate;
    }
}

TEST(Wow, LongBlocksRampWithoutOverflow)
{
    // 8 channels at 192 kHz: blocks of 76800 samples, so peak times position
    // passes 2^31 late in the second block. The level there is within a step
    // of the first block's peak and the output is already the settled one.
    CWow wow;
    SetLevels(wow, 100, 100, 0);
    constexpr size_t BLOCK = 76800;
    const std::vector<int32_t> out = Drive(wow, std::vector<int32_t>(3 * BLOCK, 32767), 8, 192000);
    EXPECT_EQ(out[2 * BLOCK - 1], 4355);
    EXPECT_EQ(out[3 * BLOCK - 1], 4355);
}

TEST(Wow, RunawayResonatorsSaturate)
{
    // With one-sample blocks the first coefficient jumps on every sample and
    // this pattern pumps the resonators past any integer within 62 samples and
    // to infinity after about 2800. The output takes the sign of the value
    // until the filter has no value left, then stays silent.
    std::vector<int32_t> pattern;
    for (int i = 0; i < 1000; ++i)
        pattern.insert(pattern.end(), {32767, 0, 0});
    CWow wow;
    SetLevels(wow, 100, 100, 100);
    const std::vector<int32_t> out = Drive(wow, pattern, 1, 10);
    struct Case {
        size_t nSample;
        int32_t nOut;
    };
    for (const Case c : {Case{60, 32767}, Case{61, 32767}, Case{63, -32768}, Case{66, 32767}, Case{67, 32767},
                         Case{69, -32768}, Case{2825, 0}, Case{2999, 0}})
        EXPECT_EQ(out[c.nSample], c.nOut) << c.nSample;
}

