#include "cli/CommandLine.h"

#include "catalogue/Catalogue.h"
#include "cli/CliTexts.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <string_view>

namespace {

// Whether two texts are equal but for the case of ASCII letters.
bool EqualIgnoringCase(std::string_view strFirst, std::string_view strSecond)
{
    const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
    return strFirst.size() == strSecond.size()
        && std::equal(strFirst.begin(), strFirst.end(), strSecond.begin(),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

// The words of a command line: options with their values, and the rest.
struct CWord {
    std::string strOption; // empty for a file name or command
    std::string strValue;
};

bool TakesValue(const std::string& strOption)
{
    static constexpr const char* OPTIONS[] = {"--effect", "--p1", "--p2", "--p3", "--mix", "--out-dir", "-j", "--jobs"};
    return std::find(std::begin(OPTIONS), std::end(OPTIONS), strOption) != std::end(OPTIONS);
}

bool IsFlag(const std::string& strOption)
{
    static constexpr const char* FLAGS[] = {"--help", "-h", "--version", "--quiet", "-q", "--verbose", "-v"};
    return std::find(std::begin(FLAGS), std::end(FLAGS), strOption) != std::end(FLAGS);
}

// Splits the arguments into words. An option's value is the next argument
// whatever it looks like, or follows "=" (or "-j" directly); after "--" every
// argument is a name.
std::optional<std::vector<CWord>> SplitWords(const std::vector<std::string>& args, const CLocale& locale,
                                             std::string& strError)
{
    std::vector<CWord> words;
    bool bOptionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& strArg = args[i];
        if (bOptionsEnded || strArg.size() < 2 || strArg[0] != '-') {
            words.push_back({{}, strArg});
            continue;
        }
        if (strArg == "--") {
            bOptionsEnded = true;
            continue;
        }
        if (IsFlag(strArg)) {
            words.push_back({strArg, {}});
            continue;
        }
        const size_t nEquals = strArg.rfind("--", 0) == 0 ? strArg.find('=') : std::string::npos;
        std::string strOption = strArg.substr(0, nEquals);
        if (strOption.size() > 2 && strOption.rfind("-j", 0) == 0) {
            words.push_back({"-j", strOption.substr(2)});
            continue;
        }
        if (!TakesValue(strOption)) {
            strError = locale.Say(CLI_TEXT_UNKNOWN_OPTION, {strArg});
            return std::nullopt;
        }
        if (nEquals != std::string::npos) {
            words.push_back({strOption, strArg.substr(nEquals + 1)});
        } else if (i + 1 < args.size()) {
            words.push_back({strOption, args[++i]});
        } else {
            strError = locale.Say(CLI_TEXT_NEEDS_VALUE, {strOption});
            return std::nullopt;
        }
    }
    return words;
}

bool HasFlag(const std::vector<CWord>& words, std::initializer_list<const char*> names)
{
    return std::any_of(words.begin(), words.end(), [&](const CWord& word) {
        return std::any_of(names.begin(), names.end(), [&](const char* pszName) { return word.strOption == pszName; });
    });
}

// Reads the options of a render into request; every option before the
// first --effect belongs to it, every one after an --effect to that one.
bool ReadRenderOptions(const std::vector<CWord>& words, const CLocale& locale, CRequest& request, std::string& strError)
{
    CStageRequest first;
    const auto stage = [&]() -> CStageRequest& { return request.stages.empty() ? first : request.stages.back(); };
    for (size_t i = 1; i < words.size(); ++i) {
        const CWord& word = words[i];
        const std::string& strOption = word.strOption;
        if (strOption.empty()) {
            request.files.push_back(word.strValue);
        } else if (strOption == "--quiet" || strOption == "-q") {
            request.bQuiet = true;
        } else if (strOption == "--verbose" || strOption == "-v") {
            request.bVerbose = true;
        } else if (strOption == "--effect") {
            const std::optional<size_t> position = FindEffect(word.strValue, locale);
            if (!position) {
                strError = locale.Say(CLI_TEXT_UNKNOWN_EFFECT, {word.strValue});
                return false;
            }
            if (request.stages.empty()) {
                request.stages.push_back(first);
            } else {
                request.stages.emplace_back();
            }
            request.stages.back().nEffect = *position;
        } else if (strOption == "--out-dir") {
            // An empty value is most likely a shell variable that is not set.
            if (word.strValue.empty() || request.outDir) {
                strError = locale.Say(word.strValue.empty() ? CLI_TEXT_OUT_DIR_EMPTY : CLI_TEXT_OUT_DIR_TWICE);
                return false;
            }
            request.outDir = word.strValue;
        } else if (strOption == "-j" || strOption == "--jobs") {
            const std::optional<int> jobs = ParseLevel(word.strValue);
            if (!jobs || *jobs < 1 || *jobs > static_cast<int>(MAX_JOBS)) {
                strError = locale.Say(CLI_TEXT_JOBS_RANGE, {strOption, word.strValue});
                return false;
            }
            request.nJobs = static_cast<unsigned>(*jobs);
        } else {
            const std::optional<int> level = ParseLevel(word.strValue);
            if (!level) {
                strError = locale.Say(CLI_TEXT_LEVEL_RANGE, {strOption, word.strValue});
                return false;
            }
            CStageRequest& target = stage();
            bool* pGiven = strOption == "--mix" ? &target.bMixGiven : &target.abLevelGiven[strOption[3] - '1'];
            if (*pGiven) {
                strError = locale.Say(CLI_TEXT_GIVEN_TWICE, {strOption});
                return false;
            }
            *pGiven = true;
            (strOption == "--mix" ? target.nMix : target.aLevels[strOption[3] - '1']) = *level;
        }
    }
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
        if (request.files.size() == 2)
            return true;
        strError = locale.Say(CLI_TEXT_TWO_FILES);
        return false;
    }
    if (request.files.empty()) {
        strError = locale.Say(CLI_TEXT_OUT_DIR_NEEDS_SOURCES);
        return false;
    }
    std::vector<std::string> names;
    for (const std::string& strFile : request.files) {
        if (strFile == "-") {
            strError = locale.Say(CLI_TEXT_BATCH_FROM_STDIN);
            return false;
        }
        const std::string strName = std::filesystem::path(strFile).filename().string();
        if (std::find(names.begin(), names.end(), strName) != names.end()) {
            strError = locale.Say(CLI_TEXT_SAME_OUTPUT, {(std::filesystem::path(*request.outDir) / strName).string()});
            return false;
        }
        names.push_back(strName);
    }
    return true;
}

} // namespace

