#include "cli/HelpText.h"

#include "catalogue/Catalogue.h"
#include "cli/CliTexts.h"
#include "cli/CommandLine.h"
#include "cli/Options.h"

#include <cstdio>
#include <string_view>

namespace {

// Columns a text takes on a terminal: two for full-width characters, one for
// everything else, half-width katakana included.
size_t DisplayWidth(const std::string& strText)
{
    size_t nWidth = 0;
    for (size_t i = 0; i < strText.size();) {
        const auto nLead = static_cast<unsigned char>(strText[i]);
        char32_t nCode = nLead;
        size_t nLength = 1;
        if (nLead >= 0xF0)
            nCode = nLead & 0x07u, nLength = 4;
        else if (nLead >= 0xE0)
            nCode = nLead & 0x0Fu, nLength = 3;
        else if (nLead >= 0xC0)
            nCode = nLead & 0x1Fu, nLength = 2;
        for (size_t k = 1; k < nLength && i + k < strText.size(); ++k)
            nCode = (nCode << 6) | (static_cast<unsigned char>(strText[i + k]) & 0x3Fu);
        const bool bWide = (nCode >= 0x1100 && nCode <= 0x115F) || (nCode >= 0x2E80 && nCode <= 0xA4CF)
            || (nCode >= 0xAC00 && nCode <= 0xD7A3) || (nCode >= 0xF900 && nCode <= 0xFAFF)
            || (nCode >= 0xFE30 && nCode <= 0xFE4F) || (nCode >= 0xFF00 && nCode <= 0xFF60)
            || (nCode >= 0xFFE0 && nCode <= 0xFFE6);
        nWidth += bWide ? 2 : 1;
        i += nLength;
    }
    return nWidth;
}

// strText and spaces up to column nColumns, or nMinSpaces where it reaches it.
std::string PadTo(const std::string& strText, size_t nColumns, size_t nMinSpaces = 1)
{
    const size_t nWidth = DisplayWidth(strText);
    return strText + std::string(nWidth + nMinSpaces <= nColumns ? nColumns - nWidth : nMinSpaces, ' ');
}

// Where the text beside a command or an option starts in --help; the
// Japanese words for the options' values are the wider.
constexpr size_t COMMAND_COLUMN = 11;
size_t OptionColumn(ELanguage language)
{
    return language == ELanguage::Japanese ? 19 : 15;
}

// An entry of --help: "  " and strHead, strText from nColumn on (two spaces
// after a head that reaches it), and each further line of strText indented
// to that column.
std::string Entry(const std::string& strHead, std::string_view strText, size_t nColumn)
{
    std::string strEntry = strHead.empty() ? std::string(nColumn, ' ') : PadTo("  " + strHead, nColumn, 2);
    for (size_t nFrom = 0;;) {
        const size_t nEnd = strText.find('\n', nFrom);
        strEntry += std::string(strText.substr(nFrom, nEnd - nFrom)) + "\n";
        if (nEnd == std::string_view::npos)
            return strEntry;
        strEntry += std::string(nColumn, ' ');
        nFrom = nEnd + 1;
    }
}

// An option's text in --help, given the words CliTexts.h names for it.
std::string OptionText(const CCliText& text, const COptionInfo& option, const CLocale& utf8)
{
    return utf8.Say(text, {std::to_string(EFFECT_COUNT - 1), std::to_string(LEVEL_MAX),
                           std::to_string(START_LEVELS[option.nSlider]), utf8.Say(CLI_TEXT_SLIDER_PLACES[option.nSlider]),
                           std::to_string(MAX_JOBS), std::to_string(MIX_FULL)});
}

std::string OptionEntries(const CLocale& utf8)
{
    const size_t nColumn = OptionColumn(utf8.language);
    std::string strEntries;
    for (const COptionInfo& option : OPTIONS) {
        if (option.pHelp == nullptr)
            continue;
        const std::string strHead = std::string(option.strName)
            + (option.TakesValue() ? " " + utf8.Say(option.value) : std::string());
        strEntries += Entry(strHead, OptionText(*option.pHelp, option, utf8), nColumn);
        if (&option == &SliderOption(SLIDER_COUNT - 1))
            strEntries += Entry({}, OptionText(CLI_TEXT_HELP_LEVELS, option, utf8), nColumn);
    }
    return strEntries;
}

std::string SliderLabels(const CEffectInfo& info, ELanguage language)
{
    std::string strLabels;
    for (const CSliderInfo& slider : info.aSliders) {
        const std::string_view strLabel = language == ELanguage::Japanese ? slider.strLabel : slider.strEnglishLabel;
        if (strLabel.empty())
            continue;
        strLabels += strLabels.empty() ? "" : " / ";
        strLabels += strLabel;
    }
    return strLabels.empty() ? "-" : strLabels;
}

// What a slider does, headed by its label: in English after the option that
// sets it, in Japanese alone, a slider the dialog leaves unlabelled named by
// its place.
std::string SliderHelp(const CSliderInfo& slider, size_t nSlider, ELanguage language)
{
    if (language == ELanguage::English)
        return std::string(SliderOption(nSlider).strName) + (slider.strEnglishLabel.empty() ? "" : " ")
            + std::string(slider.strEnglishLabel) + ": " + std::string(slider.strEnglishHelp);
    const std::string strName(slider.strLabel.empty() ? CLI_TEXT_SLIDER_PLACES[nSlider].strJapanese : slider.strLabel);
    return strName + ": " + std::string(slider.strHelp);
}

// In UTF-8: the caller encodes the whole text.
std::string Help(ELanguage language)
{
    const bool bEnglish = language == ELanguage::English;
    const CLocale utf8{language, {}};
    std::string strHelp = utf8.Say(CLI_TEXT_HELP_INTRO) + utf8.Say(CLI_TEXT_USAGE) + utf8.Say(CLI_TEXT_HELP_COMMANDS);
    for (const CCommandInfo& command : COMMANDS) {
        if (command.pHelp != nullptr)
            strHelp += Entry(std::string(command.strName), utf8.Say(*command.pHelp), COMMAND_COLUMN);
    }
    strHelp += utf8.Say(CLI_TEXT_HELP_FILES) + utf8.Say(CLI_TEXT_HELP_OPTIONS) + OptionEntries(utf8)
        + utf8.Say(CLI_TEXT_HELP_EFFECTS);
    const auto& catalogue = EffectCatalogue();
    for (size_t nPosition = 0; nPosition < catalogue.size(); ++nPosition) {
        const CEffectInfo& info = catalogue[nPosition];
        strHelp += "  " + PadTo(info.pszId, 12) + std::string(bEnglish ? info.strEnglishName : info.strName) + "\n";
        for (size_t nSlider = 0; nSlider < info.aSliders.size(); ++nSlider) {
            const CSliderInfo& slider = info.aSliders[nSlider];
            if (!(bEnglish ? slider.strEnglishHelp : slider.strHelp).empty())
                strHelp += std::string(14, ' ') + SliderHelp(slider, nSlider, language) + "\n";
        }
    }
    strHelp += utf8.Say(CLI_TEXT_HELP_EXIT_STATUS);
    return strHelp;
}

std::string List(ELanguage language)
{
    std::string strList;
    const auto& catalogue = EffectCatalogue();
    for (size_t nPosition = 0; nPosition < catalogue.size(); ++nPosition) {
        const CEffectInfo& info = catalogue[nPosition];
        const std::string strName(language == ELanguage::Japanese ? info.strName : info.strEnglishName);
        strList += PadTo(std::to_string(nPosition), 4) + PadTo(info.pszId, 12) + PadTo(strName, 20)
            + SliderLabels(info, language) + "\n";
    }
    return strList;
}

} // namespace

std::string UsageText(const CLocale& locale)
{
    return locale.Say(CLI_TEXT_USAGE);
}

std::string HelpText(const CLocale& locale)
{
    return locale.Encode(Help(locale.language));
}

std::string ListText(const CLocale& locale)
{
    return locale.Encode(List(locale.language));
}

std::string VersionText()
{
    return "kilnmoor-cli " KILNMOOR_VERSION "\n";
}

int ReportUsageError(const std::string& strReason, const CLocale& locale, bool bUsage)
{
    std::fprintf(stderr, "kilnmoor-cli: %s\n%s", strReason.c_str(), bUsage ? UsageText(locale).c_str() : "");
    return EXIT_USAGE;
}
