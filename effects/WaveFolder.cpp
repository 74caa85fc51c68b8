#include "effects/WaveFolder.h"

CWaveFolder::CWaveFolder()
{
    m_nTextId = 203;
}

uint32_t CWaveFolder::Prepare()
{
    m_pOutput = std::make_unique<double[]>(2);
    return 0;
}

void CWaveFolder::ProcessSample()
{
    double& dOutput = m_pOutput[m_nChannel];
    int32_t nValue = static_cast<int32_t>((m_nSample * m_dParam1) * m_dParam1);
    while (nValue > 32767 || nValue < -32768) {
        if (nValue > 32767)
            nValue = 32767 - (nValue - 32767) / 2;
        else
            nValue = -32768 - (nValue + 32768) / 2;
    }
    dOutput = dOutput + ((nValue - dOutput) * m_dParam2) * 0.0625;
    m_nSample = static_cast<int32_t>(dOutput);
}

uint32_t CWaveFolder::Finish()
{
    m_pOutput.reset();
    return 0;
}
