// The shared building blocks against the plain arithmetic they stand for.

#include "effects/blocks/Filters.h"
#include "effects/blocks/Gate.h"
#include "effects/blocks/Peaks.h"
#include "effects/blocks/Rings.h"
#include "effects/blocks/Samples.h"
#include "effects/blocks/Smoothing.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

using kilnmoor::test::Passages;

namespace {

// Checks small signal-processing parts, such as ring positions, smoothers and moving sums, against
// simple reference calculations held in local variables. The tests of parts with state step the
// part and its model side by side over one input and compare as they go, so both must see the
// samples in the same order. Loops that keep a write position move it before they store, so the
// first value lands in slot 1. Doubles that must agree exactly are compared through their bit
// patterns, which also tells +0 from -0.
uint64_t Bits(double d)
{
    // Copying the bytes is a defined way to read a double's representation; reading it through a
    // cast pointer would break the aliasing rules.
    uint64_t n;
    std::memcpy(&n, &d, sizeof n);
    return n;
}

} // namespace

TEST(Blocks, Clamp16KeepsTheSixteenBitRange)
{
    for (const int32_t n : {INT32_MIN, -32769, -32768, -1, 0, 32767, 32768, INT32_MAX})
        EXPECT_EQ(Clamp16(n), std::clamp(n, -32768, 32767)) << n;
    struct Case {
        double dIn, dOut;
    };
    // A double keeps its fraction inside the range.
    for (const Case c : {Case{-1e300, -32768.0}, Case{-32768.5, -32768.0}, Case{-32767.5, -32767.5}, Case{0.25, 0.25},
                         Case{32766.75, 32766.75}, Case{32767.25, 32767.0}, Case{1e300, 32767.0}})
        EXPECT_EQ(Bits(Clamp16(c.dIn)), Bits(c.dOut)) << c.dIn;
}

