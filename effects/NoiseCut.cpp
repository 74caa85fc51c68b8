#include "effects/NoiseCut.h"

#include <cstdlib>

namespace {

constexpr int32_t MAX_QUIET_COUNT = 20000; // 500 / 20000: a fortieth at most
constexpr int32_t GATE_OPEN_COUNT = 500;
constexpr int32_t LOUD_STEP = 39;
constexpr int32_t LOUD_FLOOR = 40;

} // namespace

uint32_t CNoiseCut::Prepare()
{
    m_nGateLevel = static_cast<int32_t>((m_dParam1 * m_dParam1) * 10);
    m_aQuietCount[0] = 0;
    m_aQuietCount[1] = 0;
    return 0;
}

void CNoiseCut::ProcessSample()
{
    int32_t& nCount = m_aQuietCount[m_nChannel];
    if (std::abs(m_nSample) < m_nGateLevel) {
        if (nCount < MAX_QUIET_COUNT)
            ++nCount;
    } else if (nCount > LOUD_FLOOR) {
        nCount -= LOUD_STEP;
    }
    if (nCount > GATE_OPEN_COUNT)
        m_nSample = static_cast<int32_t>(500.0 / nCount * m_nSample);
}
