#include "effects/WaveFolder.h"

#include <cmath>

void CWaveFolder::Update()
{
    OpenSmootherIfExact();
}

void CWaveFolder::Reset()
{
    SetToZero(m_aOutput);
    OpenSmootherIfExact();
}

void CWaveFolder::OpenSmootherIfExact()
{
    // At the top of the tone slider the factor is 16 / 16, and from a y that
    // holds a whole number the smoother lands exactly on its input: x and y
    // are integers within the 16-bit range, so x - y is exact, scaling it by
    // 16 and by 1/16 is exact, and y + (x - y) is x. Taking x as it is spares
    // every sample the wait for the sample before, and y stays whole. A knob
    // turned to the top may find a y with a fraction, from which the step
    // rounds; the smoother then keeps stepping until the next update.
    m_bSmootherOpen = m_dParam2 == 16.0 && m_aOutput[0] == std::trunc(m_aOutput[0])
        && m_aOutput[1] == std::trunc(m_aOutput[1]);
}

void CWaveFolder::ProcessSample()
{
    double& dOutput = m_aOutput[m_nChannel];
    int32_t nValue = static_cast<int32_t>((m_nSample * m_dParam1) * m_dParam1);
    while (nValue > SAMPLE_MAX || nValue < SAMPLE_MIN) {
        if (nValue > SAMPLE_MAX)
            nValue = SAMPLE_MAX - (nValue - SAMPLE_MAX) / 2;
        else
            nValue = SAMPLE_MIN - (nValue - SAMPLE_MIN) / 2;
    }
    // Smoother: open, y is the folded sample itself, which needs no trip
    // through the double and back.
    if (m_bSmootherOpen) {
        dOutput = nValue;
        m_nSample = nValue;
        return;
    }
    dOutput = dOutput + ((nValue - dOutput) * m_dParam2) * 0.0625;
    m_nSample = static_cast<int32_t>(dOutput);
}
