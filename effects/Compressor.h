#pragma once

#include "effects/Blocks.h"
#include "engine/Effect.h"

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
    void Update() override;
    void Reset() override;
    void ProcessSample() override;

private:
    static constexpr int32_t RING_LENGTH = 256; // also the length of a peak block

    double m_dGainBias = 0;       // K, added to both sides of the gain ratio
    double m_dLevelIn24ths = 24;  // the output level times 24
    int32_t m_nGateLevel = 0;
    // Per channel: the smoothed peak level, the gain it gives, whether the
    // last step left the envelope as it was at a held peak of 0, the larger of
    // the last block's peak and the current one's so far, the delay line, the
    // largest level of the current block and the gate.
    double m_aEnvelope[2] = {};
    double m_aGain[2] = {};
    bool m_aSettled[2] = {};
    int32_t m_aHeldPeak[2] = {};
    int32_t m_aRing[2][RING_LENGTH] = {};
    int32_t m_aBlockPeak[2] = {};
    int32_t m_nWriteIndex = 0; // slot the current frame is written to, shared by both channels
    CSoftGate m_aGate[2];
};
