/*
 * Turns the arguments into a CRequest in two passes. SplitWords first pairs options with their
 * values, knowing nothing of commands; ParseCommandLine then settles help and version, takes the
 * first word as the command and hands the words to that command's reader. ReadRenderOptions judges
 * options one at a time as it fills the request, and CheckRender afterwards tests what needs the
 * whole of it, such as the number of files. A step that fails puts its reason in strError and
 * returns false or nullopt, which ends the parse.
 */
#include "cli/CommandLine.h"

#include "catalogue/Catalogue.h"
#include "cli/CliTexts.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace {

// Whether two texts are equal but for the case of ASCII letters.
bool EqualIgnoringCase(std::string_view strFirst, std::string_view strSecond)
{
    // Bytes outside A to Z pass unchanged, so the rest of a name has to match byte for byte.
    // std::tolower would depend on the C locale and is undefined for a negative char.
    const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
    return strFirst.size() == strSecond.size()
        && std::equal(strFirst.begin(), strFirst.end(), strSecond.begin(),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

// A whole number from 0 to nMax, written in at most three plain digits.
std::optional<int> ParseWholeNumber(const std::string& strText, int nMax)
{
    // The length is tested before the arithmetic, which keeps nNumber at 999 or less and free of
    // overflow. Leading zeros count as digits: "007" gives 7, but "0100" is refused.
    if (strText.empty() || strText.size() > 3)
        return std::nullopt;
    int nNumber = 0;
    for (char ch : strText) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        nNumber = nNumber * 10 + (ch - '0');
    }
    if (nNumber > nMax)
        return std::nullopt;
    return nNumber;
}

// The words of a command line: options with their values, and the rest.
struct CWord {
    const COptionInfo* pOption = nullptr; // nullptr for a file name or command
    std::string strOption;                // the option as it was spelt
    std::string strValue;
};

// Splits the arguments into words. An option's value is the next argument
// whatever it looks like, or follows "=" (or a short spelling directly);
// after "--" every argument is a name.
std::optional<std::vector<CWord>> SplitWords(const std::vector<std::string>& args, const CLocale& locale,
                                             std::string& strError)
{
    std::vector<CWord> words;
    bool bOptionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& strArg = args[i];
        // A lone "-" is too short to be an option and becomes a name, as does an empty argument.
        // For a render, CheckRender decides later where they may stand.
        if (bOptionsEnded || strArg.size() < 2 || strArg[0] != '-') {
            words.push_back({nullptr, {}, strArg});
            continue;
        }
        if (strArg == "--") {
            bOptionsEnded = true;
            continue;
        }
        if (const COptionInfo* pFlag = FindOption(strArg); pFlag != nullptr && !pFlag->TakesValue()) {
            words.push_back({pFlag, strArg, {}});
            continue;
        }
        // Only a "--" spelling is cut at "="; with npos, substr keeps the whole argument. For a
        // short -x that takes a value, "-x=5" therefore gives the value "=5".
        const size_t nEquals = strArg.rfind("--", 0) == 0 ? strArg.find('=') : std::string::npos;
        const std::string strOption = strArg.substr(0, nEquals);
        if (strOption.size() > 2 && strOption[1] != '-') {
            const std::string strShort = strOption.substr(0, 2);
            if (const COptionInfo* pShort = FindOption(strShort); pShort != nullptr && pShort->TakesValue()) {
                words.push_back({pShort, strShort, strOption.substr(2)});
                continue;
            }
        }
        const COptionInfo* pOption = FindOption(strOption);
        // A flag gets this far only with "=" attached, since its bare spelling was taken above,
        // and is refused like an unknown name.
        if (pOption == nullptr || !pOption->TakesValue()) {
            strError = locale.Say(CLI_TEXT_UNKNOWN_OPTION, {strArg});
            return std::nullopt;
        }
        if (nEquals != std::string::npos) {
            // The cut is at the first "=", so "--x=a=b" gives "a=b", and "--x=" gives an empty
            // value instead of taking the next argument.
            words.push_back({pOption, strOption, strArg.substr(nEquals + 1)});
        } else if (i + 1 < args.size()) {
            // Advancing i keeps the value from being read again as a word. Even "--" is taken as a
            // value here.
            words.push_back({pOption, strOption, args[++i]});
        } else {
            strError = locale.Say(CLI_TEXT_NEEDS_VALUE, {strOption});
            return std::nullopt;
        }
    }
    return words;
}

