#pragma once

#include "engine/Effect.h"

#include <memory>

// OverDrive: each channel runs 255 samples late through a pre-emphasis whose
// strength follows a block-wise peak envelope of the input, a soft saturation
// curve that keeps full scale fixed and steepens with the drive, and two
// one-pole smoothing stages.
//   left slider  "ドライブ" knee 50000 / m_dParam1^2 of the curve (smaller is
//                          harder) and the envelope's weight m_dParam1 / 8
//   middle slider "トーン"  smoothing divisor 16 / m_dParam2, 1 to 16
class COverDrive : public CEffect {
public:
    uint32_t Prepare() override;
    void ProcessSample() override;
    uint32_t Finish() override;

private:
    // Smoothing stages a[2] and b[2], then the knee and the tone divisor.
    std::unique_ptr<double[]> m_pFilterState;
    double* m_pKnee = nullptr;
    double* m_pToneDivisor = nullptr;
    double m_aResting[2][2] = {}; // per channel: stage values that a step with input 0 leaves as they are

    // The two rings and the per-channel pairs below, in one block.
    std::unique_ptr<int32_t[]> m_pIntBlock;
    int32_t* m_pRing = nullptr;          // channel c's 256 slots start at c * 256
    int32_t* m_pWriteIndex = nullptr;    // slot of the last stored sample
    int32_t* m_pEnvelope = nullptr;      // ramps across a block toward the previous block's peak
    int32_t* m_pBlockPeak = nullptr;     // largest |sample| of the current block
    int32_t* m_pEnvelopeStep = nullptr;  // how far the envelope ramps over the current block
    int32_t* m_pEnvelopeStart = nullptr; // envelope at the start of the current block
};
