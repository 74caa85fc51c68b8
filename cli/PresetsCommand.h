#pragma once

// kilnmoor-cli presets: every effect's factory presets with their lines,
// then the user's own; with --check, the SHA-256 of each factory preset's
// render of the bundled sample, which any host's render of the same preset
// matches.

#include "cli/CommandLine.h"
#include "cli/Locale.h"
#include "cli/PresetFile.h"

#include <string>

// The list, in the locale's language and character set.
std::string PresetsText(const CUserPresets& user, const CLocale& locale);

// The bundled sample, examples/demo.wav: installed in share/kilnmoor beside
// the program's bin folder, and copied into the build folder by the build.
// Empty when it is in neither place.
std::string BundledSample();

// Lists the presets, or checks them; returns the exit status.
int RunPresets(const CRequest& request, const CLocale& locale);
