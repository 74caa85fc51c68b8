#pragma once

// Small building blocks that several effects share. Each does one step
// exactly as the effects that use it always have, to the bit; where a block
// takes a shortcut, BlocksTest holds it against the plain arithmetic.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

// The 16-bit range, for results that are written as samples.
constexpr int32_t Clamp16(int32_t n)
{
    return n > 32767 ? 32767 : n < -32768 ? -32768 : n;
}

// One-pole smoothing stages in series, y = y + (x - y) / T or
// y = y + (x - y) * k, each stage smoothing the one before, that skip their
// steps while they are at rest. Through a pause the stages decay until their
// steps round to nothing and then keep tiny values for good, and every step
// on such numbers is slow. A step is a pure function of its operands: once a
// step with an input of 0 (of either sign) has left every stage, nonzero, as
// it was, another one with the same values and the same T (or k) does so
// again, and such steps are skipped.
template <size_t STAGES>
class CRestingSmoother {
public:
    // Every stage at dStart: silence, unless the effect starts elsewhere.
    void Reset(double dStart = 0.0)
    {
        for (size_t k = 0; k < STAGES; ++k) {
            m_aValue[k] = dStart;
            m_aRest[k] = NOT_RESTING;
        }
    }

    // The last stage.
    double Value() const { return m_aValue[STAGES - 1]; }
    double Stage(size_t k) const { return m_aValue[k]; }

    double StepDivided(double x, double dDivisor)
    {
        return Step(x, dDivisor, [dDivisor](double dIn, double y) { return y + (dIn - y) / dDivisor; });
    }

    double StepScaled(double x, double dFactor)
    {
        return Step(x, dFactor, [dFactor](double dIn, double y) { return y + (dIn - y) * dFactor; });
    }

private:
    // NaN: equal to no value, so nothing is skipped until the stages have rested.
    static constexpr double NOT_RESTING = std::numeric_limits<double>::quiet_NaN();

    template <typename TStep>
    double Step(double x, double dFactor, TStep step)
    {
        if (x == 0.0 && dFactor == m_dRestFactor && IsAtRest()) [[unlikely]]
            return Value();
        double aBefore[STAGES];
        double dIn = x;
        for (size_t k = 0; k < STAGES; ++k) {
            aBefore[k] = m_aValue[k];
            m_aValue[k] = step(dIn, m_aValue[k]);
            dIn = m_aValue[k];
        }
        if (x == 0.0) [[unlikely]]
            Remember(aBefore, dFactor);
        return Value();
    }

    bool IsAtRest() const
    {
        for (size_t k = 0; k < STAGES; ++k)
            if (m_aValue[k] != m_aRest[k])
                return false;
        return true;
    }

    // Zeros are left out: 0 and -0 compare equal but are not the same
    // operand, and a step from zeros is quick anyway.
    void Remember(const double (&aBefore)[STAGES], double dFactor)
    {
        for (size_t k = 0; k < STAGES; ++k)
            if (m_aValue[k] != aBefore[k] || m_aValue[k] == 0.0)
                return;
        for (size_t k = 0; k < STAGES; ++k)
            m_aRest[k] = m_aValue[k];
        m_dRestFactor = dFactor;
    }

    double m_aValue[STAGES] = {};
    double m_aRest[STAGES] = {};
    double m_dRestFactor = NOT_RESTING;
};

// Filter state that has rung down below dBound in every value is put to exact
// zeros. Through a pause a stable filter's state shrinks into numbers so
// small that every step on them is slow, and may never reach zero; each
// effect that snaps says at the call why nothing it snaps can reach its output.
template <size_t N>
bool AllBelow(const double (&aValues)[N], double dBound)
{
    for (const double dValue : aValues)
        if (!(std::fabs(dValue) < dBound))
            return false;
    return true;
}

template <size_t N>
void SetToZero(double (&aValues)[N])
{
    for (double& dValue : aValues)
        dValue = 0.0;
}

// The sum of the last values through a ring, rather than summing the window
// again. The ring keeps the running total of every value so far after each of
// the last CAPACITY values, and a window's sum is the difference of two
// totals: a window may change between two values and is exact at once. The
// totals wrap around 2^32, and their difference is the window's sum all the
// same wherever that sum fits in 32 bits. The caller keeps the write position
// and says which slot is the first one out of the window.
template <size_t CAPACITY>
class CMovingSum {
public:
    void Reset()
    {
        for (uint32_t& nTotal : m_aTotals)
            nTotal = 0;
        m_nTotal = 0;
    }

