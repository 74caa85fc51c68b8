#include "cli/RenderJobs.h"

#include "catalogue/Catalogue.h"
#include "cli/CliTexts.h"
#include "cli/Messages.h"
#include "cli/ShellWord.h"
#include "engine/EffectChain.h"
#include "engine/FileRender.h"
#include "engine/Render.h"
#include "engine/SameFile.h"
#include "engine/SignalCleanup.h"
#include "engine/Texts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int EXIT_USAGE = 2;
constexpr const char* SLIDER_OPTIONS[] = {"--p1", "--p2", "--p3"};

// A source that keeps its first bytes, to tell what a file that is not a WAV
// file we read really is.
class CSniffingSource final : public IByteSource {
public:
    static constexpr size_t HEAD_BYTES = 4096;

    explicit CSniffingSource(IByteSource& source) : m_source(source) {}

    size_t Read(uint8_t* pData, size_t nSize) override
    {
        const size_t nRead = m_source.Read(pData, nSize);
        const size_t nKept = m_bGap ? 0 : std::min(nRead, HEAD_BYTES - m_head.size());
        m_head.insert(m_head.end(), pData, pData + nKept);
        return nRead;
    }
    bool Seek(uint64_t nSize) override
    {
        // What follows a skipped stretch does not belong to the head.
        m_bGap = true;
        return m_source.Seek(nSize);
    }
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

// One bar on the terminal for every render of the request, drawn once they
// have run long enough to need one. Every report comes under its lock, and
// the lines the renders print take the same lock.
class CConsole {
public:
    CConsole(size_t nJobs, bool bShowProgress) : m_afDone(nJobs, 0.0), m_bShowProgress(bShowProgress) {}

    void Progress(size_t nJob, uint64_t nDone, uint64_t nTotal)
    {
        if (!m_bShowProgress)
            return;
        const std::lock_guard lock(m_mutex);
        m_afDone[nJob] = nTotal == 0 ? 0.0 : static_cast<double>(nDone) / static_cast<double>(nTotal);
        m_nStreamBytes = nTotal == 0 ? nDone : m_nStreamBytes;
        Draw();
    }

    // Prints on stderr and on stdout, the bar cleared first.
    void Print(const std::string& strErr, const std::string& strOut, size_t nFinishedJob = SIZE_MAX)
    {
        const std::lock_guard lock(m_mutex);
        Clear();
        if (nFinishedJob != SIZE_MAX)
            m_afDone[nFinishedJob] = 1.0;
        std::fputs(strErr.c_str(), stderr);
        std::fflush(stderr);
        std::fputs(strOut.c_str(), stdout);
        std::fflush(stdout);
    }

    void Clear()
    {
        if (m_bShown)
            std::fprintf(stderr, "\r\033[K");
        m_bShown = false;
    }

private:
    void Draw()
    {
        using namespace std::chrono;
        if (!m_bShown && steady_clock::now() - m_start < milliseconds(300))
            return;
        double fDone = 0.0;
        for (double fJob : m_afDone)
            fDone += fJob;
        const int nPercent = static_cast<int>(fDone * 100.0 / static_cast<double>(m_afDone.size()));
        // A stream of unknown length shows how much has gone through.
        const bool bStream = m_afDone.size() == 1 && m_nStreamBytes != 0;
        const int nShown = bStream ? -1 - static_cast<int>(m_nStreamBytes >> 20) : nPercent;
        if (m_bShown && nShown == m_nShown)
            return;
        m_bShown = true;
        m_nShown = nShown;
        constexpr int WIDTH = 40;
        if (bStream) {
            std::fprintf(stderr, "\r%llu MB", static_cast<unsigned long long>(m_nStreamBytes >> 20));
        } else {
            const int nFilled = nPercent * WIDTH / 100;
            std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<size_t>(nFilled), '#').c_str(),
                         std::string(static_cast<size_t>(WIDTH - nFilled), ' ').c_str(), nPercent);
        }
        std::fflush(stderr);
    }

    std::mutex m_mutex;
    std::vector<double> m_afDone; // each render's share done
    uint64_t m_nStreamBytes = 0;
    bool m_bShowProgress;
    bool m_bShown = false;
    int m_nShown = 0;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// Collects a render's messages as the lines the user reads: the fixed text
