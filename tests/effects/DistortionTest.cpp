#include "effects/Distortion.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

using namespace kilnmoor::test;

namespace {

std::vector<int32_t> Slice(const std::vector<int32_t>& samples, size_t nFrom, size_t nCount)
{
    return {samples.begin() + static_cast<ptrdiff_t>(nFrom), samples.begin() + static_cast<ptrdiff_t>(nFrom + nCount)};
}

} // namespace

TEST(Distortion, FirstSampleIsGated)
{
    struct Case {
        double dGain; // left parameter
        int32_t nIn, nOut;
    };
    // Every render starts with the gate counter at 10000: a loud first sample
    // halves it and is divided by 5001 / 500 = 10, a quiet one (up to 2000
    // either way) by 10001 / 500 = 20. The gain is p^2 / 3 + 1, plus 100 per
    // step above 14, and the clip comes before the gate.
    const Case aCases[] = {
        {1, 10000, 1333}, {1, -10000, -1333}, {1, 2001, 266},  {1, 2000, 133},    {1, -2000, -133},
        {14, 400, 1326},  {14.05, 400, 1436}, {16, 400, 1500}, {16, -400, -1500},
    };
    for (const Case& c : aCases) {
        CDistortion distortion;
        distortion.m_dParam1 = c.dGain;
        distortion.m_dParam2 = 16;
        EXPECT_EQ(Drive(distortion, {c.nIn}), std::vector<int32_t>{c.nOut}) << c.dGain << ": " << c.nIn;
    }
}

TEST(Distortion, LoudSamplesOpenTheGateAndQuietOnesCloseIt)
{
    struct Case {
        const char* pszName;
        int nGain; // left slider height
        std::vector<int32_t> input;
        size_t nFrom;
        std::vector<int32_t> out; // from sample nFrom on
    };
    std::vector<int32_t> loudThenQuiet(10, 10000);
    loudThenQuiet.resize(1200, 1000);
    // Four loud samples bring the counter from 10000 to 313, and the clip is
    // asymmetric. After loud samples the counter climbs by one per sample; the
    // divisor is 1 until the counter reaches 999, 2 from then on.
    const Case aCases[] = {
        {"full scale", 100, std::vector<int32_t>(6, 32767), 0, {3000, 6000, 15000, 30000, 30000, 30000}},
        {"negative full scale", 100, std::vector<int32_t>(6, -32768), 0, {-3000, -6000, -15000, -30001, -30001, -30001}},
        {"loud then quiet", 0, loudThenQuiet, 8, {13333, 13333, 1333, 1333}},
        {"quiet for long", 0, loudThenQuiet, 996, {1333, 1333, 666, 666}},
    };
    for (const Case& c : aCases) {
        CDistortion distortion;
        SetLevels(distortion, c.nGain, 100, 50);
        EXPECT_EQ(Slice(Drive(distortion, c.input), c.nFrom, c.out.size()), c.out) << c.pszName;
    }
}

TEST(Distortion, HighEnvelopeTakesOffTheLowPassedShare)
{
    // A sawtooth at full gain: the envelope passes 500000 after about 250
    // samples. Before that a zero crossing comes out as 0; after it the
    // low-passed share, which lags the signal, turns the results around the
    // crossing over.
    const std::vector<int32_t> saw = Saw(600, 200, -30000, 300);
    CDistortion distortion;
    SetLevels(distortion, 100, 100, 50);
    const std::vector<int32_t> out = Drive(distortion, saw);
    struct Case {
        size_t nSample;
        int32_t nOut;
    };
    for (const Case c : {Case{99, -30001}, Case{100, 0}, Case{101, 30000}, Case{299, -20275}, Case{300, 30000},
                         Case{496, 14625}, Case{497, 30000}})
        EXPECT_EQ(out[c.nSample], c.nOut) << c.nSample;
    for (int32_t nOut : out) {
        ASSERT_LE(nOut, 30000);
        ASSERT_GE(nOut, -30001);
    }
}

TEST(Distortion, ChannelsShareTheGateButNotTheSmoother)
{
    struct Case {
        int32_t nLeft, nRight;
        int32_t nLeftOut, nRightOut; // at the end
    };
    // Dark tone: each output moves a sixteenth of the way per sample. A loud
    // left channel keeps the shared gate open for a quiet right one, which on
    // its own would be divided by 28 by the end; the smoothers never mix.
    for (const Case c : {Case{10000, 1000, 13333, 1333}, Case{1000, 10000, 1333, 13333}, Case{10000, 0, 13333, 0},
                         Case{1000, 1000, 49, 49}}) {
        CDistortion distortion;
        SetLevels(distortion, 0, 0, 50);
        const std::vector<int32_t> out =
            Render(distortion, Interleave(std::vector<int32_t>(2000, c.nLeft), std::vector<int32_t>(2000, c.nRight)), 2);
        EXPECT_EQ(out[out.size() - 2], c.nLeftOut) << c.nLeft << "/" << c.nRight;
        EXPECT_EQ(out.back(), c.nRightOut) << c.nLeft << "/" << c.nRight;
    }
}

TEST(Distortion, SlidersSetAgainMidStreamChangeNothing)
{
    // A knob turned between samples recomputes the gain and the tone and
    // leaves the envelope, the low-passed copy (which starts from a value the
    // gain slider sets), the gate and the smoother as they stand.
    const std::vector<int32_t> saw = Saw(600, 200, -30000, 300);
    CDistortion distortion;
    SetLevels(distortion, 100, 30, 50);
    const std::vector<int32_t> expected = Drive(distortion, saw);

    StartStream(distortion, 1);
    std::vector<int32_t> out;
    for (size_t i = 0; i < saw.size(); ++i) {
        if (i % 50 == 0) {
            SetLevels(distortion, 100, 30, 50);
            distortion.Update();
        }
        out.push_back(StepStream(distortion, saw[i]));
    }
    EXPECT_EQ(out, expected);
}
