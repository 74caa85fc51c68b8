#pragma once

// A preset is one short line, the same in every host: the effect's id, then
// the levels of the sliders it reads, left to right, as the command line's
// --p1 to --p3 take them ("wow 80 20 50", "noisecut 60", "lowpass"). The
// command line lists and reads it, the window copies and pastes it, the
// page keeps it in its address (with "+" for the spaces), and the factory
// presets of the catalogue are written as it. This is the one reader and
// writer of it.

#include "catalogue/Catalogue.h"
#include "engine/Texts.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An effect and its sliders' levels, as a line gives them.
struct CPresetLine {
    size_t nEffect = 0; // list position
    std::array<int32_t, SLIDER_COUNT> aLevels = START_LEVELS;

    bool operator==(const CPresetLine&) const = default;
};

// Why a line is not a preset.
enum class EPresetLineFault {
    Empty,         // nothing but spaces
    UnknownEffect, // the first word is no effect's id
    NotALevel,     // a level that is not a whole number from 0 to LEVEL_MAX
    TooManyLevels, // a fourth level
};

struct CPresetLineError {
    EPresetLineFault fault = EPresetLineFault::Empty;
    std::string strWord; // the word at fault, empty for an empty line
};

// Reads a line: words separated by spaces or tabs, the effect's id first (in
// any case of ASCII letters), then up to three levels, each a whole number
// from 0 to LEVEL_MAX in at most three digits. A slider whose level the line
// leaves out starts where every host starts it. On failure, says why in
// *pError when given.
std::optional<CPresetLine> ParsePresetLine(std::string_view strLine, CPresetLineError* pError = nullptr);

// The line of an effect at these levels: its id and the levels of the
// sliders up to the last one it reads, so that reading it back gives the
// same sound.
std::string PresetLineText(const CPresetLine& line);

// A factory preset's line.
std::string PresetLineText(size_t nEffect, const CPresetInfo& preset);

// A text in both languages; "%1" stands for the word at fault.
struct CPresetText {
    std::string_view strJapanese;
    std::string_view strEnglish;
};

// What is wrong with a line, for the user.
const CPresetText& PresetLineFaultText(EPresetLineFault fault);

// The same in one language, in UTF-8, with the word put in.
std::string PresetLineErrorText(const CPresetLineError& error, ELanguage language = ELanguage::Japanese);

// A factory preset: its effect's list position and its place among that
// effect's presets.
struct CPresetRef {
    size_t nEffect = 0;
    size_t nPreset = 0;

    const CPresetInfo& Info() const { return EffectCatalogue()[nEffect].presets[nPreset]; }
    CPresetLine Line() const { return {nEffect, Info().aLevels}; }
    bool operator==(const CPresetRef&) const = default;
};

// Whether strGiven names a preset called strJapanese and strEnglish: the
// Japanese name as written, the English one in any case of ASCII letters.
bool PresetNameMatches(std::string_view strGiven, std::string_view strJapanese, std::string_view strEnglish);

// The factory preset of that name, searched over every effect (the names
// are unique across them all).
std::optional<CPresetRef> FindFactoryPreset(std::string_view strName);
