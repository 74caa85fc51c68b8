#pragma once

#include "engine/Effect.h"

#include <memory>

// Chorus: four taps read a ring of recent input, each at a delay swept across
// the whole ring by a sine oscillator of its own speed; the output is their
// average, with no direct path.
//   left slider   "デプス"   ring length N = 4 * m_dParam1^2, 4 to 1024 frames
//   middle slider "スピード" oscillator speeds, from 1, 1, 1, 3 up to 22, 33, 54, 35 per call
class CChorus : public CEffect {
public:
    uint32_t Prepare() override;
    void ProcessSample() override;
    uint32_t Finish() override;

private:
    static constexpr int TAP_COUNT = 4;

    // One block: the two rings of N ints, then the delay table.
    std::unique_ptr<int32_t[]> m_pRing;
    int32_t* m_pDelayTable = nullptr; // sixteen times a tap's lead in frames, per 1024 of phase
    int32_t m_nWriteIndex = 0;        // ring slot of the sample just stored; shared by both channels
    int32_t m_aPhase[TAP_COUNT] = {}; // each oscillator's phase, 0 to 524287
    int32_t m_aPhaseStep[TAP_COUNT] = {};
    int32_t m_nLength = 0; // N
};
