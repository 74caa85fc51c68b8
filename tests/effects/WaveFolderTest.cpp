#include "effects/WaveFolder.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

using namespace kilnmoor::test;

TEST(WaveFolder, FoldsTheExcessBackIntoRange)
{
    struct Case {
        int nGainLevel; // left slider height
        int32_t nIn, nOut;
    };
    // Smoothing factor 1 (middle slider at the top): the output is the folded value.
    const Case aCases[] = {
        {50, 100, 7225},      {50, 453, 32729},     {50, 454, 32750},     {50, 1000, 13026},
        {50, -1000, -13027},  {50, 5000, 16585},    {100, -32768, -32000}, {100, 32767, 32001},
        {100, 10000, 15231},  {0, 32767, 32767},    {0, -32768, -32768},   {0, -5, -5},
    };
    for (const Case& c : aCases) {
        CWaveFolder folder;
        SetLevels(folder, c.nGainLevel, 100, 100);
        EXPECT_EQ(Drive(folder, {c.nIn}), std::vector<int32_t>{c.nOut}) << c.nGainLevel << ": " << c.nIn;
    }
}

TEST(WaveFolder, SmoothingStartsFromZero)
{
    CWaveFolder folder;
    SetLevels(folder, 50, 0, 0); // factor 1/16
    // 1000 folds to 13026; the first output is 13026 / 16, truncated.
    EXPECT_EQ(Drive(folder, {1000}), std::vector<int32_t>{814});
    EXPECT_EQ(Drive(folder, {-1000}), std::vector<int32_t>{-814});
}

TEST(WaveFolder, DefaultLevelsPassEveryByteUnchanged)
{
    struct Case {
        uint16_t nChannels, nBits;
    };
    for (const Case c : {Case{1, 16}, Case{2, 16}, Case{1, 8}, Case{2, 8}}) {
        std::vector<int32_t> samples;
        for (int32_t n = -32768; n < 32768; n += 97)
            samples.push_back(c.nBits == 8 ? n & ~0xFF : n);
        CTempDir dir;
        const Bytes source = PcmWav(samples, c.nChannels, c.nBits);
        WriteFile(dir / "in.wav", source);
        CWaveFolder folder;
        SetLevels(folder, 0, 100, 100);
        ASSERT_EQ(folder.ProcessFile((dir / "in.wav").string(), (dir / "out.wav").string()), 0);
        EXPECT_EQ(ReadFile(dir / "out.wav"), source) << c.nChannels << " channels, " << c.nBits << " bits";
    }
}

TEST(WaveFolder, ToneTurnedToTheTopStepsOnFromAStateWithAFraction)
{
    // Near the bottom of the tone slider 1000 leaves y = 90.62499999999996.
    // With the knob then at the top, the step toward -100 rounds and lands a
    // hair above it: the result is -99, where taking the input would give -100.
    CWaveFolder folder;
    SetLevels(folder, 0, 3, 100);
    StartStream(folder, 1);
    std::vector<int32_t> out;
    for (const int32_t nIn : {1000, -100, -100}) {
        out.push_back(StepStream(folder, nIn));
        SetLevels(folder, 0, 100, 100);
        folder.Update();
    }
    EXPECT_EQ(out, (std::vector<int32_t>{90, -99, -100}));
}
