#pragma once

// The command line of kilnmoor-cli, read into a request without side effects.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The language of the help, the usage errors and the lines that follow the
// fixed Japanese messages.
enum class ELanguage { Japanese, English };

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty: a
// value starting with "ja" means Japanese, any other English, whether or not
// that locale is installed.
ELanguage LanguageFromEnvironment();

enum class ECommand { Help, Version, List, Render };

constexpr int SLIDER_COUNT = 3;

// One --effect with the options that belong to it.
struct CStageRequest {
    size_t nEffect = 0;                          // list position
    int aLevels[SLIDER_COUNT] = {0, 100, 100};   // slider heights, 100 at the top
    bool abLevelGiven[SLIDER_COUNT] = {};        // set on the command line
    int nMix = 100;                              // percent of the effect's output
    bool bMixGiven = false;
};

// The most renders a batch runs at once.
constexpr unsigned MAX_JOBS = 64;

struct CRequest {
    ECommand command = ECommand::Help;
    std::vector<std::string> files; // source and destination, or a batch's sources
    std::string strOutDir;          // a batch: every source rendered into this folder
    std::vector<CStageRequest> stages;
    unsigned nJobs = 0; // renders at once; 0 for one per core
    bool bQuiet = false;
    bool bVerbose = false;
};

// The request, or nullopt with the reason in strError.
std::optional<CRequest> ParseCommandLine(const std::vector<std::string>& args, ELanguage language,
                                         std::string& strError);

// A slider height or a mix: an integer 0 to 100, written in plain digits.
std::optional<int> ParseLevel(const std::string& strText);

// The list position of an effect given by id (in any case), position or
// displayed name.
std::optional<size_t> FindEffect(const std::string& strName);

std::string UsageText(ELanguage language);
std::string HelpText(ELanguage language);
std::string ListText(ELanguage language);
std::string VersionText();
