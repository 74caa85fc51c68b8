// The factory presets and the one line a preset is written as.

#include "catalogue/Presets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// True at the first slider with bRead set; an effect for which this is false must have no presets
// at all in the test below.
bool ReadsAnySlider(const CEffectInfo& info)
{
    for (const CSliderInfo& slider : info.aSliders) {
        if (slider.bRead)
            return true;
    }
    return false;
}

} // namespace

TEST(Presets, EveryEffectThatReadsASliderHasAFewDistinctPresetsInRange)
{
    // Lives outside the loop over effects and holds Japanese and lower-cased English names
    // together, so a clash shows between two effects as well as between the two languages.
    std::set<std::string> allNames;
    for (size_t nEffect = 0; nEffect < EFFECT_COUNT; ++nEffect) {
        const CEffectInfo& info = EffectCatalogue()[nEffect];
        // With no slider to read, a preset would have nothing to set, so the list must be empty
        // and the bounds of 3 to 6 do not apply.
        if (!ReadsAnySlider(info)) {
            EXPECT_TRUE(info.presets.empty()) << info.pszId;
            continue;
        }
        EXPECT_GE(info.presets.size(), 3u) << info.pszId;
        EXPECT_LE(info.presets.size(), 6u) << info.pszId;
        // Made anew for each effect, as only presets of the same effect are compared by their
        // levels.
        std::set<std::string> lines;
        for (const CPresetInfo& preset : info.presets) {
            const std::string strWhat = std::string(info.pszId) + " " + std::string(preset.strEnglishName);
            for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider) {
                EXPECT_GE(preset.aLevels[nSlider], 0) << strWhat;
                EXPECT_LE(preset.aLevels[nSlider], LEVEL_MAX) << strWhat;
                // An unread slider stays where it starts, so that the line
                // (which leaves it out) gives the same levels back.
                if (!info.aSliders[nSlider].bRead) {
                    // A third level of 7 on chorus, for example, would be missing from its line
                    // and come back as the start level, so the round trip in the next test would
                    // fail.
                    EXPECT_EQ(preset.aLevels[nSlider], START_LEVELS[nSlider]) << strWhat << " slider " << nSlider;
                }
            }
            // Names, Japanese and English, are unique over every effect, so
            // that a name alone finds its preset.
            EXPECT_FALSE(preset.strName.empty()) << strWhat;
            EXPECT_FALSE(preset.strEnglishName.empty()) << strWhat;
            EXPECT_TRUE(allNames.insert(std::string(preset.strName)).second) << strWhat;
            // Lookup ignores the case of ASCII letters, so two English names that differ only in
            // case have to count as duplicates. The loop changes only A to Z and leaves other
            // bytes alone in any locale.
            std::string strLower(preset.strEnglishName);
            for (char& ch : strLower)
                ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
            EXPECT_TRUE(allNames.insert(strLower).second) << strWhat;
            // A name never holds what a preset file separates a name with.
            EXPECT_EQ((std::string(preset.strName) + std::string(preset.strEnglishName)).find_first_of("=#\n"),
                      std::string::npos)
                << strWhat;
            EXPECT_TRUE(lines.insert(PresetLineText(nEffect, preset)).second) << strWhat << ": the same levels twice";
        }
    }
}

// The expected reference is the position the loops stand on, so a name that led to another
// effect's preset would fail. The line must parse back to ref.Line(), unread sliders included,
// though the line does not carry them.
TEST(Presets, EachFactoryPresetIsFoundByEitherNameAndReadsBackFromItsLine)
{
    for (size_t nEffect = 0; nEffect < EFFECT_COUNT; ++nEffect) {
        const auto& presets = EffectCatalogue()[nEffect].presets;
        for (size_t nPreset = 0; nPreset < presets.size(); ++nPreset) {
            const CPresetRef ref{nEffect, nPreset};
            EXPECT_EQ(FindFactoryPreset(presets[nPreset].strName), ref) << presets[nPreset].strEnglishName;
            EXPECT_EQ(FindFactoryPreset(presets[nPreset].strEnglishName), ref) << presets[nPreset].strEnglishName;
            EXPECT_EQ(ParsePresetLine(PresetLineText(nEffect, presets[nPreset])), ref.Line())
                << presets[nPreset].strEnglishName;
        }
    }
    // English names in any case of ASCII letters; Japanese ones as written.
    EXPECT_EQ(FindFactoryPreset("RADIO VOICE"), FindFactoryPreset("ラジオ声"));
    // Two failed lookups would compare equal in the check above; this one proves that the preset
    // is really found.
    EXPECT_TRUE(FindFactoryPreset("radio voice").has_value());
    // Only a whole name matches: the first word of "radio voice" finds nothing.
    EXPECT_EQ(FindFactoryPreset("radio"), std::nullopt);
    EXPECT_EQ(FindFactoryPreset(""), std::nullopt);
}

