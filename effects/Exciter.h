#pragma once

#include "engine/Effect.h"

#include <memory>

// Exciter: a comb filter with negative feedback, all in integer arithmetic.
// Each new result is the input scaled by 64 plus a share of the difference
// between the input and the result N - 1 frames earlier; the output is that
// result divided by a gain-dependent divisor.
//   left slider   "エキサイト"  feedback factor G = 3 * m_dParam1 + 6, 9 to 54 (share G / 64,
//                              output divisor G + 55)
//   middle slider "カラー"      ring length N = 4 * (17 - m_dParam2), 4 to 64
class CExciter : public CEffect {
public:
    uint32_t Prepare() override;
    void ProcessSample() override;
    uint32_t Finish() override;

private:
    // One block per render: ring length N, write position, feedback factor G,
    // then both channels' rings of N results each. The other pointers lead
    // into it.
    std::unique_ptr<int32_t[]> m_pState;
    int32_t* m_pFeedback = nullptr;
    int32_t* m_pWriteIndex = nullptr; // shared by both rings: the comb delay counts frames
    int32_t* m_pRing = nullptr;
};
