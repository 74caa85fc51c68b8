#pragma once

#include "effects/blocks/Peaks.h"
#include "effects/blocks/Rings.h"
#include "effects/blocks/Samples.h"
#include "engine/Effect.h"

#include <cstdint>

// WOW: an envelope-swept resonant filter. Each channel passes two identical
// two-pole resonators (unity gain for a constant signal) whose first feedback
// coefficient falls as the peak level rises, so the resonance sweeps upward
// with loudness. The level is measured in blocks of 1/20 second and ramps
// between the last two completed blocks.
//   left slider  "SENSE" how far the level moves the filter, k = m_dParam1^2 / 6000000
//   middle slider "BIAS"  resting position: the higher, the higher the resonance
//   right slider  "PEAK"  sharpness of the resonance; also lowers the output level
class CWow : public CEffect {
public:
    uint32_t Prepare() override;
    void Update() override;
    void Reset() override;
    void ProcessSample() override;

private:
    static constexpr int32_t STAGES = 2;
    static constexpr int32_t HISTORY_SLOTS = CThreeSlots::SLOTS;

    // [channel][stage][slot]: the last three outputs of each resonator.
    double m_aHistory[CHANNEL_SLOTS][STAGES][HISTORY_SLOTS] = {};
    double m_dSense = 0;             // k
    double m_dCoef1Base = 0;         // A, the first feedback coefficient at level 0
    double m_dCoef2 = 0;             // B, the second feedback coefficient
    double m_dDivisorBase = 0;       // E, the constant part of the output divisor
    double m_dCoef1Max = 0;          // 0.9999 - B: keeps the input gain at 0.0001 or more
    // Wide enough for any channel count and rate a format block can hold.
    int64_t m_nBlockLength = 1;      // L, counting the samples of all channels
    CBlockCount<int64_t> m_block;             // n, the position within the current block
    CRingPosition<HISTORY_SLOTS> m_slot; // the history slot of the current sample
    CBlockPeaks m_aPeaks[CHANNEL_SLOTS];
};
