/*
 * Turns a preset's text line into an effect position with slider levels and back again, and finds
 * the catalogue's presets by name. Parsing goes word by word and stops at the first fault, which
 * keeps the offending word so that an error text can later be built around it in either language.
 * Writing takes the id and the set of sliders read from the catalogue. Nothing here holds state
 * between calls.
 */
#include "catalogue/Presets.h"

#include <algorithm>

namespace {

bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

// Bytes outside A to Z come back unchanged, so the bytes of multi-byte UTF-8 characters are never
// altered.
char LowerAscii(char ch)
{
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// The level a word gives: a whole number from 0 to LEVEL_MAX in at most
// three plain digits, as the command line takes --p1.
std::optional<int32_t> ParseLevel(std::string_view strWord)
{
    // Three characters at most keep the sum below at 999 or less, so it cannot overflow. "007"
    // gives 7, while "101" passes here and fails the LEVEL_MAX check.
    if (strWord.empty() || strWord.size() > 3)
        return std::nullopt;
    int32_t nLevel = 0;
    for (char ch : strWord) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        nLevel = nLevel * 10 + (ch - '0');
    }
    if (nLevel > LEVEL_MAX)
        return std::nullopt;
    return nLevel;
}

// Indexed by the value of EPresetLineFault, so the rows must stay in the order of that enum.
constexpr CPresetText FAULT_TEXTS[] = {
    {"プリセットの行が空です。", "the preset line is empty."},
    {"不明な効果です: '%1'", "unknown effect: '%1'"},
    {"レベルは 0 から 100 の整数で指定してください: '%1'", "a level is a whole number from 0 to 100: '%1'"},
    {"レベルは三つまでです: '%1'", "a line takes at most three levels: '%1'"},
};

} // namespace

std::optional<CPresetLine> ParsePresetLine(std::string_view strLine, CPresetLineError* pError)
{
    const auto fail = [pError](EPresetLineFault fault, std::string_view strWord) -> std::optional<CPresetLine> {
        // The word is copied because strWord only views the caller's line, which the error may
        // outlive.
        if (pError != nullptr)
            *pError = {fault, std::string(strWord)};
        return std::nullopt;
    };
    // Starts with START_LEVELS, so "wow 80 20" gives 80, 20 and 100.
    CPresetLine line;
    size_t nWord = 0;
    for (size_t nFrom = 0; nFrom < strLine.size();) {
        if (IsBlank(strLine[nFrom])) {
            ++nFrom;
            continue;
        }
        size_t nEnd = nFrom;
        while (nEnd < strLine.size() && !IsBlank(strLine[nEnd]))
            ++nEnd;
        const std::string_view strWord = strLine.substr(nFrom, nEnd - nFrom);
        nFrom = nEnd;
        if (nWord == 0) {
            const std::optional<size_t> position = FindEffectById(strWord);
            if (!position)
                return fail(EPresetLineFault::UnknownEffect, strWord);
            line.nEffect = *position;
        } else if (nWord > SLIDER_COUNT) {
            // Word 0 is the id and words 1 to 3 are levels, so a fourth level arrives with nWord
            // at 4.
            return fail(EPresetLineFault::TooManyLevels, strWord);
        } else {
            const std::optional<int32_t> level = ParseLevel(strWord);
            if (!level)
                return fail(EPresetLineFault::NotALevel, strWord);
            line.aLevels[nWord - 1] = *level;
        }
        ++nWord;
    }
    if (nWord == 0)
        return fail(EPresetLineFault::Empty, {});
    return line;
}

std::string PresetLineText(const CPresetLine& line)
{
    const CEffectInfo& info = EffectCatalogue()[line.nEffect];
    size_t nShown = 0;
    for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider) {
        // Ends as one past the last slider read. An unread slider before it is still written,
        // since levels are told apart by place alone.
        if (info.aSliders[nSlider].bRead)
            nShown = nSlider + 1;
    }
    std::string strLine = info.pszId;
    for (size_t nSlider = 0; nSlider < nShown; ++nSlider)
        strLine += " " + std::to_string(line.aLevels[nSlider]);
    return strLine;
}

std::string PresetLineText(size_t nEffect, const CPresetInfo& preset)
{
    return PresetLineText({nEffect, preset.aLevels});
}

const CPresetText& PresetLineFaultText(EPresetLineFault fault)
{
    return FAULT_TEXTS[static_cast<size_t>(fault)];
}

std::string PresetLineErrorText(const CPresetLineError& error, ELanguage language)
{
    const CPresetText& text = PresetLineFaultText(error.fault);
    std::string strText(language == ELanguage::Japanese ? text.strJapanese : text.strEnglish);
    // The text for an empty line has no mark and stays as it is.
    if (const size_t nMark = strText.find("%1"); nMark != std::string::npos)
        strText.replace(nMark, 2, error.strWord);
    return strText;
}

bool PresetNameMatches(std::string_view strGiven, std::string_view strJapanese, std::string_view strEnglish)
{
    if (strGiven.empty())
        return false;
    if (strGiven == strJapanese)
        return true;
    // The sizes must match first, as std::equal reads as many characters of strEnglish as strGiven
    // has.
    return strGiven.size() == strEnglish.size()
        && std::equal(strGiven.begin(), strGiven.end(), strEnglish.begin(),
                      [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
}

std::optional<CPresetRef> FindFactoryPreset(std::string_view strName)
{
    const auto& catalogue = EffectCatalogue();
    for (size_t nEffect = 0; nEffect < catalogue.size(); ++nEffect) {
        const auto& presets = catalogue[nEffect].presets;
        for (size_t nPreset = 0; nPreset < presets.size(); ++nPreset) {
            if (PresetNameMatches(strName, presets[nPreset].strName, presets[nPreset].strEnglishName))
                return CPresetRef{nEffect, nPreset};
        }
    }
    return std::nullopt;
}
