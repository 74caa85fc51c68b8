#pragma once

#include "effects/blocks/Samples.h"
#include "engine/Effect.h"

// Wave folding: amplifies by gain^2 and, instead of clipping, mirrors whatever
// leaves the 16-bit range back into it, halving the excess on every fold; a
// one-pole smoother per channel follows.
//   left slider  "ゲイン"  gain m_dParam1^2, 1 to 256
//   middle slider "トーン" smoothing factor m_dParam2 / 16, 1/16 to 1
class CWaveFolder : public CEffect {
public:
    void Update() override;
    void Reset() override;
    void ProcessSample() override;

private:
    // Opens the smoother where that gives what its step gives.
    void OpenSmootherIfExact();

    double m_aOutput[CHANNEL_SLOTS] = {}; // smoother state y, per channel
    bool m_bSmootherOpen = false; // y follows its input exactly
};
