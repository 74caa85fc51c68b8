#include "effects/Chorus.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kilnmoor::test;

namespace {

size_t FirstNonZero(const std::vector<int32_t>& samples)
{
    return static_cast<size_t>(std::find_if(samples.begin(), samples.end(), [](int32_t n) { return n != 0; })
                               - samples.begin());
}

} // namespace

TEST(Chorus, ConstantInputArrivesTapByTapAndIsThenExact)
{
    struct Case {
        int nDepthLevel, nSpeedLevel;
        int32_t nIn;
        size_t nFirst; // first non-zero result
        size_t nExact; // first result from which every one equals the input
    };
    // At the shortest ring (N = 4) every tap reads the sample two frames old.
    // At the longest (N = 1024) the taps start near a delay of 512 and reach
    // the written part of the ring one after another; the faster the
    // oscillators, the sooner the first of them does.
    const Case aCases[] = {
        {0, 0, 10000, 2, 2},       {0, 0, -32768, 2, 2}, {0, 0, 32767, 2, 2}, {0, 100, -1, 2, 2},
        {100, 0, 16384, 496, 509}, {100, 50, 16384, 464, 491}, {100, 100, 16384, 384, 452},
    };
    for (const Case& c : aCases) {
        CChorus chorus;
        SetLevels(chorus, c.nDepthLevel, c.nSpeedLevel, 100);
        const std::vector<int32_t> out = Drive(chorus, std::vector<int32_t>(3000, c.nIn));
        EXPECT_EQ(FirstNonZero(out), c.nFirst) << c.nDepthLevel << "/" << c.nSpeedLevel << ": " << c.nIn;
        EXPECT_NE(out[c.nExact - 1], c.nIn);
        EXPECT_TRUE(std::all_of(out.begin() + static_cast<ptrdiff_t>(c.nExact), out.end(),
                                [&](int32_t n) { return n == c.nIn; }))
            << c.nDepthLevel << "/" << c.nSpeedLevel << ": " << c.nIn;
        if (c.nDepthLevel == 100) {
            // One tap, then two, reading the constant: it comes in by quarters.
            EXPECT_NE(std::find(out.begin(), out.end(), c.nIn / 4), out.end());
            EXPECT_NE(std::find(out.begin(), out.end(), c.nIn / 2), out.end());
        }
    }
}

TEST(Chorus, ShortRingEchoesAnImpulseTwoFramesLate)
{
    struct Case {
        int32_t nChannels;
        size_t nImpulseAt, nEchoAt; // positions in the stream
    };
    // The write position moves once per frame, so the delay is two frames in
    // stereo as in mono, and a channel's impulse never reaches the other.
    for (const Case c : {Case{1, 0, 2}, Case{1, 5, 7}, Case{2, 0, 4}, Case{2, 1, 5}, Case{2, 6, 10}}) {
        CChorus chorus;
        SetLevels(chorus, 0, 0, 100);
        std::vector<int32_t> in(40, 0);
        in[c.nImpulseAt] = 10000;
        std::vector<int32_t> expected(40, 0);
        expected[c.nEchoAt] = 10000;
        EXPECT_EQ(Drive(chorus, in, c.nChannels), expected) << c.nChannels << " channels, " << c.nImpulseAt;
    }
}

TEST(Chorus, InStereoTheOscillatorsMoveTwicePerFrame)
{
    CChorus chorus;
    SetLevels(chorus, 100, 100, 100);
    const std::vector<int32_t> out =
        Drive(chorus, Interleave(std::vector<int32_t>(3000, 16384), std::vector<int32_t>(3000, -16384)), 2);
    // The oscillators move on every call, twice per frame: counted in frames,
    // the taps reach the written part of the ring sooner than in mono (384)
    // and have all reached it sooner (452).
    for (const size_t nChannel : {0u, 1u}) {
        const std::vector<int32_t> channel = Channel(out, nChannel);
        const int32_t nIn = nChannel == 0 ? 16384 : -16384;
        EXPECT_EQ(FirstNonZero(channel), 310u) << nChannel;
        EXPECT_TRUE(std::all_of(channel.begin() + 404, channel.end(), [&](int32_t n) { return n == nIn; })) << nChannel;
    }
}
