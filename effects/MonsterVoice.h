#pragma once

#include "engine/Effect.h"

#include <memory>

// Monster voice: a pitch shifter whose pitch follows the loudness of the input.
// Each channel writes into a 2048-sample history read by two heads half the
// history apart; a half-cosine window fades out whichever head is near the
// write position. The read speed is a base speed plus a block-peak envelope.
//   left slider   "モジュレーション" envelope weight B = 2 * m_dParam1^2, 2 to 512
//   middle slider "ベースピッチ"     base speed A = 64 * m_dParam2^2 + 1024, in 1/8192 sample per call
//   right slider  (no label)         output gain 1 + m_dParam3 / 8; the level is about a quarter of that
class CMonsterVoice : public CEffect {
public:
    uint32_t Prepare() override;
    void ProcessSample() override;
    uint32_t Finish() override;

private:
    // One block holds all the integer state; the pointers below point into it.
    std::unique_ptr<int32_t[]> m_pBlock;
    int32_t* m_apHistory[2] = {};     // per channel: the last 2048 input samples
    int32_t* m_pWindow = nullptr;     // 2048 half-cosine weights, 0 to 65533
    int32_t* m_pBasePitch = nullptr;  // A: read speed without signal, in 1/8192 sample per call
    int32_t* m_pModDepth = nullptr;   // B: weight of the envelope in the read speed
    int32_t* m_pWriteIndex = nullptr; // per channel: position of the last stored sample
    int32_t* m_pReadIndex = nullptr;  // per channel: whole part of the read position
    int32_t* m_pReadFraction = nullptr; // per channel: fraction of the read position, 1/8192 sample
    int32_t* m_pEnvelope = nullptr;     // per channel: the current envelope value
    int32_t* m_pBlockPeak = nullptr;    // per channel: largest magnitude in the current block
    int32_t* m_pEnvelopeStep = nullptr; // per channel: how far the envelope moves over this block
    int32_t* m_pEnvelopeStart = nullptr; // per channel: the envelope at the start of this block
    double m_dGainDivisor = 0.0;         // 2^30 / gain: the mix is divided by it
};
