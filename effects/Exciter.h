#pragma once

#include "effects/blocks/Rings.h"
#include "effects/blocks/Samples.h"
#include "engine/Effect.h"

#include <cstdint>

// Exciter: a comb filter with negative feedback, all in integer arithmetic.
// Each new result is the input scaled by 64 plus a share of the difference
// between the input and the result N - 1 frames earlier; the output is that
// result divided by a gain-dependent divisor.
//   left slider   "エキサイト"  feedback factor G = 3 * m_dParam1 + 6, 9 to 54 (share G / 64,
//                              output divisor G + 55)
//   middle slider "カラー"      ring length N = 4 * (17 - m_dParam2), 4 to 64
class CExciter : public CEffect {
public:
    void Update() override;
    void Reset() override;
    void ProcessSample() override;

private:
    static constexpr int32_t MAX_LENGTH = 64; // N at the bottom of the colour slider

    int32_t m_nLength = MAX_LENGTH; // N
    int32_t m_nFeedback = 0;        // G
    // Per channel: the last N results, a ring as long as the longest setting.
    // The write position is shared by both rings: the comb delay counts frames.
    int32_t m_aRing[CHANNEL_SLOTS][MAX_LENGTH] = {};
    CRingPosition<MAX_LENGTH> m_position;
};
