#include "effects/FmModulation.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

using namespace kilnmoor::test;

namespace {

struct Segment {
    size_t nFrom; // first result of the run, counted from 1
    int32_t nValue;
};

// The results of a constant input, given as runs that last until the next one starts.
std::vector<int32_t> Runs(const std::vector<Segment>& segments, size_t nLength)
{
    std::vector<int32_t> out;
    for (size_t i = 0; i < segments.size(); ++i) {
        const size_t nEnd = i + 1 < segments.size() ? segments[i + 1].nFrom - 1 : nLength;
        out.resize(nEnd, segments[i].nValue);
    }
    return out;
}

} // namespace

TEST(FmModulation, ConstantInputIsReadBackAtTheDelayItsValueSets)
{
    struct Case {
        int nDepthLevel; // left slider height; the middle one is at the top, so z follows the input
        int32_t nIn;
        std::vector<Segment> expected;
    };
    const Case aCases[] = {
        // W = 1984. The lowest value reads the oldest slot: 511 frames of delay.
        {0, -32768, {{1, 0}, {512, -32768}}},
        // u = 65535 / 1984 = 33.03: 477.97 frames; result 478 blends an unwritten slot.
        {0, 32767, {{1, 0}, {478, 1040}, {479, 32767}}},
        // W = 64, u = 511 exactly: the read position reaches the slot just written.
        {100, -64, {{1, -64}}},
        // u = 511.0625: the slot just written and, 1/16 of the way, the oldest one.
        {100, -60, {{1, -56}, {512, -60}}},
    };
    for (const Case& c : aCases) {
        CFmModulation fm;
        SetLevels(fm, c.nDepthLevel, 100, 100);
        EXPECT_EQ(Drive(fm, std::vector<int32_t>(1200, c.nIn)), Runs(c.expected, 1200))
            << c.nDepthLevel << ": " << c.nIn;
    }
}

TEST(FmModulation, SmoothedInputIsKeptInSinglePrecision)
{
    // With the middle slider halfway (T = 16 / 8.5) a constant input is reached
    // exactly once the float steps round onto it; smoothing kept in doubles
    // would still be a hair below and read one less here.
    struct Case {
        int32_t nIn;
        size_t nFirstExact; // counted from 1
    };
    for (const Case c : {Case{998, 517}, Case{-998, 518}}) {
        CFmModulation fm;
        SetLevels(fm, 0, 50, 100);
        const std::vector<int32_t> out = Drive(fm, std::vector<int32_t>(600, c.nIn));
        EXPECT_EQ(out[c.nFirstExact - 2], c.nIn > 0 ? c.nIn - 1 : c.nIn + 1) << c.nIn;
        EXPECT_EQ(out[c.nFirstExact - 1], c.nIn) << c.nIn;
    }
}

