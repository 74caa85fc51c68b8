#pragma once

#include "effects/blocks/Filters.h"
#include "effects/blocks/Peaks.h"
#include "effects/blocks/Rings.h"
#include "effects/blocks/Samples.h"
#include "engine/Effect.h"

#include <cstdint>

// De-esser: tames sharp high sounds. A fixed high-band filter measures each
// channel's sibilance in blocks; while the envelope of those block peaks is
// above the threshold, the input, delayed by one block, goes through a
// low-pass filter that closes further the louder the sibilance is.
//   left slider   "スレッショルド" threshold 200 * m_dParam1, 200 to 3200
//   middle slider "レシオ"         the low-pass factor falls from 1 by 1 for every
//                                  200000 / (m_dParam2 + 2) above it, to 0.125 at least
class CDeEsser : public CEffect {
public:
    // A block is this many calls, over both channels together; the delay line
    // holds one block.
    static constexpr int32_t BLOCK_LENGTH = 5000;
    static constexpr int32_t SECTIONS = 2; // of the side chain's filter
    // The input comes out one block late, less the call that writes it: a
    // mono block is BLOCK_LENGTH samples, a stereo one half as many frames.
    static constexpr CFixedDelay FIXED_DELAY = {BLOCK_LENGTH - 1, BLOCK_LENGTH / 2 - 1};

    uint32_t Prepare() override;
    void Update() override;
    void Reset() override;
    void ProcessSample() override;

private:
    // Per channel: the two sections of the side chain's high-band filter and
    // the state of the output low-pass filter.
    CBiquad m_aSideChain[CHANNEL_SLOTS][SECTIONS];
    double m_aSmooth[CHANNEL_SLOTS] = {};
    double m_dThreshold = 0.0;    // T
    double m_dRatioDivisor = 1.0; // R: how far above T the filter coefficient falls by 1
    // Per channel: the side-chain peaks of this block and of the last two.
    CBlockPeaks m_aPeaks[CHANNEL_SLOTS];
    // One block of input: the two halves hold the two channels of a stereo
    // file, a mono file has all of it at one slot per sample.
    int32_t m_aDelay[BLOCK_LENGTH] = {};
    int32_t m_nDelayLength = BLOCK_LENGTH; // slots per channel
    int32_t m_nSlotShift = 0;   // a call's slot is its place in the block shifted right by this
    CBlockCount<int32_t> m_block;        // calls since the block began; shared by both channels
    CRingPosition<CBiquad::SLOTS> m_filterSlot; // the slot of the current value in every filter ring
};