TEST(Blocks, ToSample16TruncatesLimitsAndSilencesNaN)
{
    // Wherever the conversion is defined, it is the conversion and Clamp16.
    for (const double d : {-2147483648.0, -40000.5, -32769.0, -32768.75, -32768.0, -32767.9, -0.9, -0.0, 0.0, 0.9,
                           1234.5, 32766.999, 32767.0, 32767.5, 32768.0, 65535.5, 2147483647.0}) {
        // The cast truncates toward zero before the limit applies, so -32768.75 becomes -32768 and
        // 32767.5 becomes 32767. The list stops at the ends of int32_t, since the cast is
        // undefined beyond them.
        EXPECT_EQ(ToSample16(d), Clamp16(static_cast<int32_t>(d))) << d;
    }
    constexpr double INF = std::numeric_limits<double>::infinity();
    // No cast can supply the expected value out here, so the limits are written out.
    for (const double d : {1e10, 1e300, INF})
        EXPECT_EQ(ToSample16(d), 32767) << d;
    for (const double d : {-1e10, -1e300, -INF})
        EXPECT_EQ(ToSample16(d), -32768) << d;
    // NaN fails every ordered comparison, so a plain limit would not settle its result; both signs
    // must give silence.
    EXPECT_EQ(ToSample16(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(ToSample16(-std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(Blocks, SetToZeroClearsArraysOfArrays)
{
    int16_t aShorts[2][3] = {{1, -2, 3}, {4, 5, -6}};
    double aDoubles[2][2][3] = {{{-0.0, 1e-300, 2}, {3, 4, 5}}, {{6, 7, 8}, {9, -10, 11}}};
    SetToZero(aShorts);
    SetToZero(aDoubles);
    for (const auto& aRow : aShorts)
        for (const int16_t n : aRow)
            EXPECT_EQ(n, 0);
    for (const auto& aStage : aDoubles)
        for (const auto& aRow : aStage)
            for (const double d : aRow)
                EXPECT_EQ(Bits(d), Bits(0.0)); // +0, not -0
}

TEST(Blocks, PositionsMoveByTheFrameRuleAndWrap)
{
    // The channel index of a render: 0 in mono, 1, 0, 1, 0 ... otherwise.
    struct Case {
        int32_t nChannels;
        size_t nSamples;
    };
    // Three channels still alternate between slots 1 and 0, so 120 samples advance the shared
    // positions 60 times, not 40.
    for (const Case c : {Case{1, 40}, Case{2, 80}, Case{3, 120}}) {
        CRingPosition<8> shared;     // wraps by a mask
        CRingPosition<5> odd;        // wraps by a comparison
        CRingPosition<16> shortened; // run as a ring of 6
        CRingPosition<7> own[CHANNEL_SLOTS];
        int32_t nFrames = 0;
        int32_t aOwn[CHANNEL_SLOTS] = {};
        int32_t nChannel = 0;
        for (size_t i = 0; i < c.nSamples; ++i) {
            // The toggle comes before the first sample is used, so a stream that isn't mono starts
            // on channel 1 and the shared positions first move on its second sample.
            if (c.nChannels != 1)
                nChannel ^= 1;
            nFrames += nChannel == 0 ? 1 : 0;
            ++aOwn[nChannel];
            ASSERT_EQ(shared.AdvanceOnFrame(nChannel), nFrames % 8) << c.nChannels << " channels, " << i;
            ASSERT_EQ(odd.AdvanceOnFrame(nChannel), nFrames % 5) << c.nChannels << " channels, " << i;
            ASSERT_EQ(shortened.AdvanceOnFrame(nChannel, 6), nFrames % 6) << c.nChannels << " channels, " << i;
            // Each channel has its own position here, which moves on every call for that channel
            // instead of once per frame.
            ASSERT_EQ(own[nChannel].Advance(), aOwn[nChannel] % 7) << c.nChannels << " channels, " << i;
            // After works out the following slot from the one it is given and leaves the position
            // alone, so the next pass still expects a single step.
            ASSERT_EQ(CRingPosition<8>::After(shared.Slot()), (nFrames + 1) % 8);
            ASSERT_EQ(CRingPosition<5>::After(odd.Slot()), (nFrames + 1) % 5);
        }
        // In mono and stereo the shared position counts frames.
        if (c.nChannels != 3) {
            EXPECT_EQ(static_cast<size_t>(nFrames) * static_cast<size_t>(c.nChannels), c.nSamples);
        }
    }

    // A ring shortened while the position lies beyond its new end wraps at
    // the next step, and one lengthened goes on.
    CRingPosition<16> position;
    for (int i = 0; i < 12; ++i)
        position.AdvanceOnFrame(0, 16);
    EXPECT_EQ(position.Slot(), 12);
    // Channel 1 does not move the position, so it stays at 12 although the ring now has only 4
    // slots.
    EXPECT_EQ(position.AdvanceOnFrame(1, 4), 12);
    EXPECT_EQ(position.AdvanceOnFrame(0, 4), 0);
    EXPECT_EQ(position.AdvanceOnFrame(0, 16), 1);
    EXPECT_EQ(NextSlot(3, 4), 0);
    // A slot beyond the end goes to 0, not to the remainder: 9 + 1 = 10 would leave 2 modulo 4.
    EXPECT_EQ(NextSlot(9, 4), 0);
    EXPECT_EQ(NextSlot(2, 4), 3);
}

TEST(Blocks, ThreeSlotsStepBack)
{
    for (int32_t i = 0; i < CThreeSlots::SLOTS; ++i) {
        // Adding 2 modulo 3 is one step back without a negative index: from slot 0 the previous is
        // 2 and the one before it is 1.
        EXPECT_EQ(CThreeSlots::PREVIOUS[i], (i + 2) % 3);
        EXPECT_EQ(CThreeSlots::BEFORE_PREVIOUS[i], (i + 1) % 3);
    }
}

TEST(Blocks, BlockPeaksKeepTheRunningBlockAndTheLastTwo)
{
    constexpr int64_t LENGTH = 300;
    for (const int32_t nStart : {0, 10000}) {
        CBlockPeaks peaks;
        CBlockCount<int64_t> block;
        peaks.Reset(nStart);
        block.Reset();
        std::vector<int32_t> blockPeaks = {nStart, nStart}; // before the first block
        int32_t nRunning = nStart;
        const std::vector<int32_t> input = Passages(9);
        for (size_t i = 0; i < input.size(); ++i) {
            // The count wraps on the 300th sample, and the block is ended before that sample is
            // taken. The sample therefore belongs to the new block, and the first block holds only
            // 299.
            if (block.Advance(LENGTH)) {
                peaks.EndBlock();
                blockPeaks.push_back(nRunning);
                // Later blocks start from 0; nStart only seeds the first running peak and the two
                // before it.
                nRunning = 0;
            }
            ASSERT_EQ(block.Count(), static_cast<int64_t>((i + 1) % LENGTH)) << i;
            peaks.Take(input[i]);
            nRunning = std::max(nRunning, std::abs(input[i]));
            ASSERT_EQ(peaks.Running(), nRunning) << i;
            ASSERT_EQ(peaks.Last(), blockPeaks.back()) << i;
            ASSERT_EQ(peaks.Before(), blockPeaks[blockPeaks.size() - 2]) << i;
        }
    }
}

TEST(Blocks, SmootherAtRestGivesWhatEveryStepGives)
{
    struct Case {
        bool bDivided;
        double dFirst;  // divisor or factor
        double dSecond; // from the middle of the input on, as a knob turned in a pause
    };
    const Case aCases[] = {{true, 16.0, 16.0}, {true, 16.0, 1.0}, {true, 1.0666666666666667, 16.0},
                           {false, 0.16666666666666666, 0.16666666666666666}, {false, 0.0625, 0.5}};
    for (const Case& c : aCases) {
        CRestingSmoother<1> one;
        CRestingSmoother<2> two;
        one.Reset();
        two.Reset();
        double dPlain = 0.0;
        double aPlain[2] = {0.0, 0.0};
        // Division and multiplication stay separate because they can round differently: dividing
        // by 1.0666666666666667 need not give the same bits as multiplying by its reciprocal.
        const auto step = [&c](double x, double y, double k) { return c.bDivided ? y + (x - y) / k : y + (x - y) * k; };
        const std::vector<int32_t> input = Passages(7);
        for (size_t i = 0; i < input.size(); ++i) {
            const double x = input[i] * 0.75;
            // The second value takes over after three quarters of the input.
            const double k = i < input.size() * 3 / 4 ? c.dFirst : c.dSecond;
            dPlain = step(x, dPlain, k);
            aPlain[0] = step(x, aPlain[0], k);
            // The second stage takes the first stage's new value, so the line above must run
            // first.
            aPlain[1] = step(aPlain[0], aPlain[1], k);
            ASSERT_EQ(Bits(c.bDivided ? one.StepDivided(x, k) : one.StepScaled(x, k)), Bits(dPlain))
                << "sample " << i << ", k " << k;
            ASSERT_EQ(Bits(c.bDivided ? two.StepDivided(x, k) : two.StepScaled(x, k)), Bits(aPlain[1]))
                << "sample " << i << ", k " << k;
            ASSERT_EQ(Bits(two.Stage(0)), Bits(aPlain[0])) << "sample " << i << ", k " << k;
        }
    }
}

TEST(Blocks, SnappingTestsEveryValue)
{
    struct Case {
        double aValues[3];
        bool bBelow;
    };
    // Magnitude counts, so -1e-59 is not below 1e-60. One value that is too large, or a NaN, is
    // enough to fail the whole set, wherever it stands.
    const Case aCases[] = {{{0.0, -0.0, 1e-61}, true},  {{1e-61, 2e-60, 0.0}, false},
                           {{-1e-59, 0.0, 0.0}, false}, {{0.0, 0.0, std::numeric_limits<double>::quiet_NaN()}, false}};
    for (const Case& c : aCases) {
        // The values alone, beside a stage at rest, and in a filter section
        // beside one at rest.
        double aValues[3] = {c.aValues[0], c.aValues[1], c.aValues[2]};
        double aStages[2][3] = {{0.0, 1e-70, -1e-65}, {c.aValues[0], c.aValues[1], c.aValues[2]}};
        CBiquad aSections[2];
        // With all coefficients zero the output equals the input, so the section's state holds
        // just the case's values. Section 0 is never stepped and stays at rest.
        for (int32_t i = 0; i < 3; ++i)
            aSections[1].Step(c.aValues[i], i, {0.0, 0.0, 0.0, 0.0});
        EXPECT_EQ(AllBelow(aValues, 1e-60), c.bBelow) << c.aValues[0] << " " << c.aValues[1];
        EXPECT_EQ(AllBelow(aStages, 1e-60), c.bBelow) << c.aValues[0] << " " << c.aValues[1];
        EXPECT_EQ(AllBelow(aSections, 1e-60), c.bBelow) << c.aValues[0] << " " << c.aValues[1];

        // Snapping zeros all of it, or leaves all of it as it was.
        SnapToZero(aStages, 1e-60);
        SnapToZero(aSections, 1e-60);
        // The tiny value in the resting row must survive when the other row is too large; snapping
        // it alone would change a state that is still in use.
        EXPECT_EQ(Bits(aStages[0][1]), Bits(c.bBelow ? 0.0 : 1e-70));
        EXPECT_EQ(Bits(aStages[1][0]), Bits(c.bBelow ? 0.0 : c.aValues[0]));
        // Only zero lies below the smallest positive double, so this asks whether everything was
        // cleared.
        EXPECT_EQ(AllBelow(aSections, std::numeric_limits<double>::denorm_min()), c.bBelow);
        SetToZero(aValues);
        EXPECT_TRUE(AllBelow(aValues, std::numeric_limits<double>::denorm_min()));
    }
}

TEST(Blocks, MovingSumIsTheSumOfItsWindow)
{
    // Also when the window changes halfway, as a knob turned.
    constexpr int32_t CAPACITY = 64;
    struct Case {
        int32_t nFirst, nSecond;
    };
    for (const Case& c : {Case{1, 1}, Case{13, 13}, Case{62, 63}, Case{63, 2}, Case{5, 40}}) {
        CMovingSum<CAPACITY> sum;
        sum.Reset();
        std::vector<int32_t> history;
        int32_t nWrite = 0;
        const std::vector<int32_t> input = Passages(static_cast<uint32_t>(c.nFirst));
        for (size_t i = 0; i < input.size(); ++i) {
            const int32_t nWindow = i < input.size() / 2 ? c.nFirst : c.nSecond;
            nWrite = (nWrite + 1) % CAPACITY;
            // This is the slot that has just left the window: with a window of 13 and nWrite at 1
            // it is (1 - 13 + 64) % 64 = 52. A window of 64 would make it the write slot itself,
            // so 63 is the longest tried.
            const int32_t nOldest = (nWrite - nWindow + CAPACITY) % CAPACITY;
            history.push_back(input[i]);
            int32_t nPlain = 0;
            // Before the window has filled, the sum covers only what has been pushed, so slots not
            // yet written must count as 0.
            for (size_t k = history.size() > size_t(nWindow) ? history.size() - size_t(nWindow) : 0; k < history.size(); ++k)
                nPlain += history[k];
            // The sum must be right on the very first push after a change: going from 5 to 40
            // brings back values that had already left the window.
            ASSERT_EQ(sum.Push(input[i], nWrite, nOldest), nPlain) << "window " << nWindow << ", value " << i;
        }
    }
}

TEST(Blocks, EnvelopedRingsKeepEachChannelsInputAndRampToItsLastPeak)
{
    // Two channels interleaved as in stereo, each with a ring and blocks of
    // its own: a block ends whenever the channel's position wraps to 0.
    constexpr int32_t LENGTH = 256;
    CEnvelopedRings<LENGTH> rings;
    rings.Reset();
    std::vector<int32_t> aHistory[CHANNEL_SLOTS];
    int32_t aPeak[CHANNEL_SLOTS] = {}, aLastPeak[CHANNEL_SLOTS] = {}, aStart[CHANNEL_SLOTS] = {},
            aEnvelope[CHANNEL_SLOTS] = {};
    const std::vector<int32_t> input = Passages(3);
    for (size_t i = 0; i < input.size(); ++i) {
        const int32_t c = static_cast<int32_t>(i % 2) ^ 1;
        // Channel 1 gets half the level, so the two channels differ and a mix-up between their
        // rings or peaks would show.
        aHistory[c].push_back(input[i] / (c + 1));
        const int32_t j = static_cast<int32_t>(aHistory[c].size() % LENGTH);
        // The sample that wraps to 0 opens the new block: the old peak is handed over first, and
        // the sample is counted only afterwards.
        if (j == 0) {
            aStart[c] = aEnvelope[c];
            aLastPeak[c] = aPeak[c];
            aPeak[c] = 0;
        }
        aPeak[c] = std::max(aPeak[c], std::abs(aHistory[c].back()));
        // Write is the only call that feeds the rings, so it must come before the envelope is read
        // for this sample.
        ASSERT_EQ(rings.Write(c, aHistory[c].back()), j) << "sample " << i;
        // The straight line of the overdrive: after a block it has covered
        // all but the last step of the way.
        aEnvelope[c] = aStart[c] + (aLastPeak[c] - aStart[c]) * j / LENGTH;
        CPeakEnvelope& envelope = rings.Envelope(c);
        ASSERT_EQ(envelope.MoveTo(envelope.Rise() * j / LENGTH), aEnvelope[c]) << "sample " << i;
        // The slots after j hold the channel's input of 255, 254, ... samples ago.
        for (const int32_t nBack : {0, 1, 255}) {
            // Going forward from j wraps round to the oldest samples: one slot on is 255 samples
            // ago, 255 slots on is the previous one. Anything before the start of the stream reads
            // as 0.
            const size_t nAgo = static_cast<size_t>(nBack == 0 ? 0 : LENGTH - nBack);
            const int32_t nExpected = aHistory[c].size() > nAgo ? aHistory[c][aHistory[c].size() - 1 - nAgo] : 0;
            ASSERT_EQ(rings.Ring(c)[(j + nBack) & (LENGTH - 1)], nExpected) << "sample " << i << ", " << nBack;
        }
    }
}

TEST(Blocks, SoftGateClosesSlowlyAndOpensFast)
{
    CSoftGate gate;
    gate.Reset();
    int32_t nCount = 0;
    for (const int32_t nSample : Passages(11)) {
        const bool bQuiet = std::abs(nSample) < 2000;
        gate.Step(bQuiet);
        // Quiet adds 1 up to 20000, while loud takes off 39 only above 40, so the count never goes
        // negative: 41 falls to 2 and 40 stays. From 20000, 500 loud samples lead back to 500.
        if (bQuiet)
            nCount = std::min(nCount + 1, 20000);
        else if (nCount > 40)
            nCount -= 39;
        ASSERT_EQ(gate.IsClosing(), nCount > 500);
        if (nCount > 500) {
            // The gain is checked only while closing, where it runs from 500 / 501, almost 1, down
            // to 500 / 20000 = 0.025.
            ASSERT_EQ(Bits(gate.Gain()), Bits(500.0 / nCount));
        }
    }
}

TEST(Blocks, BiquadRingsHoldTheLastTwoInputsAndOutputs)
{
    const CBiquadCoefficients k = {-1.882353, 1.546218, 0.889273, -0.877975};
    CBiquad section;
    section.Reset();
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    int32_t i = 0;
    for (const int32_t nSample : Passages(5)) {
        // The caller owns the slot index and must cycle it 1, 2, 0 for the section to find its
        // earlier values.
        i = i == 2 ? 0 : i + 1;
        const double x = nSample;
        // The terms are added one by one in this order because floating-point sums depend on it
        // and the result is compared bit for bit. Feedback is added too, so its sign lies in the
        // coefficients.
        double t = x1 * k.dFeedforward1;
        t = t + y1 * k.dFeedback1;
        t = t + x2 * k.dFeedforward2;
        t = t + y2 * k.dFeedback2;
        const double y = x + t;
        ASSERT_EQ(Bits(section.Step(x, i, k)), Bits(y));
        // The older value is moved on before the newer one is overwritten; the other way round
        // both would hold the current sample.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }
}
