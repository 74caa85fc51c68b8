#pragma once

// Loudness followed by the peaks of blocks of samples: the running peak of a
// channel's block, the peaks of the last blocks, an envelope that moves from
// one block's peak toward the next, and rings of recent input that carry
// such an envelope.

#include "effects/blocks/Samples.h"

#include <cstdint>
#include <cstdlib>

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
