#pragma once

#include "effects/blocks/Samples.h"
#include "effects/blocks/Smoothing.h"
#include "engine/Effect.h"

// Distortion: amplifies, hard-clips and smooths each sample. While a peak
// envelope of the amplified signal runs very high, a share of a low-passed
// copy is taken off before the clip; after a while without loud input a gate
// turns the clipped value down further and further.
//   left slider  "ゲイン" gain m_dParam1^2 / 3 + 1, plus 100 per step above 14;
//                         the low-passed copy starts from 16 / m_dParam1
//   middle slider "トーン" smoothing divisor 16 / m_dParam2, 1 to 16
class CDistortion : public CEffect {
public:
    void Update() override;
    void Reset() override;
    void ProcessSample() override;

private:
    double m_dGain = 1.0;
    double m_dToneDivisor = 1.0;
    double m_dLowPassStart = 1.0;
    // Only the output smoother is kept per channel; the envelope (which may
    // go below zero), the low-passed copy of the amplified sample and the gate
    // counter (one up per sample, halved by loud ones) are shared by both
    // channels and see them interleaved.
    double m_dEnvelope = 0.0;
    CRestingSmoother<1> m_lowPass;
    int32_t m_nQuietCount = 0;
    CRestingSmoother<1> m_aSmoother[CHANNEL_SLOTS];
};
