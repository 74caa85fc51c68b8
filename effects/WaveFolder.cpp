#include "effects/WaveFolder.h"

uint32_t CWaveFolder::Prepare()
{
    m_pOutput = std::make_unique<double[]>(2);
    // At the top of the tone slider the factor is 16 / 16 and the smoother
    // lands exactly on its input: y starts at 0 and only ever holds folded
    // values, integers within the 16-bit range, so x - y is exact, scaling it
    // by 16 and by 1/16 is exact, and y + (x - y) is x. Taking x as it is
    // spares every sample the wait for the sample before.
    m_bSmootherOpen = m_dParam2 == 16.0;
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
    if (m_bSmootherOpen)
        dOutput = nValue;
    else
        dOutput = dOutput + ((nValue - dOutput) * m_dParam2) * 0.0625;
    m_nSample = static_cast<int32_t>(dOutput);
}

uint32_t CWaveFolder::Finish()
{
    m_pOutput.reset();
    return 0;
}
