/*
 * Turns preset names into settings for the stages of a request. ApplyPresets drives the rest:
 * LoadUserPresets finds and reads the user's file, ParsePresetFile splits it into named lines, and
 * FindPreset then looks up each stage's name. Failures travel upwards as nullopt or false with the
 * message in strError, so a caller has to test the result before using anything else.
 */
#include "cli/PresetFile.h"

#include "cli/CliTexts.h"
#include "cli/ShellWord.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string_view Trimmed(std::string_view strText)
{
    const size_t nFirst = strText.find_first_not_of(" \t\r");
    // Text made only of blanks has no first character to count from, so it becomes an empty view.
    // Otherwise " a b " has its first at 1 and its last at 3, which gives 3 characters, "a b".
    // Taking "\r" as blank lets files with CRLF line ends parse alike.
    if (nFirst == std::string_view::npos)
        return {};
    return strText.substr(nFirst, strText.find_last_not_of(" \t\r") - nFirst + 1);
}

// The whole of a file, or nullopt with errno set.
std::optional<std::string> ReadWholeFile(const std::string& strPath)
{
    std::FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (pFile == nullptr)
        return std::nullopt;
    std::string strText;
    char buffer[4096];
    for (size_t nRead; (nRead = std::fread(buffer, 1, sizeof buffer, pFile)) > 0;)
        strText.append(buffer, nRead);
    const bool bFailed = std::ferror(pFile) != 0;
    // Kept before fclose, which may change errno itself.
    const int nError = errno;
    std::fclose(pFile);
    if (bFailed) {
        // The caller builds its message from errno, so a failed read must not leave it 0. What was
        // read up to the failure is dropped.
        errno = nError != 0 ? nError : EIO;
        return std::nullopt;
    }
    return strText;
}

} // namespace

std::string DefaultPresetFile()
{
    // XDG_CONFIG_HOME counts only as an absolute path; any other value is
    // ignored, as the desktop's other programs ignore it.
    const char* pszConfig = std::getenv("XDG_CONFIG_HOME");
    if (pszConfig != nullptr && pszConfig[0] == '/')
        return std::string(pszConfig) + "/kilnmoor/presets";
    const char* pszHome = std::getenv("HOME");
    if (pszHome != nullptr && pszHome[0] != '\0')
        return std::string(pszHome) + "/.config/kilnmoor/presets";
    return {};
}

std::optional<std::vector<CUserPreset>> ParsePresetFile(std::string_view strText, const std::string& strFile,
                                                        const CLocale& locale, std::string& strError)
{
    std::vector<CUserPreset> presets;
    std::vector<size_t> lineNumbers;
    size_t nLineNumber = 0;
    // find gives npos on a last line without "\n", which min turns into the size; nFrom then
    // passes the size and ends the loop. For "a=b\nc", size 5, nEnd is 3 and then 5, and nFrom 4
    // and then 6. Empty text takes one pass over an empty line.
    for (size_t nFrom = 0; nFrom <= strText.size();) {
        const size_t nEnd = std::min(strText.find('\n', nFrom), strText.size());
        const std::string_view strLine = Trimmed(strText.substr(nFrom, nEnd - nFrom));
        nFrom = nEnd + 1;
        // Counted before blank and comment lines are skipped, so the number in a message is the
        // one an editor shows.
        ++nLineNumber;
        if (strLine.empty() || strLine.front() == '#')
            continue;
        const auto fail = [&](const std::string& strReason) {
            strError = locale.Say(CLI_TEXT_PRESET_FILE_LINE, {DisplayName(strFile), std::to_string(nLineNumber), strReason});
            return std::nullopt;
        };
        // The first "=" ends the name, so a name can't contain one, while any later "=" stays in
        // the preset's line.
        const size_t nEquals = strLine.find('=');
        if (nEquals == std::string_view::npos)
            return fail(locale.Say(CLI_TEXT_PRESET_NOT_NAMED));
        const std::string strName(Trimmed(strLine.substr(0, nEquals)));
        if (strName.empty())
            return fail(locale.Say(CLI_TEXT_PRESET_NO_NAME));
        // FindPreset returns the first match, so a second preset of the same name could never be
        // reached; the file is refused instead. A user's preset has one name, passed for both that
        // PresetNameMatches takes. lineNumbers runs parallel to presets and tells where the
        // earlier one stands.
        for (size_t n = 0; n < presets.size(); ++n) {
            if (PresetNameMatches(strName, presets[n].strName, presets[n].strName))
                return fail(locale.Say(CLI_TEXT_PRESET_NAME_TWICE, {strName, std::to_string(lineNumbers[n])}));
        }
        CPresetLineError error;
        const std::optional<CPresetLine> line = ParsePresetLine(strLine.substr(nEquals + 1), &error);
        if (!line) {
            const CPresetText& text = PresetLineFaultText(error.fault);
            return fail(locale.Say({text.strJapanese, text.strEnglish}, {error.strWord}));
        }
        presets.push_back({strName, *line});
        lineNumbers.push_back(nLineNumber);
    }
    return presets;
}