// Finds an option in any position, whatever the command. Text that SplitWords took as another
// option's value does not count.
bool HasOption(const std::vector<CWord>& words, EOptionSets sets)
{
    return std::any_of(words.begin(), words.end(),
                       [&](const CWord& word) { return word.pOption != nullptr && word.pOption->sets == sets; });
}

// Sets a level or a mix of a stage, each given once.
bool SetStageNumber(const CWord& word, int nMax, int32_t& nTarget, bool& bGiven, const CLocale& locale,
                    std::string& strError)
{
    // The range is tested before the repeat, and nTarget and bGiven change only when both tests
    // pass. bGiven is needed beside nTarget because a value equal to the default would otherwise
    // look as if it had not been given.
    const std::optional<int> number = ParseWholeNumber(word.strValue, nMax);
    if (!number) {
        strError = locale.Say(CLI_TEXT_LEVEL_RANGE, {word.strOption, word.strValue, std::to_string(nMax)});
        return false;
    }
    if (bGiven) {
        strError = locale.Say(CLI_TEXT_GIVEN_TWICE, {word.strOption});
        return false;
    }
    bGiven = true;
    nTarget = *number;
    return true;
}

// Whether the option of word belongs to the command, else the reason.
bool BelongsTo(const CWord& word, unsigned nCommand, std::string_view strCommand, const CLocale& locale,
               std::string& strError)
{
    if ((word.pOption->nFor & nCommand) != 0)
        return true;
    strError = locale.Say(CLI_TEXT_NOT_AN_OPTION_OF, {word.strOption, strCommand});
    return false;
}

// Shared by the readers of render and presets. An empty file name also counts as given, so a
// second one after it is refused.
bool SetPresetFile(const CWord& word, CRequest& request, const CLocale& locale, std::string& strError)
{
    if (request.presetFile) {
        strError = locale.Say(CLI_TEXT_PRESET_FILE_TWICE);
        return false;
    }
    request.presetFile = word.strValue;
    return true;
}

// Reads the options of a render into request; every option before the
// first --effect (or --preset) belongs to it, every one after an --effect to
// that one.
bool ReadRenderOptions(const std::vector<CWord>& words, const CLocale& locale, CRequest& request, std::string& strError)
{
    CStageRequest first;
    const auto stage = [&]() -> CStageRequest& { return request.stages.empty() ? first : request.stages.back(); };
    // The first stage starts as a copy of first, given flags included; later ones start from the
    // defaults. With a mix of 50 before the first of two effects, that effect has 50 and the
    // second 100, while another mix straight after the first effect is refused as given twice.
    const auto newStage = [&]() -> CStageRequest& {
        if (request.stages.empty())
            request.stages.push_back(first);
        else
            request.stages.emplace_back();
        return request.stages.back();
    };
    for (size_t i = 1; i < words.size(); ++i) {
        const CWord& word = words[i];
        if (word.pOption == nullptr) {
            request.files.push_back(word.strValue);
            continue;
        }
        if (!BelongsTo(word, FOR_RENDER, "render", locale, strError))
            return false;
        switch (word.pOption->sets) {
        case EOptionSets::Help:
        case EOptionSets::Version:
        case EOptionSets::Check:
            break; // taken before the command, or not the render's
        case EOptionSets::Effect: {
            const std::optional<size_t> position = FindEffect(word.strValue, locale);
            if (!position) {
                strError = locale.Say(CLI_TEXT_UNKNOWN_EFFECT, {word.strValue});
                return false;
            }
            newStage().nEffect = *position;
            break;
        }
        case EOptionSets::Preset:
            // An empty strPreset marks a stage that was not chosen by a preset, so an empty name
            // let through here would pass for a plain stage with effect 0.
            if (word.strValue.empty()) {
                strError = locale.Say(CLI_TEXT_UNKNOWN_PRESET, {word.strValue});
                return false;
            }
            // Found once the user's presets have been read.
            newStage().strPreset = word.strValue;
            break;
        case EOptionSets::PresetFile:
            if (!SetPresetFile(word, request, locale, strError))
                return false;
            break;
        case EOptionSets::Level: {
            CStageRequest& target = stage();
            const size_t nSlider = word.pOption->nSlider;
            if (!SetStageNumber(word, LEVEL_MAX, target.aLevels[nSlider], target.abLevelGiven[nSlider], locale, strError))
                return false;
            break;
        }
        case EOptionSets::Mix: {
            CStageRequest& target = stage();
            if (!SetStageNumber(word, MIX_FULL, target.nMix, target.bMixGiven, locale, strError))
                return false;
            break;
        }
        case EOptionSets::OutDir:
            // An empty value is most likely a shell variable that is not set.
            if (word.strValue.empty() || request.outDir) {
                strError = locale.Say(word.strValue.empty() ? CLI_TEXT_OUT_DIR_EMPTY : CLI_TEXT_OUT_DIR_TWICE);
                return false;
            }
            request.outDir = word.strValue;
            break;
        case EOptionSets::Jobs: {
            // Zero is refused because nJobs uses 0 for one render per core, its default. A
            // repeated option replaces the earlier number.
            const std::optional<int> jobs = ParseWholeNumber(word.strValue, static_cast<int>(MAX_JOBS));
            if (!jobs || *jobs < 1) {
                strError = locale.Say(CLI_TEXT_JOBS_RANGE, {word.strOption, word.strValue, std::to_string(MAX_JOBS)});
                return false;
            }
            request.nJobs = static_cast<unsigned>(*jobs);
            break;
        }
        case EOptionSets::Quiet:
            request.bQuiet = true;
            break;
        case EOptionSets::Verbose:
            request.bVerbose = true;
            break;
        }
    }
    return true;
}