    int32_t Push(int32_t nValue, int32_t nWrite, int32_t nOldest)
    {
        m_nTotal += static_cast<uint32_t>(nValue);
        m_aTotals[nWrite] = m_nTotal;
        return static_cast<int32_t>(m_nTotal - m_aTotals[nOldest]);
    }

private:
    uint32_t m_aTotals[CAPACITY] = {};
    uint32_t m_nTotal = 0;
};

// The loudness of a channel measured in blocks: the largest magnitude of each
// block, and an envelope that sets out at the end of a block from where it
// stands toward the peak just ended. The effect shapes the way there across
// the next block and hands the envelope its offset from the start.
class CPeakEnvelope {
public:
    void Reset()
    {
        m_nEnvelope = m_nPeak = m_nStart = m_nRise = 0;
    }

    void EndBlock()
    {
        m_nStart = m_nEnvelope;
        m_nRise = m_nPeak - m_nEnvelope;
        m_nPeak = 0;
    }

    void Take(int32_t nSample)
    {
        if (std::abs(nSample) > m_nPeak)
            m_nPeak = std::abs(nSample);
    }

    // The distance to cover across this block: the last peak less the start.
    int32_t Rise() const { return m_nRise; }

    int32_t MoveTo(int32_t nOffset)
    {
        m_nEnvelope = nOffset + m_nStart;
        return m_nEnvelope;
    }

    int32_t Envelope() const { return m_nEnvelope; }

private:
    int32_t m_nEnvelope = 0;
    int32_t m_nPeak = 0;  // largest magnitude of the current block
    int32_t m_nStart = 0; // the envelope when the block began
    int32_t m_nRise = 0;
};

// A soft gate: a counter climbs by one on every quiet sample, up to 20000,
// and falls by 39 on every loud one while it is above 40. Past 500 the gate
// closes gradually, turning the signal down by 500 / count: to a fortieth at
// most.
class CSoftGate {
public:
    void Reset() { m_nCount = 0; }

    void Step(bool bQuiet)
    {
        if (bQuiet) {
            if (m_nCount < MAX_COUNT)
                ++m_nCount;
        } else if (m_nCount > LOUD_FLOOR) {
            m_nCount -= LOUD_STEP;
        }
    }

    bool IsClosing() const { return m_nCount > OPEN_COUNT; }
    double Gain() const { return 500.0 / m_nCount; }

private:
    static constexpr int32_t MAX_COUNT = 20000;
    static constexpr int32_t OPEN_COUNT = 500;
    static constexpr int32_t LOUD_STEP = 39;
    static constexpr int32_t LOUD_FLOOR = 40;

    int32_t m_nCount = 0;
};

// A second-order section with a unit leading coefficient, in the form
//   y[n] = x[n] + (((x[n-1] b1 + y[n-1] a1) + x[n-2] b2) + y[n-2] a2)
// summed in that order. The last three inputs and outputs sit in three-slot
// rings whose position the caller moves once per frame and shares among its
// sections; a ring steps back through a table rather than by remainders or
// comparisons, whose branches the compiler would repeat for each section.
struct CBiquadCoefficients {
    double dFeedforward1; // b1
    double dFeedback1;    // a1
    double dFeedforward2; // b2
    double dFeedback2;    // a2
};

class CBiquad {
public:
    static constexpr int32_t SLOTS = 3;

    void Reset()
    {
        SetToZero(m_aIn);
        SetToZero(m_aOut);
    }

    // The section's output for input x at slot i.
    double Step(double x, int32_t i, const CBiquadCoefficients& k)
    {
        const int32_t i1 = PREVIOUS[i];        // the previous value
        const int32_t i2 = BEFORE_PREVIOUS[i]; // the value before that
        m_aIn[i] = x;
        double t = m_aIn[i1] * k.dFeedforward1;
        t = t + m_aOut[i1] * k.dFeedback1;
        t = t + m_aIn[i2] * k.dFeedforward2;
        t = t + m_aOut[i2] * k.dFeedback2;
        const double y = x + t;
        m_aOut[i] = y;
        return y;
    }

    bool IsBelow(double dBound) const { return AllBelow(m_aIn, dBound) && AllBelow(m_aOut, dBound); }

private:
    static constexpr int32_t PREVIOUS[SLOTS] = {2, 0, 1};
    static constexpr int32_t BEFORE_PREVIOUS[SLOTS] = {1, 2, 0};

    double m_aIn[SLOTS] = {};
    double m_aOut[SLOTS] = {};
};