// headed by its id, in English a line that says the same, and the file and
// the reason.
class CJobObserver final : public IRenderObserver {
public:
    CJobObserver(const CLocale& locale, CConsole& console, size_t nJob)
        : m_locale(locale), m_console(console), m_nJob(nJob)
    {
    }

    void OnMessage(uint32_t nId, const std::string& strText, const std::string& strDetail) override
    {
        m_strLines += (m_nId != 0 ? "" : "error " + std::to_string(nId) + ": ") + m_locale.Encode(strText) + "\n";
        m_nId = m_nId != 0 ? m_nId : nId;
        const char* pszName = MmioErrorName(nId);
        if (!m_locale.IsJapanese() && (pszName == nullptr || strText != pszName))
            m_strLines += ErrorText(nId, ELanguage::English) + "\n";
        if (!strDetail.empty())
            m_strLines += strDetail + "\n";
    }

    bool OnProgress(uint64_t nDone, uint64_t nTotal) override
    {
        m_console.Progress(m_nJob, nDone, nTotal);
        return true;
    }

    std::string NameOf(const std::string& strPath) const override { return DisplayName(strPath); }

    void Add(const std::string& strLine) { m_strLines += strLine + "\n"; }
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
// source to name a format it does not read, and keeps what -v and the
// header warning tell.
class CJobHook final : public IFileRenderHook {
public:
    IByteSource& Source(IByteSource& source) override { return m_sniffing.emplace(source); }

    void Ended(int32_t nResult, const CWaveReader& reader, const CWaveWriter& writer) override
    {
        m_nResult = nResult;
        m_format = reader.Format();
        m_nDataBytes = writer.DataBytes();
    }

    // Lines that follow the render's own messages.
    std::string Lines(const std::string& strSource, const std::string& strSourceName, const CLocale& locale) const
    {
        if (!m_sniffing)
            return {};
        if (m_nResult == static_cast<int32_t>(ERROR_NOT_WAVE) || m_nResult == static_cast<int32_t>(ERROR_BAD_FORMAT_CHUNK)
            || m_nResult == static_cast<int32_t>(ERROR_UNSUPPORTED_FORMAT)) {
            const std::string strHint = FormatHint(m_sniffing->Head(), strSource, locale);
            return strHint.empty() ? strHint : strHint + "\n";
        }
        return m_nResult == 0 ? HeaderWarning(m_format, strSourceName, locale) : std::string();
    }