// Reads the options of presets: the user's file, or --check and the file
// to render.
bool ReadPresetsOptions(const std::vector<CWord>& words, const CLocale& locale, CRequest& request,
                        std::string& strError)
{
    std::vector<std::string> files;
    for (size_t i = 1; i < words.size(); ++i) {
        const CWord& word = words[i];
        if (word.pOption == nullptr) {
            files.push_back(word.strValue);
            continue;
        }
        if (!BelongsTo(word, FOR_PRESETS, "presets", locale, strError))
            return false;
        if (word.pOption->sets == EOptionSets::Check)
            request.bCheck = true;
        else if (word.pOption->sets == EOptionSets::PresetFile && !SetPresetFile(word, request, locale, strError))
            return false;
    }
    // Counted after the loop because --check may follow the file name: one file is allowed with
    // it, none without.
    if (files.size() > (request.bCheck ? 1u : 0u)) {
        strError = locale.Say(CLI_TEXT_PRESETS_ARGUMENT, {files.back()});
        return false;
    }
    request.files = files;
    return true;
}

// The rules that join the options of a render.
bool CheckRender(const CRequest& request, const CLocale& locale, std::string& strError)
{
    if (request.stages.empty()) {
        strError = locale.Say(CLI_TEXT_NO_EFFECT);
        return false;
    }
    if (!request.outDir) {
        // Without a folder the names are exactly source and destination, in that order. "-" is let
        // through here, unlike in a batch.
        if (request.files.size() != 2) {
            strError = locale.Say(CLI_TEXT_TWO_FILES);
            return false;
        }
        if (request.files[0].empty() || request.files[1].empty()) {
            strError = locale.Say(request.files[0].empty() ? CLI_TEXT_SOURCE_EMPTY : CLI_TEXT_DEST_EMPTY);
            return false;
        }
        return true;
    }
    if (request.files.empty()) {
        strError = locale.Say(CLI_TEXT_OUT_DIR_NEEDS_SOURCES);
        return false;
    }
    // Output names so far. An output is named after the last part of its source's path, so
    // "a/x.wav" and "b/x.wav" would both become "x.wav" in the folder, and the second is refused.
    std::vector<std::string> names;
    for (const std::string& strFile : request.files) {
        if (strFile == "-") {
            strError = locale.Say(CLI_TEXT_BATCH_FROM_STDIN);
            return false;
        }
        if (strFile.empty()) {
            strError = locale.Say(CLI_TEXT_SOURCE_EMPTY);
            return false;
        }
        // A source that ends in "/", "." or ".." names a folder, and leaves
        // its output no name.
        const std::string strName = std::filesystem::path(strFile).filename().string();
        if (strName.empty() || strName == "." || strName == "..") {
            strError = locale.Say(CLI_TEXT_SOURCE_NO_NAME, {strFile});
            return false;
        }
        if (std::find(names.begin(), names.end(), strName) != names.end()) {
            strError = locale.Say(CLI_TEXT_SAME_OUTPUT, {(std::filesystem::path(*request.outDir) / strName).string()});
            return false;
        }
        names.push_back(strName);
    }
    return true;
}

