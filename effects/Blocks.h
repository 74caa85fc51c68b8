#pragma once

// Small building blocks that the effects share: the rules every effect keeps
// (the range of a sample, the channel slots, how positions move), and steps
// that several effects take. Each does its step exactly as the effects that
// use it always have, to the bit; where a block takes a shortcut, BlocksTest
// holds it against the plain arithmetic.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <type_traits>

// The 16-bit range of a sample.
constexpr int32_t SAMPLE_MAX = 32767;
constexpr int32_t SAMPLE_MIN = -32768;

// A value limited to the 16-bit range: an integer, or a double, which keeps
// its fraction inside the range.
template <typename T>
constexpr T Clamp16(T value)
{
    return value > SAMPLE_MAX ? T{SAMPLE_MAX} : value < SAMPLE_MIN ? T{SAMPLE_MIN} : value;
}

// A double as a sample: truncated toward zero and limited to the 16-bit
// range, NaN as silence. Limiting before the conversion gives what the
// conversion and Clamp16 give for every value an integer holds, and keeps the
// conversion defined for every other value, the infinities too. A value
// inside the range takes two comparisons, as in Clamp16: NaN fails both tests
// against the top and costs nothing on that path.
constexpr int32_t ToSample16(double dValue)
{
    if (dValue < SAMPLE_MAX)
        return dValue > SAMPLE_MIN ? static_cast<int32_t>(dValue) : SAMPLE_MIN;
    return dValue >= SAMPLE_MAX ? SAMPLE_MAX : 0;
}

// Per-channel state has two slots, indexed by the sample's channel index
// (CEffect::m_nChannel). In mono every sample is channel 0; with more channels
// the index alternates 1, 0, 1, 0 from the first sample on, so the left
// sample of a stereo frame is channel 1 and the right one channel 0. A stream
// of three or more channels goes on alternating across its frames, so its
// channels fold into the two slots by the place of each sample in the stream:
// with three channels the first frame's samples take slots 1, 0, 1 and the
// second frame's 0, 1, 0.
constexpr int32_t CHANNEL_SLOTS = 2;

// The frame rule: a position the channels share moves on with the samples of
// channel 0 alone, the last sample of a stereo frame and every sample in mono,
// so that it counts frames and a delay on it is the same in frames whatever
// the channel count. With three or more channels it moves on every second
// sample.
constexpr bool EndsFrame(int32_t nChannel)
{
    return nChannel == 0;
}

// Every value of an array, or of an array of arrays, set to zero.
template <typename T, size_t N>
void SetToZero(T (&aValues)[N])
{
    for (T& value : aValues) {
        if constexpr (std::is_array_v<T>)
            SetToZero(value);
        else
            value = T{};
    }
}

// The slot after nSlot in a ring of nLength slots; a position that a ring
// shortened meanwhile has left beyond its end wraps too.
constexpr int32_t NextSlot(int32_t nSlot, int32_t nLength)
{
    return nSlot + 1 >= nLength ? 0 : nSlot + 1;
}

// A position in a ring of LENGTH slots, or of fewer where a slider shortens
// the ring, that moves on one slot at a time and wraps to slot 0. A channel's
// own position moves on every sample of its channel (Advance); a position the
// channels share moves by the frame rule (AdvanceOnFrame).
template <int32_t LENGTH>
class CRingPosition {
public:
    static_assert(LENGTH > 0);

    void Reset() { m_nSlot = 0; }
    int32_t Slot() const { return m_nSlot; }

    // The slot after nSlot; a length that is a power of two wraps by a mask.
    static constexpr int32_t After(int32_t nSlot)
    {
        if constexpr ((LENGTH & (LENGTH - 1)) == 0)
            return (nSlot + 1) & (LENGTH - 1);
        else
            return nSlot + 1 == LENGTH ? 0 : nSlot + 1;
    }

    int32_t Advance()
    {
        m_nSlot = After(m_nSlot);
        return m_nSlot;
    }

    int32_t AdvanceOnFrame(int32_t nChannel)
    {
        if (EndsFrame(nChannel))
            m_nSlot = After(m_nSlot);
        return m_nSlot;
    }

    int32_t AdvanceOnFrame(int32_t nChannel, int32_t nLength)
    {
        if (EndsFrame(nChannel))
            m_nSlot = NextSlot(m_nSlot, nLength);
        return m_nSlot;
    }

private:
    int32_t m_nSlot = 0;
};

// The ring positions a second-order filter keeps its last three values at:
// the current one, the previous one and the one before that. A step back goes
// through a table rather than by remainders or comparisons, whose branches the
// compiler would repeat for each ring that shares the position.
struct CThreeSlots {
    static constexpr int32_t SLOTS = 3;
    static constexpr int32_t PREVIOUS[SLOTS] = {2, 0, 1};
    static constexpr int32_t BEFORE_PREVIOUS[SLOTS] = {1, 2, 0};
};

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
// effect that snaps says beside its bound why nothing it snaps can reach its
// output. The state is doubles, filter sections that say whether they are
// below a bound, or arrays of either.
template <typename T, size_t N>
bool AllBelow(const T (&aState)[N], double dBound)
{
    for (const T& state : aState) {
        if constexpr (std::is_array_v<T>) {
            if (!AllBelow(state, dBound))
                return false;
        } else if constexpr (std::is_floating_point_v<T>) {
            if (!(std::fabs(state) < dBound))
                return false;
        } else if (!state.IsBelow(dBound)) {
            return false;
        }
    }
    return true;
}

