#pragma once

#include "effects/blocks/Rings.h"
#include "effects/blocks/Samples.h"
#include "engine/Effect.h"

#include <cstdint>

// Chorus: four taps read a ring of recent input, each at a delay swept across
// the whole ring by a sine oscillator of its own speed; the output is their
// average, with no direct path.
//   left slider   "デプス"   ring length N = 4 * m_dParam1^2, 4 to 1024 frames
//   middle slider "スピード" oscillator speeds, from 1, 1, 1, 3 up to 22, 33, 54, 35 per call
class CChorus : public CEffect {
public:
    void Update() override;
    void Reset() override;
    void ProcessSample() override;

private:
    static constexpr int TAP_COUNT = 4;
    static constexpr int32_t MAX_LENGTH = 1024; // N at the top of the depth slider
    // One sine period of 512 entries, plus the neighbours interpolation reads.
    static constexpr int32_t TABLE_LENGTH = 514;

    int32_t m_nLength = MAX_LENGTH; // N
    int32_t m_aPhaseStep[TAP_COUNT] = {};
    // Sixteen times a tap's lead in frames, per 1024 of phase.
    int32_t m_aDelayTable[TABLE_LENGTH] = {};
    // Per channel: the recent input, in a ring as long as the deepest setting,
    // of which the first N slots are in use.
    int32_t m_aRing[CHANNEL_SLOTS][MAX_LENGTH] = {};
    CRingPosition<MAX_LENGTH> m_position; // the ring slot of the frame just stored
    int32_t m_aPhase[TAP_COUNT] = {}; // each oscillator's phase, 0 to 524287
};
