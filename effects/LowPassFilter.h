#pragma once

#include "effects/blocks/Rings.h"
#include "effects/blocks/Samples.h"
#include "engine/Effect.h"

// Low-pass filter: four moving sums over the last 159 samples of each channel,
// in integer arithmetic, divided down after the second and the fourth. The
// result is a strong linear-phase low-pass that lags 316 samples behind the
// input. The window is fixed: the slider is labelled but moves nothing.
//   left slider "カットオフ"  not read
class CLowPassFilter : public CEffect {
public:
    static constexpr int32_t WINDOW = 159;
    static constexpr int32_t RING_LENGTH = WINDOW + 1;
    static constexpr int32_t STAGES = 4;
    // Two stages of sums are divided by the square of the window at once, so
    // the truncation happens only twice.
    static constexpr int32_t DIVISOR = WINDOW * WINDOW;
    // Each moving sum lags half its window behind the input.
    static constexpr CFixedDelay FIXED_DELAY = {STAGES * (WINDOW - 1) / 2, STAGES * (WINDOW - 1) / 2};

    void Reset() override;
    void ProcessSample() override;

private:
    // Per channel: the slot the next sample goes to, and each stage's input
    // history with the sum of its last 159 values.
    CRingPosition<RING_LENGTH> m_aPosition[CHANNEL_SLOTS];
    CMovingSum<RING_LENGTH> m_aStage[CHANNEL_SLOTS][STAGES];
};
