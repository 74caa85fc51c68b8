#pragma once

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
    // Puts a silent channel's resonators to zero once nothing they hold can
    // reach the output any more.
    void SilenceResonators(int32_t nChannel);

    static constexpr int32_t HISTORY_SLOTS = 3;

    double m_aHistory[2][2][HISTORY_SLOTS] = {}; // [channel][stage][slot]: the last three outputs
    double m_dSense = 0;             // k
    double m_dCoef1Base = 0;         // A, the first feedback coefficient at level 0
    double m_dCoef2 = 0;             // B, the second feedback coefficient
    double m_dDivisorBase = 0;       // E, the constant part of the output divisor
    double m_dCoef1Max = 0;          // 0.9999 - B: keeps the input gain at 0.0001 or more
    int32_t m_aLastPeak[2] = {};     // peak |sample| of the last completed block
    int32_t m_aPrevPeak[2] = {};     // ... and of the block before that
    // Wide enough for any channel count and rate a format block can hold.
    int64_t m_nBlockLength = 1;      // L, counting the samples of all channels
    int64_t m_nBlockCount = 0;       // n, position within the current block
    int32_t m_nSlot = 0;             // history slot of the current sample, shared by both channels
    int32_t m_aBlockPeak[2] = {};    // peak |sample| of the current block so far
};
