#pragma once

// The command line of kilnmoor-cli, read into a request without side effects,
// word by word as the rows of Options.h say.

#include "catalogue/Catalogue.h"
#include "cli/Locale.h"
#include "cli/Options.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A mix is the percent of a stage's sound that is its effect's; at full mix
// the stage is its effect alone.
constexpr int MIX_FULL = 100;

// One --effect with the options that belong to it.
struct CStageRequest {
    size_t nEffect = 0;                          // list position
    std::array<int32_t, SLIDER_COUNT> aLevels = START_LEVELS; // slider heights, LEVEL_MAX at the top
    bool abLevelGiven[SLIDER_COUNT] = {};                      // set on the command line
    int nMix = MIX_FULL;
    bool bMixGiven = false;
    // The preset it was chosen by, as given (a name or a line), or empty.
    // Once the request is read the preset gives the effect and every level
    // the command line does not (ApplyPresets, PresetFile.h).
    std::string strPreset;

    bool operator==(const CStageRequest&) const = default;
};

// The most renders a batch runs at once.
constexpr unsigned MAX_JOBS = 64;

struct CRequest {
    ECommand command = ECommand::Help;
    std::vector<std::string> files;        // source and destination, or a batch's sources
    std::optional<std::string> outDir;     // a batch: every source rendered into this folder
    std::vector<CStageRequest> stages;
    unsigned nJobs = 0; // renders at once; 0 for one per core
    bool bQuiet = false;
    bool bVerbose = false;
    std::optional<std::string> presetFile; // the user's presets, in place of the default file
    bool bCheck = false;                   // presets --check

    bool operator==(const CRequest&) const = default;
};

// The request, or nullopt with the reason in strError, in the locale's
// language and character set. Reads nothing but its arguments: whatever
// needs the file system is checked when the request is carried out.
std::optional<CRequest> ParseCommandLine(const std::vector<std::string>& args, const CLocale& locale,
                                         std::string& strError);

// The list position of an effect given by id, position or displayed name,
// Japanese or English, as list shows it in any locale; ids and English names
// in any case.
std::optional<size_t> FindEffect(const std::string& strName, const CLocale& locale);
