#pragma once

#include "engine/Effect.h"

#include <memory>

// Compressor: a look-ahead level control with a gate. Every sample leaves a
// per-channel delay line 255 frames after it entered; meanwhile a peak
// envelope of the newest samples sets a gain between 1 and 1.5 that lifts
// passages below full scale. A channel that stays below the gate level for
// more than 500 samples is turned down by 500 / count, to a fortieth at most.
// Levels are counted in sixteenths of a sample step.
//   left slider  "コンプ"  gain bias (256 - m_dParam1^2) * 600: at the top every
//                          passage below two thirds of full scale gets the full lift
//   middle slider "レベル"  output level (m_dParam2 + 8) / 24, 0.375 to 1
//   right slider  "ゲート"  gate level 100 * m_dParam3^2, 100 to 25600
class CCompressor : public CEffect {
public:
    uint32_t Prepare() override;
    void ProcessSample() override;
    uint32_t Finish() override;

private:
    double m_dGainBias = 0;       // K, added to both sides of the gain ratio
    double m_aEnvelope[2] = {};   // smoothed peak level, per channel
    double m_aGain[2] = {};       // the gain the envelope gives
    bool m_aSettled[2] = {};      // the last step left the envelope as it was, at a held peak of 0
    int32_t m_aHeldPeak[2] = {};  // larger of the last block's peak and the current one's so far
    std::unique_ptr<int32_t[]> m_pRing; // [channel][slot], 256 slots each
    int32_t m_aBlockPeak[2] = {}; // largest level of the current block
    int32_t m_nWriteIndex = 0;    // slot the current frame is written to, shared by both channels
    int32_t m_nGateLevel = 0;
    int32_t m_aQuietCount[2] = {};
};
