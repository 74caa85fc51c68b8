#pragma once

#include "effects/blocks/Gate.h"
#include "effects/blocks/Samples.h"
#include "engine/Effect.h"

// Noise cut: a soft gate per channel. A counter climbs while the input stays
// below the gate level and falls fast on loud samples; past 500 quiet samples
// the channel is turned down by 500 / count, to a fortieth at most.
//   left slider "ゲートレベル"  gate level 10 * m_dParam1^2, 10 to 2560
class CNoiseCut : public CEffect {
public:
    void Update() override;
    void Reset() override;
    void ProcessSample() override;

private:
    int32_t m_nGateLevel = 0;
    CSoftGate m_aGate[CHANNEL_SLOTS];
};
