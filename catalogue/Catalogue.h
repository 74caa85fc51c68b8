#pragma once

// The fifteen effects, one row each, in the order of the effect list. A row
// holds everything a host shows or needs of its effect: the command line,
// the desktop program and the plug-ins all take names, labels, help and
// sliders from here. A new effect is its two files in effects/ and one row.
//
// The position of a row is the effect's entry in the dialog's list, that
// entry's item data and the effect's number on the command line. The levels
// of the sliders and the parameters they set are here too, for every host.

#include "engine/Effect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

// One of the three vertical sliders: left (p1), middle (p2), right (p3).
struct CSliderInfo {
    std::string_view strLabel;        // under the slider in the dialog; may be empty
    std::string_view strEnglishLabel; // empty only where the effect does not read the slider
    std::string_view strHelp;         // what moving it does, in Japanese
    std::string_view strEnglishHelp;
    bool bRead = false; // the effect reads this slider's parameter
};

// The sliders' levels: whole steps from 0 at the bottom to LEVEL_MAX at the
// top, as the command line, the plug-ins' controls and the page take them.
// The dialog's sliders count the same steps from the top, as positions.
constexpr int32_t LEVEL_MAX = 100;
constexpr size_t SLIDER_COUNT = 3;

// Where every host starts the sliders: the left one at the bottom, the middle
// and right ones at the top.
constexpr std::array<int32_t, SLIDER_COUNT> START_LEVELS = {0, LEVEL_MAX, LEVEL_MAX};

// Sets slider nSlider (0 left, 1 middle, 2 right) of effect to nLevel; the
// effect applies it at its next Update.
void SetLevel(CEffect& effect, size_t nSlider, int32_t nLevel);
void SetLevels(CEffect& effect, int32_t nLevel1, int32_t nLevel2, int32_t nLevel3);

// The parameter a slider at nLevel sets: 1 at the bottom, 16 at the top.
double ParamOfLevel(int32_t nLevel);

// A factory preset: a starting point for the effect, named in both
// languages. A slider the effect does not read stays where every host
// starts it, so that the preset's line gives its levels back exactly.
struct CPresetInfo {
    std::string_view strName; // in Japanese, as the window and the page show it
    std::string_view strEnglishName;
    std::array<int32_t, SLIDER_COUNT> aLevels;
};

struct CEffectInfo {
    const char* pszId;              // the command line's name; plug-in labels and URIs
    std::string_view strName;       // as the effect list shows it
    std::string_view strEnglishName;
    std::array<CSliderInfo, SLIDER_COUNT> aSliders;
    CFixedDelay delay;                       // the effect's own FIXED_DELAY, where it has one
    std::unique_ptr<CEffect> (*pfnCreate)(); // a new object
    std::span<const CPresetInfo> presets;    // in the order the menus list them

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