template <typename T, size_t N>
void SnapToZero(T (&aState)[N], double dBound)
{
    if (AllBelow(aState, dBound))
        SetToZero(aState);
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
        SetToZero(m_aTotals);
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

// The largest magnitude in a channel's running block of samples. Where a
// block ends is the effect's: at each turn of a channel's ring, at a shared
// position's return to slot 0, or after a count of calls over both channels.
class CRunningPeak {
public:
    // The running peak at nStart: silence, unless the effect starts elsewhere.
    void Reset(int32_t nStart = 0) { m_nRunning = nStart; }

    void Take(int32_t nSample)
    {
        if (std::abs(nSample) > m_nRunning)
            m_nRunning = std::abs(nSample);
    }

    int32_t Running() const { return m_nRunning; }

    // Ends the running block; returns its peak.
    int32_t EndBlock()
    {
        const int32_t nPeak = m_nRunning;
        m_nRunning = 0;
        return nPeak;
    }

private:
    int32_t m_nRunning = 0;
};

// A channel's block peaks: of the block running now, of the last block
// completed and of the one before that.
class CBlockPeaks : public CRunningPeak {
public:
    // Every peak at nStart: silence, unless the effect starts elsewhere.
    void Reset(int32_t nStart = 0)
    {
        CRunningPeak::Reset(nStart);
        m_nLast = m_nBefore = nStart;
    }

    void EndBlock()
    {
        m_nBefore = m_nLast;
        m_nLast = CRunningPeak::EndBlock();
    }

    int32_t Last() const { return m_nLast; }
    int32_t Before() const { return m_nBefore; }

private:
    int32_t m_nLast = 0;
    int32_t m_nBefore = 0;
};

// Blocks counted in calls over all channels together, so that the blocks of
// both channel slots end at the same call: every call moves the count on, and
// the call that brings it to the block's length sets it back to 0. TCount
// holds the longest block the effect makes.
template <typename TCount>
class CBlockCount {
public:
    void Reset() { m_nCount = 0; }

    // The calls since the block began.
    TCount Count() const { return m_nCount; }

    // Counts a call of a block of nLength calls; true where it ends the block.
    bool Advance(TCount nLength)
    {
        if (++m_nCount != nLength)
            return false;
        m_nCount = 0;
        return true;
    }

private:
    TCount m_nCount = 0;
};

// An envelope of a channel's block peaks that sets out at the end of a block
// from where it stands toward the peak just ended. The effect shapes the way
// there across the next block and hands the envelope its offset from the
// start. The running peak is a base rather than a member: as a member the
// overdrive's render measured 3 % more instructions.
class CPeakEnvelope : private CRunningPeak {
public:
    void Reset()
    {
        CRunningPeak::Reset();
        m_nEnvelope = m_nStart = m_nRise = 0;
    }

    using CRunningPeak::Take;

    void EndBlock()
    {
        m_nStart = m_nEnvelope;
        m_nRise = Running() - m_nEnvelope;
        CRunningPeak::EndBlock();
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
    int32_t m_nStart = 0; // the envelope when the block began
    int32_t m_nRise = 0;
};

// The recent input of each channel slot in a ring of LENGTH slots, written at
// a position of the channel's own, with the peak envelope of the ring's
// turns: a channel's block ends whenever its position wraps to slot 0, so a
// stream's first block holds LENGTH - 1 samples of the channel and every
// later one LENGTH. The rings, positions and envelopes each stand side by
// side: kept as one record per channel they cost the overdrive's render 4 %
// more instructions, as the compiler then works out every address afresh.
template <int32_t LENGTH>
class CEnvelopedRings {
public:
    static_assert((LENGTH & (LENGTH - 1)) == 0, "slots wrap by a mask");

    void Reset()
    {
        SetToZero(m_aRing);
        SetToZero(m_aSlot);
        for (CPeakEnvelope& envelope : m_aEnvelope)
            envelope.Reset();
    }

    // Stores channel nChannel's next sample; returns the slot it went to.
    int32_t Write(int32_t nChannel, int32_t nSample)
    {
        int32_t* const pRing = m_aRing[nChannel];
        CPeakEnvelope& envelope = m_aEnvelope[nChannel];
        if (++m_aSlot[nChannel] == LENGTH) {
            m_aSlot[nChannel] = 0;
            envelope.EndBlock();
        }
        const int32_t nSlot = m_aSlot[nChannel];
        pRing[nSlot] = nSample;
        envelope.Take(nSample);
        return nSlot;
    }

    // Channel nChannel's ring; slots wrap by masking with LENGTH - 1.
    const int32_t* Ring(int32_t nChannel) const { return m_aRing[nChannel]; }

    CPeakEnvelope& Envelope(int32_t nChannel) { return m_aEnvelope[nChannel]; }

private:
    int32_t m_aRing[CHANNEL_SLOTS][LENGTH] = {};
    int32_t m_aSlot[CHANNEL_SLOTS] = {};
    CPeakEnvelope m_aEnvelope[CHANNEL_SLOTS];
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
// rings (CThreeSlots) whose position the caller moves by the frame rule and
// shares among its sections.
struct CBiquadCoefficients {
    double dFeedforward1; // b1
    double dFeedback1;    // a1
    double dFeedforward2; // b2
    double dFeedback2;    // a2
};

class CBiquad {
public:
    static constexpr int32_t SLOTS = CThreeSlots::SLOTS;

    void Reset()
    {
        SetToZero(m_aIn);
        SetToZero(m_aOut);
    }

    // The section's output for input x at slot i.
    double Step(double x, int32_t i, const CBiquadCoefficients& k)
    {
        const int32_t i1 = CThreeSlots::PREVIOUS[i];
        const int32_t i2 = CThreeSlots::BEFORE_PREVIOUS[i];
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
    double m_aIn[SLOTS] = {};
    double m_aOut[SLOTS] = {};
};
