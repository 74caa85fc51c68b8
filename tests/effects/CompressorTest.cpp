#include "effects/Compressor.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kilnmoor::test;

namespace {

constexpr size_t DELAY = 255; // frames

} // namespace

TEST(Compressor, LiftsAfterTheDelay)
{
    struct Case {
        int nComp, nLevel, nGate; // slider heights
        int32_t nIn;
        int32_t nFirst; // output frame 255
        int32_t nLast;
    };
    // Constant input, never gated. With COMP at the top the lift is 1.5 up to
    // two thirds of full scale and brings anything louder to full scale; near
    // full scale the envelope has not quite caught up by frame 255 and the
    // result (33360) is clamped. COMP at the bottom lifts loud passages less.
    const Case aCases[] = {
        {100, 100, 100, 10000, 15000, 15000}, {100, 0, 100, 10000, 5625, 5625},
        {0, 100, 0, 20000, 28985, 28637},     {100, 100, 0, 20000, 30000, 30000},
        {100, 100, 0, 32767, 32767, 32767},   {100, 100, 0, -32768, -32768, -32768},
        {100, 100, 0, 25000, 32767, 32767},   {100, 100, 0, -25000, -32768, -32768},
    };
    for (const Case& c : aCases) {
        CCompressor compressor;
        SetLevels(compressor, c.nComp, c.nLevel, c.nGate);
        const std::vector<int32_t> out = Drive(compressor, std::vector<int32_t>(1000, c.nIn));
        EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + DELAY), std::vector<int32_t>(DELAY)) << c.nIn;
        EXPECT_EQ(out[DELAY], c.nFirst) << c.nComp << "/" << c.nLevel << "/" << c.nGate << ": " << c.nIn;
        EXPECT_EQ(out.back(), c.nLast) << c.nComp << "/" << c.nLevel << "/" << c.nGate << ": " << c.nIn;
    }
}

TEST(Compressor, OutputIsTheInputOf255FramesAgo)
{
    // Below two thirds of full scale the gain is exactly 1.5; the gate level
    // is 6.25, so nothing here is quiet. Each channel is its own input, late.
    const std::vector<int32_t> aIn[2] = {Scattered(2000, -20000, 40000), Square(2000, 150, 9000, -17000)};
    for (const uint16_t nChannels : {1, 2}) {
        CCompressor compressor;
        SetLevels(compressor, 100, 100, 0);
        const std::vector<int32_t> out =
            Render(compressor, nChannels == 1 ? aIn[0] : Interleave(aIn[0], aIn[1]), nChannels);
        for (size_t nFrame = 0; nFrame < aIn[0].size(); ++nFrame) {
            for (size_t c = 0; c < nChannels; ++c) {
                const int32_t nOut = out[nFrame * nChannels + c];
                const int32_t nExpected = nFrame < DELAY ? 0 : aIn[c][nFrame - DELAY] * 3 / 2;
                ASSERT_LE(std::abs(nOut - nExpected), 1) << nChannels << " channels, frame " << nFrame << ":" << c;
            }
        }
    }
}

TEST(Compressor, GateClosesSlowlyAndOpensFast)
{
    // LEVEL and GATE at the top: 1000 (16000 in sixteenths) is quiet, 2000
    // is not. The counter passes 500 at the 501st quiet sample and attenuates
    // by 500 / count up to 20000; 500 loud samples bring it back to 500, while
    // the output still carries the quiet input of 255 samples before.
    std::vector<int32_t> samples(21000, 1000);
    samples.resize(21800, 2000);
    CCompressor compressor;
    SetLevels(compressor, 0, 100, 100);
    const std::vector<int32_t> out = Drive(compressor, samples);
    struct Case {
        size_t nSample; // counted from 0
        int32_t nOut;
    };
    for (const Case c : {Case{254, 0}, Case{255, 1500}, Case{499, 1500}, Case{500, 1497}, Case{999, 750},
                         Case{1000, 749}, Case{20999, 37}, Case{21000, 37}, Case{21254, 74}, Case{21255, 149},
                         Case{21498, 2782}, Case{21499, 3000}, Case{21799, 3000}})
        EXPECT_EQ(out[c.nSample], c.nOut) << c.nSample;
}

