// kilnmoor-cli: renders WAV files through Kilnmoor's effects from the command
// line, with the same engine and the same messages as the desktop program.

#include "cli/CommandLine.h"
#include "cli/HelpText.h"
#include "cli/PresetFile.h"
#include "cli/PresetsCommand.h"
#include "cli/RenderJobs.h"
#include "engine/StandardDescriptors.h"

#include <cstdio>
#include <string>
#include <vector>

// Parses the arguments into one request, applies presets to it, then runs its one command; a
// failure in either step returns through ReportUsageError with the text left in strError.
int main(int argc, char** argv)
{
    // Comes first because POSIX gives a newly opened file the lowest free descriptor: with 1
    // closed, that file would receive what is printed to stdout.
    OpenClosedStandardDescriptors();
    const CLocale locale = LocaleFromEnvironment();
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string strError;
    std::optional<CRequest> request = ParseCommandLine(args, locale, strError);
    if (!request)
        return ReportUsageError(strError, locale);
    // Runs for every command, Help and Version too, so a failure here comes before any of their
    // output.
    if (!ApplyPresets(*request, locale, strError))
        return ReportUsageError(strError, locale, false);
    switch (request->command) {
    case ECommand::Help:
        std::fputs(HelpText(locale).c_str(), stdout);
        return 0;
    case ECommand::Version:
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    case ECommand::List:
        std::fputs(ListText(locale).c_str(), stdout);
        return 0;
    case ECommand::Presets:
        return RunPresets(*request, locale);
    case ECommand::Render:
        return RunRenders(*request, locale);
    }
    // Reached only if command matches no case, as each case returns.
    return 0;
}
