#pragma once

// What a render of kilnmoor-cli tells the user besides its sound: the
// engine's messages as the observer collects them, what the hook adds (what
// a source that is not a WAV file we read really is, a header whose fields
// disagree), the -v lines, a batch's result line, and before any render the
// warnings for sliders an effect does not read.

#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/Locale.h"
#include "engine/FileRender.h"
#include "engine/RenderObserver.h"
#include "engine/WaveFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A source that keeps its first bytes, to tell what a file that is not a WAV
// file we read really is.
class CSniffingSource final : public IByteSource {
public:
    static constexpr size_t HEAD_BYTES = 4096;

    explicit CSniffingSource(IByteSource& source) : m_source(source) {}

    size_t Read(uint8_t* pData, size_t nSize) override;
    bool Seek(uint64_t nSize) override;
    void Close() override { m_source.Close(); }
    bool IsStream() const override { return m_source.IsStream(); }
    std::optional<uint64_t> Length() const override { return m_source.Length(); }
    std::string Name() const override { return m_source.Name(); }
    int LastError() const override { return m_source.LastError(); }

    const std::vector<uint8_t>& Head() const { return m_head; }

private:
    IByteSource& m_source;
    std::vector<uint8_t> m_head;
    bool m_bGap = false;
};

// Collects a render's messages as the lines the user reads: the fixed text
// headed by its id, in English a line that says the same, and the file and
// the reason. Progress goes to the console's bar.
class CJobObserver final : public IRenderObserver {
public:
    CJobObserver(const CLocale& locale, CConsole& console, size_t nJob)
        : m_locale(locale), m_console(console), m_nJob(nJob)
    {
    }

    void OnMessage(uint32_t nId, const std::string& strText, const std::string& strDetail) override;
    bool OnProgress(uint64_t nDone, uint64_t nTotal) override;
    std::string NameOf(const std::string& strPath) const override;

    const std::string& Lines() const { return m_strLines; }
    // The id of the failure told, or 0.
    uint32_t FailureId() const { return m_nId; }

private:
    const CLocale& m_locale;
    CConsole& m_console;
    size_t m_nJob;
    uint32_t m_nId = 0;
    std::string m_strLines;
};

// What the command line adds to a file render: it reads along with the
// source to name a format it does not read, and keeps what -v, the header
// warning and the note on a converted source tell.
class CJobHook final : public IFileRenderHook {
public:
    // bQuiet leaves out the note on a source whose format the output does
    // not keep.
    explicit CJobHook(bool bQuiet = false) : m_bQuiet(bQuiet) {}

    IByteSource& Source(IByteSource& source) override { return m_sniffing.emplace(source); }
    void Ended(int32_t nResult, const CWaveReader& reader, const CWaveWriter& writer) override;

    // Lines that follow the render's own messages: strSource as the command
    // line gave it, strSourceName as the messages name it.
    std::string Lines(const std::string& strSource, const std::string& strSourceName, const CLocale& locale) const;

    // The output's format block, and what the source's "fmt " chunk said.
    const CFormatBlock& Format() const { return m_format; }
    const CSourceFormat& Source() const { return m_source; }
    uint64_t DataBytes() const { return m_nDataBytes; }

private:
    bool m_bQuiet;
    std::optional<CSniffingSource> m_sniffing;
    int32_t m_nResult = 0;
    CFormatBlock m_format;
    CSourceFormat m_source;
    bool m_bFoundFormat = false;
    uint64_t m_nDataBytes = 0;
};

// The -v lines of a render of strSource into strDest that succeeded in
// dSeconds.
std::string VerboseLines(const CRequest& request, const std::string& strSource, const std::string& strDest,
                         const CJobHook& hook, double dSeconds, const CLocale& locale);

// A batch's line on stdout for one file: "ok" or "failed" with the error id.
std::string ResultLine(int32_t nResult, uint32_t nFailureId, const std::string& strSource, const std::string& strDest);

// Warns of every slider given for an effect that does not read it.
std::string SliderWarnings(const CRequest& request, const CLocale& locale);
