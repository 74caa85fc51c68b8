#pragma once

// The fifteen effects, one row each, in the order of the effect list. A row
// holds everything a host shows or needs of its effect: the command line,
// the desktop program and the plug-ins all take names, labels, help and
// sliders from here. A new effect is its two files in effects/ and one row.
//
// The position of a row is the effect's entry in the dialog's list, that
// entry's item data and the effect's number on the command line.

#include "engine/Effect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// One of the three vertical sliders: left (p1), middle (p2), right (p3).
struct CSliderInfo {
    std::string_view strLabel;        // under the slider in the dialog; may be empty
    std::string_view strEnglishLabel; // empty only where the effect does not read the slider
    std::string_view strHelp;         // what moving it does, in Japanese
    std::string_view strEnglishHelp;
    bool bRead = false; // the effect reads this slider's parameter
};

// The delay in frames an effect puts on every sound, for mono and for stereo
// streams; 0 where the delay is none or is itself the sound (a chorus). A
// stream of more than two channels is delayed by twice the stereo figure in
// samples, as the channel index alternates 1, 0 whatever the channels.
struct CFixedDelay {
    int32_t nMono = 0;
    int32_t nStereo = 0;
};

struct CEffectInfo {
    const char* pszId;              // the command line's name; plug-in labels and URIs
    std::string_view strName;       // as the effect list shows it
    std::string_view strEnglishName;
    std::array<CSliderInfo, 3> aSliders;
    CFixedDelay delay;
    CEffect* (*pfnCreate)(); // a new object, for the caller to delete

    // Line nLine of the effect's text as the dialog shows it: 0 (or less) is
    // the name, 1 to 3 the labels of the left, middle and right slider, and
    // any other line is empty.
    std::string_view Text(int32_t nLine) const;
};

constexpr size_t EFFECT_COUNT = 15;

const std::array<CEffectInfo, EFFECT_COUNT>& EffectCatalogue();

// The position of the effect whose id is strId, compared without regard to
// the case of ASCII letters.
std::optional<size_t> FindEffectById(std::string_view strId);

constexpr size_t EFFECT_SLOTS = 20;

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
