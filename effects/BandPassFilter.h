#pragma once

#include "engine/Effect.h"

#include <memory>

// Band-pass filter: an integer gain, then four stages of moving sums over the
// last M samples of each channel: two sums that cut the highs, each followed by
// a stage that subtracts a scaled sum and so cuts the lows. The larger M, the
// lower the band; with M = 1 the signal is only attenuated.
//   left slider   "Gain"  gain G / 256 = (80 m_dParam1 + 256) / 256, 1.3125 to 6
//   middle slider "Freq"  window M: 1 at the top, 13 at 9.55, 28 at 9.4, 62 at the bottom
class CBandPassFilter : public CEffect {
public:
    uint32_t Prepare() override;
    void ProcessSample() override;
    uint32_t Finish() override;

private:
    // Feeds nValue to stage nStage of the current channel and returns the sum
    // of the stage's last M inputs.
    int32_t RunStage(int32_t nStage, int32_t nValue, int32_t nWrite, int32_t nOldest);

    std::unique_ptr<int32_t[]> m_pRingBlock; // the eight rings, one after another
    int32_t* m_aRing[8] = {};  // ring of stage k, channel c at 2k + c: each stage's input history
    int32_t m_nWriteIndex = 0; // slot the current sample goes to, shared by both channels
    int32_t m_nWindow = 0;     // M
    int32_t m_nGain = 0;       // G, in 1/256
};
