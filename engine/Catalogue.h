#pragma once

// The fixed set of fifteen effects, in the order of the effect list. The
// position of an effect is its slot in the effect array, its list entry and
// that entry's item data; its id is the name the command line knows it by.

#include "engine/Effect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct CEffectInfo {
    const char* pszId;
    int32_t nTextId;
    CEffect* (*pfnCreate)();
};

constexpr size_t EFFECT_COUNT = 15;
constexpr size_t EFFECT_SLOTS = 20;

const std::array<CEffectInfo, EFFECT_COUNT>& EffectCatalogue();

// The dialog's effect array: 20 slots, the first fifteen holding one object of
// each effect for the life of the dialog.
class CEffectArray {
public:
    CEffectArray() = default;
    ~CEffectArray() { Release(); }
    CEffectArray(const CEffectArray&) = delete;
    CEffectArray& operator=(const CEffectArray&) = delete;

    // Creates the effects of a catalogue in list order, each in the slot of
    // its position.
    void Build(const std::array<CEffectInfo, EFFECT_COUNT>& catalogue = EffectCatalogue());

    // The effect for a list entry's item data, or nullptr when the item data
    // does not name a filled slot (-1, as for no selection, never does).
    CEffect* Lookup(int64_t nItemData) const;

    // Deletes every effect once and leaves no slots; a second call does nothing.
    void Release();

    size_t GetSize() const { return m_apEffects.size(); }
    CEffect* GetAt(size_t nSlot) const { return m_apEffects[nSlot].get(); }

private:
    std::vector<std::unique_ptr<CEffect>> m_apEffects;
};
