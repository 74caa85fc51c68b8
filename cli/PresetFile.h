#pragma once

// The user's own presets and the presets a command line names. A preset
// file is plain text, one preset a line, its name, "=" and its line:
//
//     # my sounds
//     tape wobble = wow 40 60 30
//     ロボ声 = monster 90 10 60
//
// Blank lines and lines starting with "#" are left out; every other line
// must be a preset, else the file is refused with the line's number. Unless
// --preset-file names another, the file is $XDG_CONFIG_HOME/kilnmoor/presets
// (~/.config/kilnmoor/presets where that is not set), and having none is
// having no presets of one's own.

#include "catalogue/Presets.h"
#include "cli/CommandLine.h"
#include "cli/Locale.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CUserPreset {
    std::string strName;
    CPresetLine line;
};

struct CUserPresets {
    std::string strFile; // where they were read from; empty when there was no file
    std::vector<CUserPreset> presets;
};

// The default file, or empty when neither XDG_CONFIG_HOME nor HOME says
// where it would be.
std::string DefaultPresetFile();

// The presets of strText, the contents of strFile; nullopt with the reason,
// which names the file and the line, in strError.
std::optional<std::vector<CUserPreset>> ParsePresetFile(std::string_view strText, const std::string& strFile,
                                                        const CLocale& locale, std::string& strError);

// The presets of the file the request names, else of the default file where
// it exists; nullopt with the reason in strError.
std::optional<CUserPresets> LoadUserPresets(const CRequest& request, const CLocale& locale, std::string& strError);

// The preset strGiven names: one of the user's by name, else a factory one
// by its Japanese or English name, else a preset's line; nullopt when it is
// none of them.
std::optional<CPresetLine> FindPreset(const std::string& strGiven, const CUserPresets& user, const CLocale& locale);

// Gives every stage of the request that names a preset its effect, and the
// preset's level for each slider the command line leaves to it. Reads the
// user's presets when a stage names one or the request names a file; false
// with the reason in strError.
bool ApplyPresets(CRequest& request, const CLocale& locale, std::string& strError);