    const CFormatBlock& Format() const { return m_format; }
    uint64_t DataBytes() const { return m_nDataBytes; }

private:
    std::optional<CSniffingSource> m_sniffing;
    int32_t m_nResult = 0;
    CFormatBlock m_format;
    uint64_t m_nDataBytes = 0;
};

void SetLevels(CEffect& effect, const CStageRequest& stage)
{
    ::SetLevels(effect, stage.aLevels[0], stage.aLevels[1], stage.aLevels[2]);
}

// The request's effects as one processor: the effect itself where it runs
// alone at full mix, else a chain.
std::unique_ptr<CEffect> MakeEffect(const CRequest& request)
{
    const auto& catalogue = EffectCatalogue();
    if (request.stages.size() == 1 && request.stages[0].nMix == 100) {
        std::unique_ptr<CEffect> pEffect(catalogue[request.stages[0].nEffect].pfnCreate());
        SetLevels(*pEffect, request.stages[0]);
        return pEffect;
    }
    auto pChain = std::make_unique<CEffectChain>();
    for (const CStageRequest& stage : request.stages) {
        const CEffectInfo& info = catalogue[stage.nEffect];
        std::unique_ptr<CEffect> pEffect(info.pfnCreate());
        SetLevels(*pEffect, stage);
        pChain->Add(std::move(pEffect), {stage.nMix, info.delay});
    }
    return pChain;
}

struct CJob {
    std::string strSource;
    std::string strDest;
};

std::string Fixed(double dValue, int nDigits)
{
    char szText[32];
    std::snprintf(szText, sizeof szText, "%.*f", nDigits, dValue);
    return szText;
}

// The -v lines of a render that succeeded.
std::string VerboseLines(const CRequest& request, const CJob& job, const CJobHook& hook, double dSeconds,
                         const CLocale& locale)
{
    const auto& catalogue = EffectCatalogue();
    std::string strLines = DisplayName(job.strSource) + " -> " + DisplayName(job.strDest) + "\n";
    for (size_t nStage = 0; nStage < request.stages.size(); ++nStage) {
        const CStageRequest& stage = request.stages[nStage];
        const CEffectInfo& info = catalogue[stage.nEffect];
        strLines += locale.Say(CLI_TEXT_VERBOSE_EFFECT, {std::to_string(nStage + 1), info.pszId,
                                                         locale.Encode(locale.IsJapanese() ? info.strName
                                                                                           : info.strEnglishName)});
        for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider) {
            const CSliderInfo& slider = info.aSliders[nSlider];
            const double dParam = ParamOfLevel(stage.aLevels[nSlider]);
            strLines += "    " + std::string(SLIDER_OPTIONS[nSlider]) + " " + std::to_string(stage.aLevels[nSlider])
                + " -> " + Fixed(dParam, 2);
            const std::string_view strLabel = locale.IsJapanese() ? slider.strLabel : slider.strEnglishLabel;
            if (!slider.bRead)
                strLines += locale.Say(CLI_TEXT_VERBOSE_NOT_READ);
            else if (!strLabel.empty())
                strLines += " (" + locale.Encode(strLabel) + ")";
            strLines += "\n";
        }
        strLines += "    --mix " + std::to_string(stage.nMix) + "\n";
    }
    const CFormatBlock& format = hook.Format();
    const uint32_t nBytesPerFrame = std::max<uint32_t>(1, format.Channels() * (format.BitsPerSample() / 8u));
    const double dDuration = format.SamplesPerSec() == 0 ? 0.0
        : static_cast<double>(hook.DataBytes() / nBytesPerFrame) / format.SamplesPerSec();
    strLines += locale.Say(format.Channels() == 1 ? CLI_TEXT_VERBOSE_SOURCE_MONO : CLI_TEXT_VERBOSE_SOURCE,
                           {std::to_string(format.BitsPerSample()), std::to_string(format.Channels()),
                            std::to_string(format.SamplesPerSec()), Fixed(dDuration, 3)});
    strLines += locale.Say(CLI_TEXT_VERBOSE_TIME, {Fixed(dSeconds, 3)});
    return strLines;
}

// Warns of every slider given for an effect that does not read it.
std::string SliderWarnings(const CRequest& request, const CLocale& locale)
{
    std::string strWarnings;
    for (const CStageRequest& stage : request.stages) {
        const CEffectInfo& info = EffectCatalogue()[stage.nEffect];
        for (size_t nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider) {
            if (!stage.abLevelGiven[nSlider] || info.aSliders[nSlider].bRead)
                continue;
            strWarnings += locale.Say(CLI_TEXT_SLIDER_NOT_READ, {info.pszId, SLIDER_OPTIONS[nSlider]});
        }
    }
    return strWarnings;
}

unsigned CoreCount()
{
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&cpus)));
    return std::max(1u, std::thread::hardware_concurrency());
}

// A standard stream the render would read or write that is a terminal: the
// keyboard is no sound, and the screen is no place for one. The reason, or
// empty.
std::string TerminalRefusal(const CRequest& request, const CLocale& locale)
{
    if (request.outDir)
        return {};
    if (request.files[0] == "-" && isatty(STDIN_FILENO))
        return locale.Say(CLI_TEXT_STDIN_TERMINAL);
    if (request.files[1] == "-" && isatty(STDOUT_FILENO))
        return locale.Say(CLI_TEXT_STDOUT_TERMINAL);
    return {};
}

