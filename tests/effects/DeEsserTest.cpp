#include "effects/DeEsser.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace kilnmoor::test;

namespace {

// The high band's peak, where the side chain has a gain of 1.
constexpr double SIBILANT = 0.179;

std::vector<int32_t> Delayed(const std::vector<int32_t>& samples, size_t nDelay)
{
    std::vector<int32_t> delayed(samples.size(), 0);
    std::copy(samples.begin(), samples.end() - static_cast<ptrdiff_t>(nDelay),
              delayed.begin() + static_cast<ptrdiff_t>(nDelay));
    return delayed;
}

int32_t PeakFrom(const std::vector<int32_t>& samples, size_t nFrom)
{
    int32_t nPeak = 0;
    for (size_t i = nFrom; i < samples.size(); ++i)
        nPeak = std::max(nPeak, std::abs(samples[i]));
    return nPeak;
}

} // namespace

TEST(DeEsser, BelowTheThresholdTheInputComesOutOneBlockLate)
{
    // Low tones hardly reach the side chain; a quiet sibilant stays under
    // the lowest threshold (200). Mono is delayed by 4999 samples and keeps
    // every one of them; stereo by 2499 frames, each channel its own input.
    const std::vector<int32_t> low = Sine(16000, 30000, 0.0004);
    const std::vector<int32_t> quietHigh = Sine(16000, 150, SIBILANT);
    const std::vector<int32_t> lowRight = Sine(16000, -20000, 0.0011);

    CDeEsser deesser;
    SetLevels(deesser, 0, 100, 100);
    EXPECT_EQ(Render(deesser, low), Delayed(low, 4999));
    EXPECT_EQ(Render(deesser, quietHigh), Delayed(quietHigh, 4999));

    const std::vector<int32_t> out = Render(deesser, Interleave(low, lowRight), 2);
    EXPECT_EQ(Channel(out, 0), Delayed(low, 2499));
    EXPECT_EQ(Channel(out, 1), Delayed(lowRight, 2499));
}

TEST(DeEsser, SibilantToneIsTurnedDownAboveTheThreshold)
{
    struct Case {
        int nThresholdLevel, nRatioLevel;
        double dAmplitude;
        int32_t nPeak; // once both levels have settled at the tone's peak
    };
    const Case aCases[] = {
        {0, 100, 20000, 2486},  // T = 200, R = 11111: the filter factor sits at its floor 0.125
        {50, 50, 20000, 2486},  // T = 1700, R = 18868: the floor too
        {100, 0, 20000, 16264}, // T = 3200, R = 66667: factor 0.748
        {100, 0, 3100, 3100},   // under T = 3200: untouched
        {0, 0, 250, 249},       // just over T = 200
    };
    for (const Case& c : aCases) {
        const std::vector<int32_t> tone = Sine(15000, c.dAmplitude, SIBILANT);
        CDeEsser deesser;
        SetLevels(deesser, c.nThresholdLevel, c.nRatioLevel, 100);
        // Blocks are 5000 calls: 5000 samples in mono, 2500 frames in stereo.
        EXPECT_EQ(PeakFrom(Drive(deesser, tone), 10000), c.nPeak)
            << c.nThresholdLevel << "/" << c.nRatioLevel << ", " << c.dAmplitude << " mono";
        const std::vector<int32_t> out = Drive(deesser, Interleave(tone, tone), 2);
        for (size_t nChannel : {0u, 1u})
            EXPECT_EQ(PeakFrom(Channel(out, nChannel), 10000), c.nPeak)
                << c.nThresholdLevel << "/" << c.nRatioLevel << ", " << c.dAmplitude << " stereo " << nChannel;
    }
}

TEST(DeEsser, FullScaleStaysInRange)
{
    // The output filter only ever mixes delayed input samples.
    const std::vector<int32_t> square = Square(30000, 2, -32768, 32767);
    for (const int32_t nChannels : {1, 2}) {
        CDeEsser deesser;
        SetLevels(deesser, 0, 100, 100);
        const std::vector<int32_t> out = Drive(deesser, square, nChannels);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int32_t n) { return n >= -32768 && n <= 32767; }));
        EXPECT_LT(PeakFrom(out, 20000), 32767); // and it is turned down
    }
}

TEST(DeEsser, InstancesSideBySideKeepTheirOwnState)
{
    // Two de-essers, as two plug-in instances in one host, run sample by
    // sample in turn and each gives what it gives alone.
    const std::vector<int32_t> aIn[2] = {Sine(15000, 20000, SIBILANT), Sine(15000, 9000, 0.21)};
    CDeEsser aDeEsser[2];
    std::vector<int32_t> aAlone[2];
    for (size_t n = 0; n < 2; ++n) {
        SetLevels(aDeEsser[n], n == 0 ? 0 : 30, n == 0 ? 100 : 60, 100);
        aAlone[n] = Drive(aDeEsser[n], aIn[n]);
        StartStream(aDeEsser[n], 1);
    }
    std::vector<int32_t> aTogether[2];
    for (size_t i = 0; i < aIn[0].size(); ++i) {
        for (size_t n = 0; n < 2; ++n)
            aTogether[n].push_back(StepStream(aDeEsser[n], aIn[n][i]));
    }
    EXPECT_EQ(aTogether[0], aAlone[0]);
    EXPECT_EQ(aTogether[1], aAlone[1]);
    // Both are turned down, so both output filters carry their state on.
    EXPECT_LT(PeakFrom(aAlone[0], 10000), 20000);
    EXPECT_LT(PeakFrom(aAlone[1], 10000), 9000);
}