TEST(Presets, LinesAreWrittenWithTheLevelsOfTheSlidersTheEffectReads)
{
    struct Case {
        // Dereferenced through FindEffectById without a check, so an id here must exist in the
        // catalogue.
        const char* pszId;
        std::array<int32_t, SLIDER_COUNT> aLevels;
        const char* pszLine;
    };
    const Case aCases[] = {
        {"wow", {80, 20, 50}, "wow 80 20 50"},
        {"chorus", {65, 30, 7}, "chorus 65 30"}, // the right slider is not read
        {"noisecut", {0, 100, 100}, "noisecut 0"},
        {"lowpass", {40, 40, 40}, "lowpass"}, // reads none
    };
    for (const Case& c : aCases)
        EXPECT_EQ(PresetLineText({*FindEffectById(c.pszId), c.aLevels}), c.pszLine) << c.pszLine;
}

TEST(Presets, LinesAreReadWordByWordAndEachFaultNamesItsWord)
{
    struct Case {
        const char* pszLine;
        const char* pszId; // nullptr where the line is no preset
        std::array<int32_t, SLIDER_COUNT> aLevels;
        EPresetLineFault fault;
        const char* pszWord;
    };
    const auto ok = [](const char* pszLine, const char* pszId, std::array<int32_t, SLIDER_COUNT> aLevels) {
        // The fault and the word are fillers: the loop does not look at them for a line that
        // parses.
        return Case{pszLine, pszId, aLevels, EPresetLineFault::Empty, ""};
    };
    const auto bad = [](const char* pszLine, EPresetLineFault fault, const char* pszWord) {
        return Case{pszLine, nullptr, {}, fault, pszWord};
    };
    // Words are split at spaces and tabs only, so "80+20+50" is one bad word. "007" is read as 7,
    // while "0100" is refused although its value would be in range, and "2O" ends in a letter.
    // Chorus takes a third level even though it does not read that slider. With several levels,
    // the word named is the one at fault: "-1" after a good 80, or "4" as the first beyond three.
    const Case aCases[] = {
        ok("wow 80 20 50", "wow", {80, 20, 50}),
        ok("  WOW\t80  20 50 ", "wow", {80, 20, 50}),
        ok("wow 80", "wow", {80, 100, 100}), // the rest start where the hosts start them
        ok("lowpass", "lowpass", {0, 100, 100}),
        ok("chorus 0 100 007", "chorus", {0, 100, 7}),
        bad("", EPresetLineFault::Empty, ""),
        bad(" \t ", EPresetLineFault::Empty, ""),
        bad("wah 80", EPresetLineFault::UnknownEffect, "wah"),
        bad("7 80", EPresetLineFault::UnknownEffect, "7"), // an id, not a list position
        bad("wow 101", EPresetLineFault::NotALevel, "101"),
        bad("wow 80 -1", EPresetLineFault::NotALevel, "-1"),
        bad("wow 80 2O", EPresetLineFault::NotALevel, "2O"),
        bad("wow 0100", EPresetLineFault::NotALevel, "0100"),
        bad("wow 80+20+50", EPresetLineFault::NotALevel, "80+20+50"),
        bad("wow 1 2 3 4", EPresetLineFault::TooManyLevels, "4"),
    };
    for (const Case& c : aCases) {
        // Fresh for each row, so that a fault left by an earlier line cannot pass for this one's.
        CPresetLineError error;
        const std::optional<CPresetLine> line = ParsePresetLine(c.pszLine, &error);
        if (c.pszId != nullptr) {
            // Has to be an ASSERT, since the next check dereferences the line; a failure here ends
            // the test and leaves the later rows unchecked.
            ASSERT_TRUE(line.has_value()) << c.pszLine << ": " << PresetLineErrorText(error, ELanguage::English);
            EXPECT_EQ(*line, (CPresetLine{*FindEffectById(c.pszId), c.aLevels})) << c.pszLine;
            continue;
        }
        EXPECT_FALSE(line.has_value()) << c.pszLine;
        EXPECT_EQ(error.fault, c.fault) << c.pszLine;
        EXPECT_EQ(error.strWord, c.pszWord) << c.pszLine;
    }
    CPresetLineError error;
    ParsePresetLine("wow 80 loud", &error);
    EXPECT_EQ(PresetLineErrorText(error, ELanguage::English), "a level is a whole number from 0 to 100: 'loud'");
    // Without a language argument the text is Japanese; both texts quote the offending word as it
    // was written.
    EXPECT_EQ(PresetLineErrorText(error), "レベルは 0 から 100 の整数で指定してください: 'loud'");
}