std::optional<CUserPresets> LoadUserPresets(const CRequest& request, const CLocale& locale, std::string& strError)
{
    CUserPresets user;
    const std::string strFile = request.presetFile ? *request.presetFile : DefaultPresetFile();
    // An empty path, as DefaultPresetFile gives when neither variable helps, means no presets
    // rather than a failure.
    if (strFile.empty())
        return user;
    const std::optional<std::string> text = ReadWholeFile(strFile);
    if (!text) {
        // Having no file of one's own is having no presets of one's own.
        if (errno == ENOENT && !request.presetFile)
            return user;
        strError = locale.Say(CLI_TEXT_PRESET_FILE_UNREADABLE, {DisplayName(strFile), std::strerror(errno)});
        return std::nullopt;
    }
    std::optional<std::vector<CUserPreset>> presets = ParsePresetFile(*text, strFile, locale, strError);
    if (!presets)
        return std::nullopt;
    // Set only once the file has parsed, so a filled strFile means that a file was read, even one
    // that holds no presets. PresetsText relies on this.
    user.strFile = strFile;
    user.presets = std::move(*presets);
    return user;
}

std::optional<CPresetLine> FindPreset(const std::string& strGiven, const CUserPresets& user, const CLocale& locale)
{
    // Searched before the catalogue, so a user's preset hides a factory one of the same name.
    for (const CUserPreset& preset : user.presets) {
        if (PresetNameMatches(strGiven, preset.strName, preset.strName))
            return preset.line;
    }
    const auto& catalogue = EffectCatalogue();
    // The index is kept because CPresetLine refers to its effect by position in the catalogue.
    for (size_t nEffect = 0; nEffect < catalogue.size(); ++nEffect) {
        for (const CPresetInfo& preset : catalogue[nEffect].presets) {
            // A Japanese name as the terminal's character set writes it, too.
            if (PresetNameMatches(strGiven, preset.strName, preset.strEnglishName)
                || (!locale.strCharset.empty() && strGiven == locale.Encode(preset.strName)))
                return CPresetLine{nEffect, preset.aLevels};
        }
    }
    // Lets a stage give settings in place of a name, such as "wow 40 60 30". No error is asked
    // for, so the caller learns only that nothing matched.
    return ParsePresetLine(strGiven);
}

bool ApplyPresets(CRequest& request, const CLocale& locale, std::string& strError)
{
    const bool bNamesPreset = std::any_of(request.stages.begin(), request.stages.end(),
                                          [](const CStageRequest& stage) { return !stage.strPreset.empty(); });
    // A default file that is broken can't stop a request that names no preset. A file named in the
    // request is read even if no stage uses it, so its errors still show.
    if (!bNamesPreset && !request.presetFile)
        return true;
    const std::optional<CUserPresets> user = LoadUserPresets(request, locale, strError);
    if (!user)
        return false;
    for (CStageRequest& stage : request.stages) {
        if (stage.strPreset.empty())
            continue;
        const std::optional<CPresetLine> line = FindPreset(stage.strPreset, *user, locale);
        if (!line) {
            strError = locale.Say(CLI_TEXT_UNKNOWN_PRESET, {stage.strPreset});
            // Stages before this one are already filled in, so the request is half changed when
            // false is returned.
            return false;
        }
        stage.nEffect = line->nEffect;
        // Levels from the command line win over the preset's. With a preset of 40 60 30 and only
        // the second slider given, as 80, the stage ends with 40 80 30.
        for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider) {
            if (!stage.abLevelGiven[nSlider])
                stage.aLevels[nSlider] = line->aLevels[nSlider];
        }
    }
    return true;
}
