#include "plugins/PluginInstance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

int32_t LevelFromControl(float fValue)
{
    if (!(fValue > 0.0f))
        return 0;
    if (fValue >= static_cast<float>(LEVEL_MAX))
        return LEVEL_MAX;
    return static_cast<int32_t>(std::lround(fValue));
}

CPluginInstance::CPluginInstance(const CPortLayout& layout, std::unique_ptr<CEffect> pEffect)
    : m_layout(layout), m_effect(std::move(pEffect))
{
}

std::unique_ptr<CPluginInstance> CPluginInstance::Create(size_t nPlugin, double dSampleRate)
{
    if (nPlugin >= PLUGIN_COUNT || !(dSampleRate >= 1.0)
        || dSampleRate > static_cast<double>(std::numeric_limits<int32_t>::max()))
        return nullptr;
    const CPluginInfo info = PluginInfo(nPlugin);
    try {
        std::unique_ptr<CPluginInstance> pInstance(new CPluginInstance(info.layout, info.pEffect->pfnCreate()));
        // The stream an instance runs is fixed when it is made: the host's
        // rate, 16-bit samples, one or two channels, no known length.
        if (pInstance->m_effect.Start(
                {static_cast<int32_t>(std::lround(dSampleRate)), 16, static_cast<int32_t>(info.nChannels), 0},
                START_LEVELS)
            != 0)
            return nullptr;
        pInstance->Activate();
        return pInstance;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CPluginInstance::~CPluginInstance() = default;

void CPluginInstance::ConnectPort(uint32_t nPort, float* pData)
{
    if (nPort < m_layout.FirstOutput())
        m_apIn[nPort] = pData;
    else if (nPort < m_layout.FirstControl())
        m_apOut[nPort - m_layout.FirstOutput()] = pData;
    else if (nPort < m_layout.LatencyPort())
        m_apControl[nPort - m_layout.FirstControl()] = pData;
    else if (nPort == m_layout.LatencyPort() && m_layout.nLatency > 0)
        m_pLatency = pData;
}

void CPluginInstance::ReadControls()
{
    for (uint32_t nControl = 0; nControl < m_layout.nControls; ++nControl) {
        if (m_apControl[nControl])
            m_effect.MoveLevel(m_layout.aSlider[nControl], LevelFromControl(*m_apControl[nControl]));
    }
}

void CPluginInstance::Activate()
{
    ReadControls();
    m_effect.Restart();
}

void CPluginInstance::Run(uint32_t nFrames)
{
    if (m_pLatency)
        *m_pLatency = static_cast<float>(m_layout.nLatency);
    ReadControls();
    if (m_layout.nChannels == 1)
        RunFrames<1>(nFrames);
    else
        RunFrames<2>(nFrames);
}

namespace {

void SamplesFromFloats(const float* __restrict pIn, int32_t* __restrict pOut, uint32_t nCount)
{
    for (uint32_t i = 0; i < nCount; ++i)
        pOut[i] = SampleFromFloat(pIn[i]);
}

} // namespace

template <uint32_t CHANNELS>
void CPluginInstance::RunFrames(uint32_t nFrames)
{
    // Every input sample of a pass is read before any output is written, so
    // a host may hand the same buffer as input and output. A stereo pass is
    // interleaved left first, as a stereo file is, and holds whole frames, so
    // the channel index the effect carries from one pass to the next stays
    // with the channel. Each channel is converted on its own and interleaved
    // after: the conversion runs on vectors only over consecutive samples.
    constexpr uint32_t PASS_FRAMES = PASS_SAMPLES / CHANNELS;
    int32_t* __restrict const pSamples = m_aSamples.data();
    for (uint32_t nDone = 0; nDone < nFrames;) {
        const uint32_t nRun = std::min(nFrames - nDone, PASS_FRAMES);
        if constexpr (CHANNELS == 1) {
            SamplesFromFloats(m_apIn[0] + nDone, pSamples, nRun);
        } else {
            int32_t* __restrict const pLeft = m_aPlanar[0].data();
            int32_t* __restrict const pRight = m_aPlanar[1].data();
            SamplesFromFloats(m_apIn[0] + nDone, pLeft, nRun);
            SamplesFromFloats(m_apIn[1] + nDone, pRight, nRun);
            for (uint32_t i = 0; i < nRun; ++i) {
                pSamples[2 * i] = pLeft[i];
                pSamples[2 * i + 1] = pRight[i];
            }
        }
        m_effect.ProcessBlock({pSamples, pSamples, size_t{nRun} * CHANNELS, ESampleFormat::Int32});
        for (uint32_t c = 0; c < CHANNELS; ++c) {
            float* const pOut = m_apOut[c] + nDone;
            for (uint32_t i = 0; i < nRun; ++i)
                pOut[i] = FloatFromSample(pSamples[i * CHANNELS + c]);
        }
        nDone += nRun;
    }
}
