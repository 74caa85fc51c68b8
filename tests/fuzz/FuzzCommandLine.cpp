// The command line of kilnmoor-cli, parsed from any words: options and their
// values in both spellings, "--", "-", repeated effects, --mix, -j, --out-dir,
// bytes that are no text at all. Parsing only: it must not touch the file
// system, and must give the same request or usage error every time and in
// both languages. A request must hold only what the renders can take, and
// written back as a command line it must parse into itself.
//
// Input: the words, separated by NUL bytes.

#include "catalogue/Catalogue.h"
#include "cli/CommandLine.h"
#include "tests/fuzz/FileSystemFence.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace kilnmoor::fuzz;

namespace {

constexpr size_t MAX_WORDS = 64;
constexpr size_t MAX_INPUT_BYTES = 4096;
// Japanese in UTF-8, which needs no converter: the parser itself reads no
// locale files.
const CLocale JAPANESE{ELanguage::Japanese, {}};

void OnFileSystemCall(const char* pszFunction)
{
    Fail(std::string("the parser called ") + pszFunction + "()");
}

struct CParse {
    std::optional<CRequest> request;
    std::string strError;
};

CParse Parse(const std::vector<std::string>& args, const CLocale& locale)
{
    CParse parse;
    const CFileSystemFence fence(OnFileSystemCall);
    parse.request = ParseCommandLine(args, locale, parse.strError);
    return parse;
}

bool SameStage(const CStageRequest& a, const CStageRequest& b)
{
    return a.nEffect == b.nEffect && std::equal(std::begin(a.aLevels), std::end(a.aLevels), std::begin(b.aLevels))
        && std::equal(std::begin(a.abLevelGiven), std::end(a.abLevelGiven), std::begin(b.abLevelGiven))
        && a.nMix == b.nMix && a.bMixGiven == b.bMixGiven;
}

bool SameRequest(const CRequest& a, const CRequest& b)
{
    return a.command == b.command && a.files == b.files && a.outDir == b.outDir
        && std::equal(a.stages.begin(), a.stages.end(), b.stages.begin(), b.stages.end(), SameStage)
        && a.nJobs == b.nJobs && a.bQuiet == b.bQuiet && a.bVerbose == b.bVerbose;
}

bool SameParse(const CParse& a, const CParse& b)
{
    if (a.request.has_value() != b.request.has_value())
        return false;
    return a.request ? SameRequest(*a.request, *b.request) : a.strError == b.strError;
}

std::string Quoted(const std::vector<std::string>& args)
{
    std::string strText;
    for (const std::string& strArg : args) {
        strText += " '";
        for (const char ch : strArg) {
            if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) >= 0x7F) {
                char szEscape[8];
                std::snprintf(szEscape, sizeof szEscape, "\\x%02x", static_cast<unsigned char>(ch));
                strText += szEscape;
            } else {
                strText += ch;
            }
        }
        strText += "'";
    }
    return strText;
}

// What the renders can take: a known effect at levels and a mix of 0 to 100
// each, a source and a destination or a batch's sources, at most MAX_JOBS;
// no file name empty, and every source of a batch ending in a file's name.
// Of the other commands only presets --check takes a file, the one it checks.
std::string Unrenderable(const CRequest& request)
{
    if (request.command == ECommand::Presets)
        return request.stages.empty() && request.files.size() <= (request.bCheck ? 1u : 0u)
            ? ""
            : "presets with an effect, or a file it does not check";
    if (request.command != ECommand::Render)
        return request.stages.empty() && request.files.empty() ? "" : "a command other than render with files";
    if (request.stages.empty())
        return "a render without an effect";
    for (const CStageRequest& stage : request.stages) {
        if (stage.nEffect >= EFFECT_COUNT || stage.nMix < 0 || stage.nMix > 100)
            return "an effect or mix out of range";
        for (const int nLevel : stage.aLevels) {
            if (nLevel < 0 || nLevel > 100)
                return "a level out of range";
        }
    }
    if (request.nJobs > MAX_JOBS)
        return "too many jobs";
    if (!request.outDir ? request.files.size() != 2 : request.files.empty())
        return std::to_string(request.files.size()) + " files";
    if (request.outDir && std::find(request.files.begin(), request.files.end(), "-") != request.files.end())
        return "a batch reading standard input";
    if (std::find(request.files.begin(), request.files.end(), "") != request.files.end())
        return "an empty file name";
    for (const std::string& strFile : request.files) {
        const std::string strName = std::filesystem::path(strFile).filename().string();
        if (request.outDir && (strName.empty() || strName == "." || strName == ".."))
            return "a batch source with no file name";
    }
    return {};
}

// The request as a command line: every option spelled out, the files after "--".
std::vector<std::string> Written(const CRequest& request)
{
    static constexpr const char* LEVEL_OPTIONS[] = {"--p1", "--p2", "--p3"};
    std::vector<std::string> args = {"render"};
    if (request.bQuiet)
        args.emplace_back("-q");
    if (request.bVerbose)
        args.emplace_back("--verbose");
    if (request.nJobs != 0)
        args.push_back("--jobs=" + std::to_string(request.nJobs));
    if (request.outDir)
        args.insert(args.end(), {"--out-dir", *request.outDir});
    for (const CStageRequest& stage : request.stages) {
        args.insert(args.end(), {"--effect", EffectCatalogue()[stage.nEffect].pszId});
        for (size_t nSlider = 0; nSlider < 3; ++nSlider) {
            if (stage.abLevelGiven[nSlider])
                args.insert(args.end(), {LEVEL_OPTIONS[nSlider], std::to_string(stage.aLevels[nSlider])});
        }
        if (stage.bMixGiven)
            args.push_back("--mix=" + std::to_string(stage.nMix));
    }
    args.emplace_back("--");
    args.insert(args.end(), request.files.begin(), request.files.end());
    return args;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize > MAX_INPUT_BYTES)
        return 0;
    std::vector<std::string> args(1);
    for (size_t i = 0; i < nSize; ++i) {
        if (pData[i] != '\0') {
            args.back() += static_cast<char>(pData[i]);
        } else if (args.size() == MAX_WORDS) {
            break;
        } else {
            args.emplace_back();
        }
    }
    if (nSize == 0)
        args.clear();

    const CParse first = Parse(args, CLocale{});
    if (!SameParse(Parse(args, CLocale{}), first))
        Fail("a second parse differs:" + Quoted(args));
    const CParse japanese = Parse(args, JAPANESE);
    if (japanese.request.has_value() != first.request.has_value()
        || (first.request && !SameRequest(*japanese.request, *first.request)))
        Fail("the Japanese parse differs:" + Quoted(args));
    if (!first.request) {
        if (first.strError.empty() || japanese.strError.empty())
            Fail("a usage error without a reason:" + Quoted(args));
        return 0;
    }
    const CRequest& request = *first.request;
    if (const std::string strWhy = Unrenderable(request); !strWhy.empty())
        Fail("parsed into " + strWhy + ":" + Quoted(args));
    if (request.command == ECommand::Render) {
        const std::vector<std::string> written = Written(request);
        const CParse again = Parse(written, CLocale{});
        if (!again.request || !SameRequest(*again.request, request))
            Fail("written back as" + Quoted(written) + " it parses otherwise (" + again.strError + "):" + Quoted(args));
    }
    return 0;
}
