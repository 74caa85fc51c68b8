#pragma once

#include "engine/Effect.h"

// Band-pass filter: an integer gain, then four stages of moving sums over the
// last M samples of each channel: two sums that cut the highs, each followed by
// a stage that subtracts a scaled sum and so cuts the lows. The larger M, the
// lower the band; with M = 1 the signal is only attenuated.
//   left slider   "Gain"  gain G / 256 = (80 m_dParam1 + 256) / 256, 1.3125 to 6
//   middle slider "Freq"  window M: 1 at the top, 13 at 9.55, 28 at 9.4, 62 at the bottom
class CBandPassFilter : public CEffect {
public:
    void Update() override;
    void Reset() override;
    void ProcessSample() override;

private:
    static constexpr int32_t STAGES = 4;
    // Above the largest window; a power of two, so the wrap is a mask.
    static constexpr int32_t RING_LENGTH = 128;

    // Feeds nValue to stage nStage of channel c and returns the sum of the
    // stage's last M inputs.
    int32_t RunStage(int32_t c, int32_t nStage, int32_t nValue, int32_t nWrite, int32_t nOldest);

    int32_t m_nWindow = 1; // M
    int32_t m_nGain = 0;   // G, in 1/256
    int32_t m_nWriteIndex = 0; // slot the current sample goes to, shared by both channels
    // Per channel and stage: the total of every input so far, and the totals
    // after each of the last 128 inputs. A window's sum is the difference of
    // two totals, so a new M applies from the next sample on, exactly.
    uint32_t m_aTotal[2][STAGES] = {};
    uint32_t m_aRing[2][STAGES][RING_LENGTH] = {};
};
