/*
 * Compares each sample's magnitude with a level squared from the slider, and scales the sample
 * only while its channel's gate is closing.
 */
#include "effects/NoiseCut.h"

#include <cstdlib>

void CNoiseCut::Update()
{
    m_nGateLevel = static_cast<int32_t>((m_dParam1 * m_dParam1) * 10);
}

void CNoiseCut::Reset()
{
    for (CSoftGate& gate : m_aGate)
        gate.Reset();
}

void CNoiseCut::ProcessSample()
{
    CSoftGate& gate = m_aGate[m_nChannel];
    gate.Step(std::abs(m_nSample) < m_nGateLevel);
    if (gate.IsClosing())
        m_nSample = static_cast<int32_t>(gate.Gain() * m_nSample);
}
