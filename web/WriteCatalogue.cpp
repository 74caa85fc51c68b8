// Writes what the page is told of the catalogue, as one JSON object that the
// page's build embeds (assemble.js): the effects' ids, names, slider labels
// and help lines, which sliders they read and their factory presets with
// their lines; the sliders' levels; the dialog's states; the About entry,
// the messages of the program's errors from 1000 on and the dialog's own
// messages, live mode's among them. Built with the page's engine and run by
// its build under Node; usage: kilnmoor-page-catalogue OUT_JSON

#include "catalogue/Catalogue.h"
#include "catalogue/DialogStates.h"
#include "catalogue/DialogTexts.h"
#include "catalogue/Presets.h"
#include "engine/Texts.h"
#include "web/PageTexts.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

namespace {

void AppendJsonString(std::string& strJson, std::string_view strText)
{
    strJson += '"';
    for (const char ch : strText) {
        if (ch == '"' || ch == '\\') {
            strJson += '\\';
            strJson += ch;
        } else if (static_cast<unsigned char>(ch) < 0x20) {
            char szEscape[8];
            std::snprintf(szEscape, sizeof szEscape, "\\u%04x", static_cast<unsigned>(ch));
            strJson += szEscape;
        } else {
            strJson += ch;
        }
    }
    strJson += '"';
}

template <class TItems, class TAppend>
void AppendJsonArray(std::string& strJson, const TItems& items, TAppend append)
{
    strJson += '[';
    bool bFirst = true;
    for (const auto& item : items) {
        if (!bFirst)
            strJson += ',';
        bFirst = false;
        append(item);
    }
    strJson += ']';
}

// "name":, after a comma unless it opens its object.
void AppendJsonKey(std::string& strJson, std::string_view strName)
{
    if (strJson.back() != '{')
        strJson += ',';
    AppendJsonString(strJson, strName);
    strJson += ':';
}

void AppendJsonBool(std::string& strJson, bool bValue)
{
    strJson += bValue ? "true" : "false";
}

// The page names the states as the desktop dialog's code does, row for row.
constexpr std::pair<EDlgState, std::string_view> STATE_NAMES[] = {
    {EDlgState::Start, "Start"},
    {EDlgState::NoFile, "NoFile"},
    {EDlgState::Idle, "Idle"},
    {EDlgState::Playing, "Playing"},
    {EDlgState::PlayingNewFile, "PlayingNewFile"},
    {EDlgState::Rendering, "Rendering"},
    {EDlgState::LivePlaying, "LivePlaying"},
};

constexpr bool NamesFollowTheTable()
{
    if (std::size(STATE_NAMES) != STATE_CONTROLS.size())
        return false;
    for (size_t nRow = 0; nRow < STATE_CONTROLS.size(); ++nRow) {
        if (STATE_NAMES[nRow].first != STATE_CONTROLS[nRow].state)
            return false;
    }
    return true;
}
static_assert(NamesFollowTheTable(), "every row of the state table has its name, in the table's order");

// The messages the page shows itself, beside those the engine tells it in
// a render.
void AppendTexts(std::string& strJson)
{
    AppendJsonKey(strJson, "about");
    AppendJsonString(strJson, FindText(IDS_ABOUTBOX));
    AppendJsonKey(strJson, "errors");
    strJson += '{';
    for (uint32_t nId = ERROR_OPEN_SOURCE; FindText(nId) != nullptr; ++nId) {
        AppendJsonKey(strJson, std::to_string(nId));
        AppendJsonString(strJson, ErrorText(nId));
    }
    strJson += '}';
    AppendJsonKey(strJson, "texts");
    strJson += '{';
    const std::pair<std::string_view, std::string_view> texts[] = {
        {"noEffect", TEXT_NO_EFFECT},
        {"undefinedError", TEXT_UNDEFINED_ERROR},
        {"noSoundOutput", TEXT_NO_SOUND_OUTPUT},
        {"cannotPlay", TEXT_CANNOT_PLAY},
        {"levelHelpSeparator", TEXT_LEVEL_HELP_SEPARATOR},
        {"formatConverted", TEXT_FORMAT_CONVERTED},
        {"decodedByBrowser", PAGE_DECODED_BY_BROWSER},
        {"noWebAssembly", PAGE_NO_WEBASSEMBLY},
        {"systemMenu", PAGE_SYSTEM_MENU},
        {"playName", TEXT_NAME_PLAY},
        {"stopName", TEXT_NAME_STOP},
        {"pathName", TEXT_NAME_PATH},
        {"presets", PAGE_PRESETS},
        {"badFragment", PAGE_BAD_FRAGMENT},
        {"liveMode", TEXT_LIVE_MODE},
        {"stripName", TEXT_STRIP_NAME},
        {"stripNoFile", TEXT_STRIP_NO_FILE},
        {"format", TEXT_FORMAT},
        {"mono", TEXT_MONO},
        {"stereo", TEXT_STEREO},
        {"channels", TEXT_CHANNELS},
        {"level", TEXT_LEVEL},
    };
    for (const auto& [strName, strText] : texts) {
        AppendJsonKey(strJson, strName);
        AppendJsonString(strJson, strText);
    }
    AppendJsonKey(strJson, "sliderPlaces");
    AppendJsonArray(strJson, TEXT_SLIDER_PLACES, [&strJson](std::string_view strText) {
        AppendJsonString(strJson, strText);
    });
    strJson += '}';
}

void AppendLevels(std::string& strJson)
{
    AppendJsonKey(strJson, "levels");
    strJson += "{\"max\":" + std::to_string(LEVEL_MAX) + ",\"start\":";
    AppendJsonArray(strJson, START_LEVELS, [&strJson](int32_t nLevel) { strJson += std::to_string(nLevel); });
    strJson += '}';
}

void AppendEffects(std::string& strJson)
{
    AppendJsonKey(strJson, "effects");
    AppendJsonArray(strJson, EffectCatalogue(), [&strJson](const CEffectInfo& info) {
        const auto appendSliders = [&](std::string_view strName, auto append) {
            AppendJsonKey(strJson, strName);
            AppendJsonArray(strJson, info.aSliders, append);
        };
        strJson += '{';
        AppendJsonKey(strJson, "id");
        AppendJsonString(strJson, info.pszId);
        AppendJsonKey(strJson, "name");
        AppendJsonString(strJson, info.strName);
        appendSliders("labels", [&](const CSliderInfo& slider) { AppendJsonString(strJson, slider.strLabel); });
        appendSliders("help", [&](const CSliderInfo& slider) { AppendJsonString(strJson, slider.strHelp); });
        appendSliders("reads", [&](const CSliderInfo& slider) { AppendJsonBool(strJson, slider.bRead); });
        // Each factory preset with its line, as the catalogue writes it.
        AppendJsonKey(strJson, "presets");
        const size_t nEffect = static_cast<size_t>(&info - EffectCatalogue().data());
        AppendJsonArray(strJson, info.presets, [&](const CPresetInfo& preset) {
            strJson += '{';
            AppendJsonKey(strJson, "name");
            AppendJsonString(strJson, preset.strName);
            AppendJsonKey(strJson, "english");
            AppendJsonString(strJson, preset.strEnglishName);
            AppendJsonKey(strJson, "line");
            AppendJsonString(strJson, PresetLineText(nEffect, preset));
            AppendJsonKey(strJson, "levels");
            AppendJsonArray(strJson, preset.aLevels, [&](int32_t nLevel) { strJson += std::to_string(nLevel); });
            strJson += '}';
        });
        strJson += '}';
    });
}

// The id the page gives its own failures (a worker that had to go, a
// browser that would not run the engine), as a render gives the unexpected;
// and the id of a file that is no WAV file, which the browser may decode.
void AppendErrorIds(std::string& strJson)
{
    AppendJsonKey(strJson, "errorIds");
    strJson += "{\"createDest\":" + std::to_string(ERROR_CREATE_DEST) + ",\"notWave\":"
        + std::to_string(ERROR_NOT_WAVE) + '}';
}

// Each state by name, with what it enables under the table's column names.
void AppendStates(std::string& strJson)
{
    AppendJsonKey(strJson, "states");
    strJson += '{';
    for (size_t nRow = 0; nRow < STATE_CONTROLS.size(); ++nRow) {
        const CStateControls& row = STATE_CONTROLS[nRow];
        AppendJsonKey(strJson, STATE_NAMES[nRow].second);
        strJson += '{';
        const std::pair<std::string_view, bool> columns[] = {
            {"play", row.bPlay},     {"stop", row.bStop}, {"file", row.bFile}, {"sliders", row.bSliders},
            {"bypass", row.bBypass}, {"save", row.bSave}, {"list", row.bList}, {"about", row.bAbout},
        };
        for (const auto& [strName, bEnabled] : columns) {
            AppendJsonKey(strJson, strName);
            AppendJsonBool(strJson, bEnabled);
        }
        strJson += '}';
    }
    strJson += '}';
}

// Written beside its place and then moved there, so that a build that fails
// on the way leaves no half file to take for a whole one.
bool WriteJson(const std::string& strPath, const std::string& strJson)
{
    const std::string strTemporary = strPath + ".tmp";
    std::FILE* pFile = std::fopen(strTemporary.c_str(), "wb");
    if (pFile == nullptr)
        return false;
    const bool bWritten = std::fwrite(strJson.data(), 1, strJson.size(), pFile) == strJson.size();
    if (std::fclose(pFile) == 0 && bWritten && std::rename(strTemporary.c_str(), strPath.c_str()) == 0)
        return true;
    std::remove(strTemporary.c_str());
    return false;
}

std::string CatalogueJson()
{
    std::string strJson = "{";
    AppendTexts(strJson);
    AppendLevels(strJson);
    AppendEffects(strJson);
    AppendErrorIds(strJson);
    AppendStates(strJson);
    return strJson + '}';
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: kilnmoor-page-catalogue OUT_JSON\n";
        return 2;
    }
    if (!WriteJson(argv[1], CatalogueJson() + '\n')) {
        std::cerr << "kilnmoor-page-catalogue: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
