#include "engine/Catalogue.h"

#include "effects/Compressor.h"
#include "effects/Distortion.h"
#include "effects/NoiseCut.h"
#include "effects/OverDrive.h"
#include "effects/WaveFolder.h"
#include "effects/Wow.h"

namespace {

template <class TEffect>
CEffect* Create()
{
    return new TEffect;
}

const std::array<CEffectInfo, EFFECT_COUNT> g_aCatalogue = {{
    {"overdrive", 200, Create<COverDrive>},
    {"distortion", 201, Create<CDistortion>},
    {"lofi", 204, nullptr},
    {"fm", 202, nullptr},
    {"wavefold", 203, Create<CWaveFolder>},
    {"fuzz", 205, nullptr},
    {"lowpass", 206, nullptr},
    {"wow", 207, Create<CWow>},
    {"compressor", 208, Create<CCompressor>},
    {"monster", 210, nullptr},
    {"exciter", 212, nullptr},
    {"noisecut", 214, Create<CNoiseCut>},
    {"deesser", 215, nullptr},
    {"chorus", 217, nullptr},
    {"bandpass", 218, nullptr},
}};

} // namespace

const std::array<CEffectInfo, EFFECT_COUNT>& EffectCatalogue()
{
    return g_aCatalogue;
}

void CEffectArray::Build()
{
    Release();
    m_apEffects.resize(EFFECT_SLOTS);
    for (size_t nSlot = 0; nSlot < EFFECT_COUNT; ++nSlot) {
        if (g_aCatalogue[nSlot].pfnCreate != nullptr)
            m_apEffects[nSlot].reset(g_aCatalogue[nSlot].pfnCreate());
    }
}

CEffect* CEffectArray::Lookup(int64_t nItemData) const
{
    if (nItemData == -1 || static_cast<uint64_t>(nItemData) > EFFECT_SLOTS - 1
        || static_cast<uint64_t>(nItemData) >= m_apEffects.size())
        return nullptr;
    return m_apEffects[static_cast<size_t>(nItemData)].get();
}

void CEffectArray::Release()
{
    for (std::unique_ptr<CEffect>& pEffect : m_apEffects)
        pEffect.reset();
    m_apEffects.clear();
}
