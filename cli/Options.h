#pragma once

// kilnmoor-cli's commands and options, one row each. The parser reads its
// words by these rows and --help lists them from here; the bash completion
// (kilnmoor-cli.bash), the manual page and the fuzz dictionary offer the same
// words, which tests/cli/CliOptionsTest.cpp holds them to.
//
// A new option is a row here, what --help says of it in CliTexts.h, and the
// case that applies what it sets in CommandLine.cpp; a new command is a row
// in COMMANDS and its case in main.cpp.

#include "catalogue/Catalogue.h"
#include "cli/CliTexts.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

// What a request asks for: a command, or --version.
enum class ECommand { Help, Version, List, Render, Presets };

struct CCommandInfo {
    std::string_view strName;
    ECommand command;
    const CCliText* pHelp; // what --help says of it; nullptr for a command it leaves out
};

inline constexpr CCommandInfo COMMANDS[] = {
    {"render", ECommand::Render, &CLI_TEXT_HELP_RENDER},
    {"list", ECommand::List, &CLI_TEXT_HELP_LIST},
    {"presets", ECommand::Presets, &CLI_TEXT_HELP_PRESETS},
    {"help", ECommand::Help, nullptr},
};

// What an option sets. --help and --version count wherever they stand, the
// rest only after the commands the row names.
enum class EOptionSets { Help, Version, Effect, Preset, Level, Mix, PresetFile, Check, OutDir, Jobs, Quiet, Verbose };

// The commands an option belongs to.
constexpr unsigned FOR_RENDER = 1;
constexpr unsigned FOR_PRESETS = 2;

struct COptionInfo {
    std::string_view strName;  // as --help and the usage spell it
    std::string_view strAlias; // the other spelling, or empty
    // The word --help gives the option's value; empty for an option that
    // takes none. The value is the next word, or the rest of the word after
    // "=" ("--mix=50"); after a short spelling, also the rest of the word
    // ("-j4").
    CCliText value;
    EOptionSets sets;
    size_t nSlider;        // of a level: 0 the left slider, 1 the middle one, 2 the right one
    const CCliText* pHelp; // what --help says of it; nullptr for an option it leaves out
    unsigned nFor = FOR_RENDER;

    constexpr bool TakesValue() const { return !value.strEnglish.empty(); }
};

// In the order --help lists them.
inline constexpr COptionInfo OPTIONS[] = {
    {"--effect", "", {"効果", "ID"}, EOptionSets::Effect, 0, &CLI_TEXT_HELP_EFFECT},
    {"--preset", "", {"名前", "NAME"}, EOptionSets::Preset, 0, &CLI_TEXT_HELP_PRESET},
    {"--p1", "", {"レベル", "N"}, EOptionSets::Level, 0, &CLI_TEXT_HELP_LEVEL},
    {"--p2", "", {"レベル", "N"}, EOptionSets::Level, 1, &CLI_TEXT_HELP_LEVEL},
    {"--p3", "", {"レベル", "N"}, EOptionSets::Level, 2, &CLI_TEXT_HELP_LEVEL},
    {"--mix", "", {"割合", "P"}, EOptionSets::Mix, 0, &CLI_TEXT_HELP_MIX},
    {"--preset-file", "", {"ファイル", "FILE"}, EOptionSets::PresetFile, 0, &CLI_TEXT_HELP_PRESET_FILE,
     FOR_RENDER | FOR_PRESETS},
    {"--check", "", {}, EOptionSets::Check, 0, &CLI_TEXT_HELP_CHECK, FOR_PRESETS},
    {"--out-dir", "", {"フォルダ", "DIR"}, EOptionSets::OutDir, 0, &CLI_TEXT_HELP_OUT_DIR},
    {"-j", "--jobs", {"数", "N"}, EOptionSets::Jobs, 0, &CLI_TEXT_HELP_JOBS},
    {"--quiet", "-q", {}, EOptionSets::Quiet, 0, &CLI_TEXT_HELP_QUIET},
    {"-v", "--verbose", {}, EOptionSets::Verbose, 0, &CLI_TEXT_HELP_VERBOSE},
    {"--version", "", {}, EOptionSets::Version, 0, &CLI_TEXT_HELP_VERSION, FOR_RENDER | FOR_PRESETS},
    {"--help", "-h", {}, EOptionSets::Help, 0, nullptr, FOR_RENDER | FOR_PRESETS},
};

// The row of an option by either spelling, or nullptr.
constexpr const COptionInfo* FindOption(std::string_view strSpelling)
{
    for (const COptionInfo& option : OPTIONS) {
        if (strSpelling == option.strName || (!option.strAlias.empty() && strSpelling == option.strAlias))
            return &option;
    }
    return nullptr;
}

// The first row that sets sets.
constexpr const COptionInfo* FindOption(EOptionSets sets)
{
    for (const COptionInfo& option : OPTIONS) {
        if (option.sets == sets)
            return &option;
    }
    return nullptr;
}

inline constexpr const COptionInfo& MIX_OPTION = *FindOption(EOptionSets::Mix);

// The row of each slider's option, left to right.
inline constexpr std::array<size_t, SLIDER_COUNT> SLIDER_ROWS = [] {
    std::array<size_t, SLIDER_COUNT> rows{};
    rows.fill(std::size(OPTIONS));
    for (size_t nRow = 0; nRow < std::size(OPTIONS); ++nRow) {
        if (OPTIONS[nRow].sets == EOptionSets::Level)
            rows[OPTIONS[nRow].nSlider] = nRow;
    }
    return rows;
}();
static_assert(std::find(SLIDER_ROWS.begin(), SLIDER_ROWS.end(), std::size(OPTIONS)) == SLIDER_ROWS.end(),
              "every slider has an option that sets it");

// The option that sets slider nSlider (0 left, 1 middle, 2 right).
constexpr const COptionInfo& SliderOption(size_t nSlider)
{
    return OPTIONS[SLIDER_ROWS[nSlider]];
}
