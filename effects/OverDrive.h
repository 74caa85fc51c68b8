#pragma once

#include "effects/blocks/Peaks.h"
#include "effects/blocks/Samples.h"
#include "effects/blocks/Smoothing.h"
#include "engine/Effect.h"

// OverDrive: each channel runs 255 samples late through a pre-emphasis whose
// strength follows a block-wise peak envelope of the input, a soft saturation
// curve that keeps full scale fixed and steepens with the drive, and two
// one-pole smoothing stages.
//   left slider  "ドライブ" knee 50000 / m_dParam1^2 of the curve (smaller is
//                          harder) and the envelope's weight m_dParam1 / 8
//   middle slider "トーン"  smoothing divisor 16 / m_dParam2, 1 to 16
class COverDrive : public CEffect {
public:
    static constexpr int32_t RING_LENGTH = 256; // also the length of an envelope block
    // Each channel's sound leaves as the oldest sample of its ring.
    static constexpr CFixedDelay FIXED_DELAY = {RING_LENGTH - 1, RING_LENGTH - 1};

    void Update() override;
    void Reset() override;
    void ProcessSample() override;

private:
    double m_dKnee = 0.0;
    double m_dToneDivisor = 1.0;
    // Per channel: the last 256 input samples with the envelope of their
    // blocks, and the two smoothing stages.
    CEnvelopedRings<RING_LENGTH> m_input;
    CRestingSmoother<2> m_aSmoother[CHANNEL_SLOTS];
};
