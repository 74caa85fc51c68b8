// The shared building blocks against the plain arithmetic they stand for.

#include "effects/Blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

uint64_t Bits(double d)
{
    uint64_t n;
    std::memcpy(&n, &d, sizeof n);
    return n;
}

// Music-like input with long pauses, so that smoothers and filters decay into
// the smallest numbers a double holds before the sound comes back.
std::vector<int32_t> Passages(uint32_t nSeed)
{
    std::vector<int32_t> samples;
    const size_t aLengths[] = {3000, 40000, 500, 90000, 2000, 200};
    for (size_t nPassage = 0; nPassage < std::size(aLengths); ++nPassage) {
        for (size_t i = 0; i < aLengths[nPassage]; ++i) {
            nSeed = nSeed * 1664525u + 1013904223u;
            const bool bPause = nPassage % 2 == 1;
            samples.push_back(bPause ? 0 : static_cast<int32_t>(nSeed >> 16) - 32768);
        }
    }
    return samples;
}

} // namespace

TEST(Blocks, Clamp16KeepsTheSixteenBitRange)
{
    for (const int32_t n : {INT32_MIN, -32769, -32768, -1, 0, 32767, 32768, INT32_MAX})
        EXPECT_EQ(Clamp16(n), std::clamp(n, -32768, 32767)) << n;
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
        const auto step = [&c](double x, double y, double k) { return c.bDivided ? y + (x - y) / k : y + (x - y) * k; };
        const std::vector<int32_t> input = Passages(7);
        for (size_t i = 0; i < input.size(); ++i) {
            const double x = input[i] * 0.75;
            const double k = i < input.size() * 3 / 4 ? c.dFirst : c.dSecond;
            dPlain = step(x, dPlain, k);
            aPlain[0] = step(x, aPlain[0], k);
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
    const Case aCases[] = {{{0.0, -0.0, 1e-61}, true},  {{1e-61, 2e-60, 0.0}, false},
                           {{-1e-59, 0.0, 0.0}, false}, {{0.0, 0.0, std::numeric_limits<double>::quiet_NaN()}, false}};
    for (const Case& c : aCases) {
        double aValues[3] = {c.aValues[0], c.aValues[1], c.aValues[2]};
        EXPECT_EQ(AllBelow(aValues, 1e-60), c.bBelow) << c.aValues[0] << " " << c.aValues[1];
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
            const int32_t nOldest = (nWrite - nWindow + CAPACITY) % CAPACITY;
            history.push_back(input[i]);
            int32_t nPlain = 0;
            for (size_t k = history.size() > size_t(nWindow) ? history.size() - size_t(nWindow) : 0; k < history.size(); ++k)
                nPlain += history[k];
            ASSERT_EQ(sum.Push(input[i], nWrite, nOldest), nPlain) << "window " << nWindow << ", value " << i;
        }
    }
}

TEST(Blocks, PeakEnvelopeRampsFromWhereItStandsToTheLastPeak)
{
    constexpr int32_t LENGTH = 256;
    CPeakEnvelope envelope;
    envelope.Reset();
    int32_t nPeak = 0;
    int32_t nLastPeak = 0;
    int32_t nStart = 0;
    int32_t nEnvelope = 0;
    const std::vector<int32_t> input = Passages(3);
    for (size_t i = 0; i < input.size(); ++i) {
        const int32_t j = static_cast<int32_t>(i % LENGTH);
        if (j == 0) {
            envelope.EndBlock();
            nStart = nEnvelope;
            nLastPeak = nPeak;
            nPeak = 0;
        }
        envelope.Take(input[i]);
        nPeak = std::max(nPeak, std::abs(input[i]));
        // The straight line of the overdrive: after a block it has covered
        // all but the last step of the way.
        nEnvelope = nStart + (nLastPeak - nStart) * j / LENGTH;
        ASSERT_EQ(envelope.MoveTo(envelope.Rise() * j / LENGTH), nEnvelope) << "sample " << i;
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
        if (bQuiet)
            nCount = std::min(nCount + 1, 20000);
        else if (nCount > 40)
            nCount -= 39;
        ASSERT_EQ(gate.IsClosing(), nCount > 500);
        if (nCount > 500) {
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
        i = i == 2 ? 0 : i + 1;
        const double x = nSample;
        double t = x1 * k.dFeedforward1;
        t = t + y1 * k.dFeedback1;
        t = t + x2 * k.dFeedforward2;
        t = t + y2 * k.dFeedback2;
        const double y = x + t;
        ASSERT_EQ(Bits(section.Step(x, i, k)), Bits(y));
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }
}
