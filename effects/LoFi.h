#pragma once

#include "effects/blocks/Samples.h"
#include "engine/Effect.h"

// Lo-fi: a cheap converter. Each channel takes a new value only now and then
// and holds it in between (a lower sampling rate), and every value it takes
// is rounded to a multiple of a coarse step (a lower resolution).
//   left slider   "解像度"           step Q = 16000 / (256 / m_dParam1^2) + 1, 63 to 16001
//   middle slider "ｻﾝﾌﾟﾘﾝｸﾞ周波数"  a new value every 1024 / (16 m_dParam2) samples, 64 to 4
class CLoFi : public CEffect {
public:
    void Update() override;
    void Reset() override;
    void ProcessSample() override;

private:
    int32_t m_nStep = 1;            // Q
    int32_t m_nHoldStep = 0;        // R, added to the hold counter on every sample of the channel
    int32_t m_aHoldCounter[CHANNEL_SLOTS] = {}; // per channel; a new value is taken each time it passes 1024
    int32_t m_aHeld[CHANNEL_SLOTS] = {};        // per channel, the value being held
};