const CCommandInfo* FindCommand(std::string_view strName)
{
    const auto found = std::find_if(std::begin(COMMANDS), std::end(COMMANDS),
                                    [&](const CCommandInfo& command) { return command.strName == strName; });
    return found == std::end(COMMANDS) ? nullptr : found;
}

} // namespace

std::optional<size_t> FindEffect(const std::string& strName, const CLocale& locale)
{
    // An id is tried first and so wins over another effect's position or name.
    if (const std::optional<size_t> position = FindEffectById(strName))
        return position;
    if (strName.empty())
        return std::nullopt;
    const auto& catalogue = EffectCatalogue();
    for (size_t nPosition = 0; nPosition < catalogue.size(); ++nPosition) {
        const CEffectInfo& info = catalogue[nPosition];
        // Positions are compared as text, so "3" matches but "03" does not. The name is tried both
        // as stored and in the locale's character set. Where several entries match, the first in
        // the list wins.
        if (strName == std::to_string(nPosition) || strName == info.strName || strName == locale.Encode(info.strName)
            || EqualIgnoringCase(strName, info.strEnglishName))
            return nPosition;
    }
    return std::nullopt;
}

std::optional<CRequest> ParseCommandLine(const std::vector<std::string>& args, const CLocale& locale,
                                         std::string& strError)
{
    // Splitting comes first, so an unknown option or a missing value is an error even beside a
    // help option.
    const std::optional<std::vector<CWord>> words = SplitWords(args, locale, strError);
    if (!words)
        return std::nullopt;
    CRequest request;
    // A new CRequest already holds ECommand::Help, so it is returned as it stands. Help wins over
    // version, and both come before the command is looked at, so they work without one and leave
    // the rest of the line unchecked.
    if (HasOption(*words, EOptionSets::Help))
        return request;
    if (HasOption(*words, EOptionSets::Version)) {
        request.command = ECommand::Version;
        return request;
    }
    // The command has to be the first word, so an option in front of it is an error. The empty
    // test must come first, as front() needs an element.
    if (words->empty() || words->front().pOption != nullptr) {
        strError = locale.Say(CLI_TEXT_NO_COMMAND);
        return std::nullopt;
    }
    const std::string& strCommand = words->front().strValue;
    const CCommandInfo* pCommand = FindCommand(strCommand);
    if (pCommand == nullptr) {
        strError = locale.Say(CLI_TEXT_UNKNOWN_COMMAND, {strCommand});
        return std::nullopt;
    }
    request.command = pCommand->command;
    switch (request.command) {
    case ECommand::Help:
    case ECommand::Version:
        return request;
    case ECommand::List:
        if (words->size() > 1) {
            const CWord& extra = (*words)[1];
            strError = locale.Say(CLI_TEXT_LIST_TAKES_NO_ARGUMENTS,
                                  {extra.pOption == nullptr ? extra.strValue : extra.strOption});
            return std::nullopt;
        }
        return request;
    case ECommand::Render:
        // CheckRender runs only if the reading succeeded; otherwise it would judge a half-filled
        // request and could replace the reason in strError.
        if (!ReadRenderOptions(*words, locale, request, strError) || !CheckRender(request, locale, strError))
            return std::nullopt;
        return request;
    case ECommand::Presets:
        if (!ReadPresetsOptions(*words, locale, request, strError))
            return std::nullopt;
        return request;
    }
    return request;
}
