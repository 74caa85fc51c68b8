#pragma once

#include "effects/blocks/Peaks.h"
#include "effects/blocks/Samples.h"
#include "engine/Effect.h"

// Monster voice: a pitch shifter whose pitch follows the loudness of the input.
// Each channel writes into a 2048-sample history read by two heads half the
// history apart; a half-cosine window fades out whichever head is near the
// write position. The read speed is a base speed plus a block-peak envelope.
//   left slider   "モジュレーション" envelope weight B = 2 * m_dParam1^2, 2 to 512
//   middle slider "ベースピッチ"     base speed A = 64 * m_dParam2^2 + 1024, in 1/8192 sample per call
//   right slider  (no label)         output gain 1 + m_dParam3 / 8; the level is about a quarter of that
class CMonsterVoice : public CEffect {
public:
    CMonsterVoice();

    void Update() override;
    void Reset() override;
    void ProcessSample() override;

private:
    static constexpr int32_t HISTORY_LENGTH = 2048; // also the length of an envelope block
    static constexpr int32_t HISTORY_MASK = HISTORY_LENGTH - 1;
    static constexpr int32_t HALF_HISTORY = HISTORY_LENGTH / 2;

    // The half-cosine window: 2048 weights, 0 to 65533, fixed for good.
    int32_t m_aWindow[HISTORY_LENGTH];
    int32_t m_nBasePitch = 0;    // A: read speed without signal, in 1/8192 sample per call
    int32_t m_nModDepth = 0;     // B: weight of the envelope in the read speed
    double m_dGainDivisor = 1.0; // 2^30 / gain: the mix is divided by it
    // Per channel: the last 2048 input samples with the envelope of their
    // blocks, and the read position in whole samples and in 1/8192 sample.
    CEnvelopedRings<HISTORY_LENGTH> m_history;
    int32_t m_aReadIndex[CHANNEL_SLOTS] = {};
    int32_t m_aReadFraction[CHANNEL_SLOTS] = {};
};
