/*
 * Ties each effect's id and text number to a function that creates it, and fills the slot array
 * from that table. Build empties the array before refilling it, and Lookup turns item data back
 * into a pointer that the array still owns.
 */
#include "engine/Catalogue.h"

#include "engine/SampleLoop.h"

#include "effects/BandPassFilter.h"
#include "effects/Chorus.h"
#include "effects/Compressor.h"
#include "effects/DeEsser.h"
#include "effects/Distortion.h"
#include "effects/Exciter.h"
#include "effects/FmModulation.h"
#include "effects/Fuzz.h"
#include "effects/LoFi.h"
#include "effects/LowPassFilter.h"
#include "effects/MonsterVoice.h"
#include "effects/NoiseCut.h"
#include "effects/OverDrive.h"
#include "effects/WaveFolder.h"
#include "effects/Wow.h"

namespace {

template <class TEffect>
CEffect* Create()
{
    return new CInlineLoop<TEffect>;
}

// Row order sets the slot, not the number: lofi (204) is third and gets slot 2, ahead of fm (202).
const std::array<CEffectInfo, EFFECT_COUNT> g_aCatalogue = {{
    {"overdrive", 200, Create<COverDrive>},
    {"distortion", 201, Create<CDistortion>},
    {"lofi", 204, Create<CLoFi>},
    {"fm", 202, Create<CFmModulation>},
    {"wavefold", 203, Create<CWaveFolder>},
    {"fuzz", 205, Create<CFuzz>},
    {"lowpass", 206, Create<CLowPassFilter>},
    {"wow", 207, Create<CWow>},
    {"compressor", 208, Create<CCompressor>},
    {"monster", 210, Create<CMonsterVoice>},
    {"exciter", 212, Create<CExciter>},
    {"noisecut", 214, Create<CNoiseCut>},
    {"deesser", 215, Create<CDeEsser>},
    {"chorus", 217, Create<CChorus>},
    {"bandpass", 218, Create<CBandPassFilter>},
}};

} // namespace

const std::array<CEffectInfo, EFFECT_COUNT>& EffectCatalogue()
{
    return g_aCatalogue;
}

void CEffectArray::Build(const std::array<CEffectInfo, EFFECT_COUNT>& catalogue)
{
    Release();
    m_apEffects.resize(EFFECT_SLOTS);
    for (size_t nSlot = 0; nSlot < EFFECT_COUNT; ++nSlot) {
        m_apEffects[nSlot].reset(catalogue[nSlot].pfnCreate());
    }
}

CEffect* CEffectArray::Lookup(int64_t nItemData) const
{
    // The cast makes a negative value huge, so it fails the range test; the size test catches an
    // array that is empty before Build or after Release. Slots 15 to 19 pass and give null.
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
