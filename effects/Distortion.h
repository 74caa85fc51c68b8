#pragma once

#include "engine/Effect.h"

#include <memory>

// Distortion: amplifies, hard-clips and smooths each sample. While a peak
// envelope of the amplified signal runs very high, a share of a low-passed
// copy is taken off before the clip; after a while without loud input a gate
// turns the clipped value down further and further.
//   left slider  "ゲイン" gain m_dParam1^2 / 3 + 1, plus 100 per step above 14
//   middle slider "トーン" smoothing divisor 16 / m_dParam2, 1 to 16
class CDistortion : public CEffect {
public:
    uint32_t Prepare() override;
    void ProcessSample() override;
    uint32_t Finish() override;

private:
    // Only the output smoother is kept per channel; the rest is shared by
    // both channels and sees them interleaved.
    std::unique_ptr<double[]> m_pOutput;     // smoother state y, per channel
    std::unique_ptr<double> m_pEnvelope;     // drive envelope, may go below zero
    std::unique_ptr<double> m_pLowPass;      // low-passed copy of the amplified sample
    std::unique_ptr<double> m_pToneDivisor;  // T
    std::unique_ptr<double> m_pGain;         // g
    std::unique_ptr<int32_t> m_pQuietCount;  // gate counter: one up per sample, halved by loud ones
    // Values that a step with input 0 leaves as they are: of the low-pass, and
    // of the smoother per channel.
    double m_dLowPassResting = 0.0;
    double m_aResting[2] = {};
};
