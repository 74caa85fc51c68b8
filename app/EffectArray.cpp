/*
 * Owns the effect objects by slot; Build fills the leading slots and leaves the rest null.
 */
#include "app/EffectArray.h"

void CEffectArray::Build(const std::array<CEffectInfo, EFFECT_COUNT>& catalogue)
{
    // Building again first deletes the old effects, so earlier Lookup pointers become invalid.
    Release();
    m_apEffects.resize(EFFECT_SLOTS);
    for (size_t nSlot = 0; nSlot < EFFECT_COUNT; ++nSlot)
        m_apEffects[nSlot] = catalogue[nSlot].pfnCreate();
}

CEffect* CEffectArray::Lookup(int64_t nItemData) const
{
    // Negative values turn huge when cast to unsigned and fail the range test; after Release the
    // size is 0, so nothing is found.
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
