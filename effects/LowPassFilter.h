#pragma once

#include "engine/Effect.h"

#include <memory>

// Low-pass filter: four moving sums over the last 159 samples of each channel,
// in integer arithmetic, divided down after the second and the fourth. The
// result is a strong linear-phase low-pass that lags 316 samples behind the
// input. The window is fixed: the slider is labelled but moves nothing.
//   left slider "カットオフ"  not read
class CLowPassFilter : public CEffect {
public:
    uint32_t Prepare() override;
    void ProcessSample() override;
    uint32_t Finish() override;

private:
    // Feeds nValue to stage nStage of the current channel and returns the
    // stage's new sum.
    int32_t RunStage(int32_t nStage, int32_t nValue, int32_t nWrite, int32_t nOldest);

    int32_t m_nLength = 0;          // slots in each ring: one more than the window
    int32_t m_aWriteIndex[2] = {};  // per channel, the slot the next sample goes to
    int32_t m_aSum[4][2] = {};      // [stage][channel], sum of the stage's last 159 inputs
    std::unique_ptr<int32_t[]> m_pRing; // [stage][channel][slot], each stage's input history
};