std::optional<int> ParseLevel(const std::string& strText)
{
    if (strText.empty() || strText.size() > 3)
        return std::nullopt;
    int nLevel = 0;
    for (char ch : strText) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        nLevel = nLevel * 10 + (ch - '0');
    }
    if (nLevel > 100)
        return std::nullopt;
    return nLevel;
}


std::optional<size_t> FindEffect(const std::string& strName, const CLocale& locale)
{
    if (const std::optional<size_t> position = FindEffectById(strName))
        return position;
    if (strName.empty())
        return std::nullopt;
    const auto& catalogue = EffectCatalogue();
    for (size_t nPosition = 0; nPosition < catalogue.size(); ++nPosition) {
        const CEffectInfo& info = catalogue[nPosition];
        if (strName == std::to_string(nPosition) || strName == info.strName || strName == locale.Encode(info.strName)
            || EqualIgnoringCase(strName, info.strEnglishName))
            return nPosition;
    }
    return std::nullopt;
}

std::optional<CRequest> ParseCommandLine(const std::vector<std::string>& args, const CLocale& locale,
                                         std::string& strError)
{
    const std::optional<std::vector<CWord>> words = SplitWords(args, locale, strError);
    if (!words)
        return std::nullopt;
    CRequest request;
    if (HasFlag(*words, {"--help", "-h"}))
        return request;
    if (HasFlag(*words, {"--version"})) {
        request.command = ECommand::Version;
        return request;
    }
    if (words->empty() || !words->front().strOption.empty()) {
        strError = locale.Say(CLI_TEXT_NO_COMMAND);
        return std::nullopt;
    }
    const std::string& strCommand = words->front().strValue;
    if (strCommand == "help")
        return request;
    if (strCommand == "list") {
        if (words->size() > 1) {
            const CWord& extra = (*words)[1];
            strError = locale.Say(CLI_TEXT_LIST_TAKES_NO_ARGUMENTS,
                                  {extra.strOption.empty() ? extra.strValue : extra.strOption});
            return std::nullopt;
        }
        request.command = ECommand::List;
        return request;
    }
    if (strCommand != "render") {
        strError = locale.Say(CLI_TEXT_UNKNOWN_COMMAND, {strCommand});
        return std::nullopt;
    }
    request.command = ECommand::Render;
    if (!ReadRenderOptions(*words, locale, request, strError) || !CheckRender(request, locale, strError))
        return std::nullopt;
    return request;
}
