#pragma once

#include "effects/blocks/Gate.h"
#include "effects/blocks/Peaks.h"
#include "effects/blocks/Rings.h"
#include "effects/blocks/Samples.h"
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
    static constexpr int32_t RING_LENGTH = 256; // also the length of a peak block
    // Each channel's sound leaves as the oldest sample of its delay line.
    static constexpr CFixedDelay FIXED_DELAY = {RING_LENGTH - 1, RING_LENGTH - 1};

    void Update() override;
    void Reset() override;
    void ProcessSample() override;

private:
    double m_dGainBias = 0;       // K, added to both sides of the gain ratio
    double m_dLevelIn24ths = 24;  // the output level times 24
    int32_t m_nGateLevel = 0;
    // Per channel: the smoothed peak level, the gain it gives, whether the
    // last step left the envelope as it was at a held peak of 0, the delay
    // line, the peaks of its blocks and the gate.
    double m_aEnvelope[CHANNEL_SLOTS] = {};
    double m_aGain[CHANNEL_SLOTS] = {};
    bool m_aSettled[CHANNEL_SLOTS] = {};
    int32_t m_aRing[CHANNEL_SLOTS][RING_LENGTH] = {};
    CBlockPeaks m_aPeaks[CHANNEL_SLOTS];
    CRingPosition<RING_LENGTH> m_position; // the slot the current frame is written to
    CSoftGate m_aGate[CHANNEL_SLOTS];
};