// For each job of a batch, the source of the batch that its output is, by
// device and inode, if any: rendering it would destroy that source before,
// or after, its own job reads it.
std::vector<std::optional<size_t>> OutputsThatAreSources(const std::vector<CJob>& jobs)
{
    std::vector<std::optional<CFileId>> sources;
    for (const CJob& job : jobs)
        sources.push_back(FileIdOf(job.strSource));
    std::vector<std::optional<size_t>> matches(jobs.size());
    for (size_t nJob = 0; nJob < jobs.size(); ++nJob) {
        const std::optional<CFileId> output = FileIdOf(jobs[nJob].strDest);
        for (size_t nSource = 0; output && nSource < jobs.size() && !matches[nJob]; ++nSource) {
            if (sources[nSource] == output)
                matches[nJob] = nSource;
        }
    }
    return matches;
}

} // namespace

int RunRenders(const CRequest& request, const CLocale& locale)
{
    if (const std::string strRefusal = TerminalRefusal(request, locale); !strRefusal.empty()) {
        std::fprintf(stderr, "kilnmoor-cli: %s\n%s", strRefusal.c_str(), UsageText(locale).c_str());
        return EXIT_USAGE;
    }
    RemoveTemporaryFilesOnSignals();
    const bool bBatch = request.outDir.has_value();
    std::vector<CJob> jobs;
    if (bBatch) {
        for (const std::string& strSource : request.files)
            jobs.push_back({strSource,
                            (std::filesystem::path(*request.outDir) / std::filesystem::path(strSource).filename()).string()});
    } else {
        jobs.push_back({request.files[0], request.files[1]});
    }
    // Every output against every source, before any job starts.
    const std::vector<std::optional<size_t>> sourceOutputs = OutputsThatAreSources(jobs);
    CConsole console(jobs.size(), !request.bQuiet && isatty(STDERR_FILENO));
    console.Print(SliderWarnings(request, locale), {});

    std::atomic<size_t> nNext{0};
    std::atomic<bool> bAnyFailed{false};
    const auto work = [&] {
        for (size_t nJob = nNext++; nJob < jobs.size(); nJob = nNext++) {
            const CJob& job = jobs[nJob];
            CJobObserver observer(locale, console, nJob);
            CJobHook hook;
            const auto start = std::chrono::steady_clock::now();
            int32_t nResult = RENDER_UNEXPECTED;
            try {
                if (const std::optional<size_t> nSource = sourceOutputs[nJob]) {
                    nResult = static_cast<int32_t>(
                        ReportError(observer, ERROR_SAME_FILE,
                                    SameFileDetail(DisplayName(job.strDest), DisplayName(jobs[*nSource].strSource))));
                } else {
                    const std::unique_ptr<CEffect> pEffect = MakeEffect(request);
                    nResult = RenderFile(*pEffect, job.strSource, job.strDest, observer, {!bBatch, &hook});
                }
            } catch (...) {
                ReportError(observer, ERROR_CREATE_DEST);
            }
            const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (nResult != 0)
                bAnyFailed = true;
            const std::string strSourceName = bBatch || job.strSource != "-" ? DisplayName(job.strSource) : "stdin";
            std::string strErr = observer.Lines() + hook.Lines(job.strSource, strSourceName, locale);
            if (nResult == 0 && request.bVerbose)
                strErr += VerboseLines(request, job, hook, dSeconds, locale);
            std::string strOut;
            if (bBatch)
                strOut = (nResult == 0 ? "ok      " : "failed  ") + DisplayName(job.strSource) + " -> "
                    + DisplayName(job.strDest)
                    + (nResult != 0 ? " (error " + std::to_string(observer.FailureId()) + ")" : "") + "\n";
            console.Print(strErr, strOut, nJob);
        }
    };
    const unsigned nThreads = std::min<unsigned>(request.nJobs != 0 ? request.nJobs : CoreCount(),
                                                 static_cast<unsigned>(jobs.size()));
    if (nThreads <= 1) {
        work();
    } else {
        std::vector<std::thread> threads;
        for (unsigned i = 0; i < nThreads; ++i)
            threads.emplace_back(work);
        for (std::thread& thread : threads)
            thread.join();
    }
    console.Print({}, {});
    return bAnyFailed ? 1 : 0;
}
