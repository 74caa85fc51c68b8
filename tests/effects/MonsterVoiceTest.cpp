#include "effects/MonsterVoice.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace kilnmoor::test;

namespace {

size_t ZeroCrossings(const std::vector<int32_t>& samples, size_t nFrom)
{
    size_t nCount = 0;
    for (size_t i = nFrom + 1; i < samples.size(); ++i)
        nCount += (samples[i - 1] < 0) != (samples[i] < 0) ? 1 : 0;
    return nCount;
}

} // namespace

TEST(MonsterVoice, SteadyInputSettlesAtAQuarterOfTheGain)
{
    struct Case {
        int nLevel1, nLevel2, nLevel3;
        int32_t nIn, nSettled;
    };
    // The four head weights add up to 32767 * 8192, a little under 2^28, so a
    // steady input comes out at trunc(in * 32767 * gain / 131072) wherever
    // the heads are and however fast they move.
    const Case aCases[] = {
        {0, 0, 100, 8000, 5999},         {0, 0, 0, 8000, 2249},          {100, 100, 100, 8000, 5999},
        {0, 0, 100, -8000, -5999},       {50, 50, 50, 1000, 515},        {100, 100, 100, 32767, 24574},
        {100, 100, 100, -32768, -24575}, {0, 50, 0, -32768, -9215},
    };
    for (const Case& c : aCases) {
        CMonsterVoice monster;
        SetLevels(monster, c.nLevel1, c.nLevel2, c.nLevel3);
        const std::vector<int32_t> out = Drive(monster, std::vector<int32_t>(8000, c.nIn));
        // The first head starts on the write position, where its weight is 0,
        // and the second reads history not yet written.
        EXPECT_EQ(out.front(), 0);
        EXPECT_TRUE(std::all_of(out.begin() + 4096, out.end(), [&](int32_t n) { return n == c.nSettled; }))
            << c.nLevel1 << "/" << c.nLevel2 << "/" << c.nLevel3 << ": " << c.nIn;
    }
}

TEST(MonsterVoice, LowestPitchFadesInOverTwelveHundredSamples)
{
    CMonsterVoice monster;
    SetLevels(monster, 0, 0, 100);
    const std::vector<int32_t> out = Drive(monster, std::vector<int32_t>(4000, 8000));
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 12, [](int32_t n) { return n == 0; }));
    EXPECT_LT(out[300], out[600]);
    EXPECT_LT(out[600], out[900]);
    EXPECT_LT(out[900], 5999);
    // The second head meets the write position with the first head at
    // distance 1024, whose right-hand weight W[1025] is 32817: the one sample
    // where the weights of the written history add up to more than 32767.
    EXPECT_EQ(out[1179], 6006);
    EXPECT_TRUE(std::all_of(out.begin() + 1180, out.end(), [](int32_t n) { return n == 5999; }));
}

TEST(MonsterVoice, PitchFollowsBaseSpeedAndLoudness)
{
    struct Case {
        int nLevel1, nLevel2;
        double dAmplitude;
        double dRatio; // (A + amplitude * B / 256) / 8192
    };
    // A steady tone's envelope is its peak, so the read speed is constant and
    // the output tone is the input's raised by the read speed.
    const Case aCases[] = {
        {0, 100, 2000, 2.127},   // the base speed alone: A = 17408
        {100, 0, 2000, 0.621},   // B = 512 lifts the slowest base speed
        {100, 0, 20000, 5.016},  // ... further for a louder tone
        {50, 0, 20000, 1.506},   // B = 144
    };
    for (const Case& c : aCases) {
        CMonsterVoice monster;
        SetLevels(monster, c.nLevel1, c.nLevel2, 100);
        const std::vector<int32_t> in = Sine(44100, c.dAmplitude, 0.01);
        const std::vector<int32_t> out = Drive(monster, in);
        // Past the first block, once the envelope has reached the tone's peak.
        const double dMeasured =
            static_cast<double>(ZeroCrossings(out, 8192)) / static_cast<double>(ZeroCrossings(in, 8192));
        EXPECT_NEAR(dMeasured, c.dRatio, c.dRatio * 0.05) << c.nLevel1 << "/" << c.nLevel2 << ", " << c.dAmplitude;
    }
}

TEST(MonsterVoice, FullScaleStaysWellInsideTheSixteenBitRange)
{
    const std::vector<int32_t> square = Square(30000, 3, -32768, 32767);
    for (const int nLevel : {0, 50, 100}) {
        for (const int32_t nChannels : {1, 2}) {
            CMonsterVoice monster;
            SetLevels(monster, nLevel, 100 - nLevel, 100);
            for (const int32_t n : Drive(monster, square, nChannels))
                ASSERT_LE(std::abs(n), 24650) << nLevel << ", " << nChannels << " channels";
        }
    }
}

