#pragma once

#include "engine/Effect.h"

#include <memory>

// Wave folding: amplifies by gain^2 and, instead of clipping, mirrors whatever
// leaves the 16-bit range back into it, halving the excess on every fold; a
// one-pole smoother per channel follows.
//   left slider  "ゲイン"  gain m_dParam1^2, 1 to 256
//   middle slider "トーン" smoothing factor m_dParam2 / 16, 1/16 to 1
class CWaveFolder : public CEffect {
public:
    uint32_t Prepare() override;
    void ProcessSample() override;
    uint32_t Finish() override;

private:
    std::unique_ptr<double[]> m_pOutput; // smoother state y, per channel
    bool m_bSmootherOpen = false;        // factor 1: y follows its input exactly
};
