/*
 * Prints the list of presets, or renders each factory preset over a sample and prints a digest of
 * the result. RunPresets chooses between the two: the list takes the user's presets from
 * LoadUserPresets and is built whole by PresetsText before it is printed, while the check works
 * from the catalogue and a sample file alone, so a faulty preset file doesn't affect it.
 */
#include "cli/PresetsCommand.h"

#include "catalogue/Presets.h"
#include "cli/CliTexts.h"
#include "cli/Console.h"
#include "cli/HelpText.h"
#include "cli/JobReport.h"
#include "cli/Sha256.h"
#include "cli/ShellWord.h"
#include "engine/FileRender.h"
#include "engine/MemoryStreams.h"
#include "engine/Render.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// A preset's entry: its line, then its names, the locale's language first.
std::string Entry(const std::string& strLine, std::string_view strFirst, std::string_view strSecond)
{
    std::string strEntry = "  " + strLine;
    // Pads the names to column 22: "  wow 40 60 30" is 14 characters and gets 8 spaces. A line
    // that already reaches the column gets 2, so it never runs into the name.
    strEntry += std::string(strEntry.size() < 22 ? 22 - strEntry.size() : 2, ' ');
    strEntry += std::string(strFirst);
    if (!strSecond.empty())
        strEntry += " (" + std::string(strSecond) + ")";
    return strEntry + "\n";
}

// Renders every factory preset over strSample; the digests on stdout, any
// failure's messages on stderr.
int CheckPresets(const std::string& strSample, const CLocale& locale)
{
    CConsole console(1, false);
    const auto& catalogue = EffectCatalogue();
    for (size_t nEffect = 0; nEffect < catalogue.size(); ++nEffect) {
        for (const CPresetInfo& preset : catalogue[nEffect].presets) {
            CJobObserver observer(locale, console, 0);
            // Starts as a failure, so a source that doesn't open, or an exception before Render
            // returns, ends the check with status 1.
            int32_t nResult = RENDER_UNEXPECTED;
            CMemorySink sink;
            try {
                // Opened again for each preset, with a new effect and sink, so nothing left from
                // one render can alter the next digest.
                const std::unique_ptr<CFileSource> pSource = OpenSourceFile(strSample, DisplayName(strSample), observer);
                if (pSource != nullptr) {
                    const std::unique_ptr<CEffect> pEffect = catalogue[nEffect].pfnCreate();
                    SetLevels(*pEffect, preset.aLevels[0], preset.aLevels[1], preset.aLevels[2]);
                    CWaveReader reader(*pSource);
                    CWaveWriter writer(sink);
                    nResult = Render(*pEffect, reader, writer, observer);
                }
            } catch (...) {
                ReportError(observer, ERROR_CREATE_DEST);
            }
            if (nResult != 0) {
                // The first failure ends the check; digests printed before it stay on stdout.
                console.Print(observer.Lines(), {});
                return 1;
            }
            const std::vector<uint8_t>& bytes = sink.Bytes();
            // Digest, two spaces and a label, the layout sha256sum uses, with the preset's line
            // where the file name would be.
            console.Print({}, Sha256Hex(bytes.data(), bytes.size()) + "  " + PresetLineText(nEffect, preset) + "\n");
        }
    }
    return 0;
}

} // namespace

std::string PresetsText(const CUserPresets& user, const CLocale& locale)
{
    const bool bJapanese = locale.IsJapanese();
    std::string strText;
    const auto& catalogue = EffectCatalogue();
    for (size_t nEffect = 0; nEffect < catalogue.size(); ++nEffect) {
        const CEffectInfo& info = catalogue[nEffect];
        if (info.presets.empty())
            continue;
        strText += std::string(bJapanese ? info.strName : info.strEnglishName) + " (" + info.pszId + ")\n";
        for (const CPresetInfo& preset : info.presets)
            strText += bJapanese ? Entry(PresetLineText(nEffect, preset), preset.strName, preset.strEnglishName)
                                 : Entry(PresetLineText(nEffect, preset), preset.strEnglishName, preset.strName);
    }
    // Has to come before the user's part is added, else the user's own names would go through
    // Encode as well.
    strText = locale.Encode(strText);
    // Tests the file rather than the presets, so a file without any still gets its heading.
    if (!user.strFile.empty()) {
        // The user's names and the file's name are written as they are.
        strText += locale.Say(CLI_TEXT_YOUR_PRESETS, {DisplayName(user.strFile)});
        for (const CUserPreset& preset : user.presets)
            strText += Entry(PresetLineText(preset.line), preset.strName, {});
    }
    return strText;
}

std::string BundledSample()
{
    std::error_code error;
    // On Linux this link leads to the running program's own file, so the search doesn't depend on
    // the working directory or on how the program was called.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    // For a program at /usr/bin/x this tries /usr/share/kilnmoor/demo.wav, then
    // /usr/bin/share/kilnmoor/demo.wav. The second fits a build folder that holds both the program
    // and share.
    for (const std::filesystem::path& candidate : {program.parent_path().parent_path() / "share/kilnmoor/demo.wav",
                                                   program.parent_path() / "share/kilnmoor/demo.wav"}) {
        // With the error argument, a path that can't be examined counts as no file instead of
        // throwing, and the next one is tried.
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate.string();
    }
    return {};
}

int RunPresets(const CRequest& request, const CLocale& locale)
{
    if (request.bCheck) {
        // A file given on the command line takes the place of the bundled sample; its digests then
        // compare only with those of the same file.
        const std::string strSample = !request.files.empty() ? request.files[0] : BundledSample();
        if (strSample.empty())
            return ReportUsageError(locale.Say(CLI_TEXT_NO_BUNDLED_SAMPLE), locale);
        return CheckPresets(strSample, locale);
    }
    std::string strError;
    const std::optional<CUserPresets> user = LoadUserPresets(request, locale, strError);
    if (!user)
        return ReportUsageError(strError, locale, false);
    std::fputs(PresetsText(*user, locale).c_str(), stdout);
    return 0;
}
