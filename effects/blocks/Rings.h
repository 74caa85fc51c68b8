#pragma once

// Positions in rings of recent values and counters of blocks: how a ring's
// slot moves on and wraps, the three slots of a second-order filter's
// history, the sum of a window through a ring, and blocks counted in calls.

#include "effects/blocks/Samples.h"

#include <cstddef>
#include <cstdint>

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
