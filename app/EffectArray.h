#pragma once

// The dialog's effect array: 20 slots, the first fifteen holding one object of
// each effect of the catalogue for the life of the dialog, in list order, so
// that a list entry's item data is the slot of its effect.

#include "catalogue/Catalogue.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

constexpr size_t EFFECT_SLOTS = 20;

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
