#include "cli/RenderJobs.h"

#include "catalogue/Catalogue.h"
#include "cli/Messages.h"
#include "cli/SignalCleanup.h"
#include "engine/EffectChain.h"
#include "engine/FileStreams.h"
#include "engine/Render.h"
#include "engine/Texts.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int SLIDER_RANGE = 100;
// The result of a render refused because it would write over its source.
constexpr int32_t RENDER_SAME_FILE = -2;
// The message the desktop program shows for the same refusal.
constexpr const char* MSG_NO_OVERWRITE = "m(__)m:入力ファイルの上書きには対応していません。";
constexpr const char* SLIDER_OPTIONS[] = {"--p1", "--p2", "--p3"};

const char* Say(ELanguage language, const char* pszJapanese, const char* pszEnglish)
{
    return language == ELanguage::Japanese ? pszJapanese : pszEnglish;
}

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
    CJobObserver(ELanguage language, CConsole& console, size_t nJob)
        : m_language(language), m_console(console), m_nJob(nJob)
    {
    }

    void OnMessage(uint32_t nId, const std::string& strText, const std::string& strDetail) override
    {
        m_strLines += m_bHeaded ? strText + "\n" : "error " + std::to_string(nId) + ": " + strText + "\n";
        m_bHeaded = true;
        const char* pszName = MmioErrorName(nId);
        if (m_language == ELanguage::English && (pszName == nullptr || strText != pszName))
            m_strLines += EnglishErrorText(nId) + "\n";
        if (!strDetail.empty())
            m_strLines += strDetail + "\n";
    }

    bool OnProgress(uint64_t nDone, uint64_t nTotal) override
    {
        m_console.Progress(m_nJob, nDone, nTotal);
        return true;
    }

    void Add(const std::string& strLine) { m_strLines += strLine + "\n"; }
    const std::string& Lines() const { return m_strLines; }

private:
    ELanguage m_language;
    CConsole& m_console;
    size_t m_nJob;
    bool m_bHeaded = false;
    std::string m_strLines;
};

// What -v tells of a render.
struct CFacts {
    CFormatBlock format;
    uint64_t nDataBytes = 0;
    double dSeconds = 0.0;
};

// Whether two paths name one file, links followed: the same device and inode.
bool SameFile(const std::string& strSource, const std::string& strDest)
{
    struct stat source {};
    struct stat dest {};
    return stat(strSource.c_str(), &source) == 0 && stat(strDest.c_str(), &dest) == 0 && S_ISREG(source.st_mode)
        && source.st_dev == dest.st_dev && source.st_ino == dest.st_ino;
}

void SetLevels(CEffect& effect, const CStageRequest& stage)
{
    effect.SetParam1(SLIDER_RANGE - stage.aLevels[0], SLIDER_RANGE);
    effect.SetParam2(SLIDER_RANGE - stage.aLevels[1], SLIDER_RANGE);
    effect.SetParam3(SLIDER_RANGE - stage.aLevels[2], SLIDER_RANGE);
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
        pChain->Add(std::move(pEffect), {stage.nMix, info.delay.nMono, info.delay.nStereo});
    }
    return pChain;
}

// Renders one source into one destination ("-": standard input or output).
// Failures are told to observer; returns what Render does, or
// RENDER_SAME_FILE.
int32_t RenderFile(const CRequest& request, const std::string& strSource, const std::string& strDest,
                   ELanguage language, CJobObserver& observer, CFacts& facts)
{
    for (const std::string* pPath : {&strSource, &strDest}) {
        if (*pPath == "-")
            continue;
        if (const uint32_t nId = CheckPathLength(*pPath, observer))
            return static_cast<int32_t>(nId);
    }
    if (strSource != "-" && strDest != "-" && SameFile(strSource, strDest)) {
        observer.Add(MSG_NO_OVERWRITE);
        if (language == ELanguage::English)
            observer.Add("Writing over the source file is not supported.");
        observer.Add(strDest + ": the same file as " + strSource);
        return RENDER_SAME_FILE;
    }
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<IByteSource> pSource;
    if (strSource == "-") {
        pSource = std::make_unique<CDescriptorSource>(STDIN_FILENO, "stdin");
    } else {
        auto pFile = std::make_unique<CFileSource>();
        if (!pFile->Open(strSource))
            return static_cast<int32_t>(
                ReportError(observer, ERROR_OPEN_SOURCE, strSource + ": " + std::strerror(pFile->LastError())));
        pSource = std::move(pFile);
    }
    CSniffingSource source(*pSource);
    CTemporaryFileGuard guard;
    std::unique_ptr<IByteSink> pSink;
    if (strDest == "-") {
        pSink = std::make_unique<CDescriptorSink>(STDOUT_FILENO, "stdout");
    } else {
        auto pFile = std::make_unique<CFileSink>();
        guard.Begin();
        const bool bCreated = pFile->Create(strDest);
        guard.Record(pFile->TemporaryPath());
        if (!bCreated) {
            source.Close();
            return static_cast<int32_t>(
                ReportError(observer, ERROR_CREATE_DEST, strDest + ": " + std::strerror(pFile->LastError())));
        }
        pSink = std::move(pFile);
    }
    const std::unique_ptr<CEffect> pEffect = MakeEffect(request);
    CWaveReader reader(source);
    CWaveWriter writer(*pSink);
    const int32_t nResult = Render(*pEffect, reader, writer, observer);
    pSink.reset();
    guard.Release();
    facts.format = reader.Format();
    facts.nDataBytes = writer.DataBytes();
    facts.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (nResult == static_cast<int32_t>(ERROR_NOT_WAVE) || nResult == static_cast<int32_t>(ERROR_BAD_FORMAT_CHUNK)
        || nResult == static_cast<int32_t>(ERROR_UNSUPPORTED_FORMAT)) {
        const std::string strHint = FormatHint(source.Head(), strSource, language);
        if (!strHint.empty())
            observer.Add(strHint);
    }
    return nResult;
}

std::string Fixed(double dValue, int nDigits)
{
    char szText[32];
    std::snprintf(szText, sizeof szText, "%.*f", nDigits, dValue);
    return szText;
}

// The -v lines of a render that succeeded.
std::string VerboseLines(const CRequest& request, const std::string& strSource, const std::string& strDest,
                         const CFacts& facts, ELanguage language)
{
    const auto& catalogue = EffectCatalogue();
    std::string strLines = strSource + " -> " + strDest + "\n";
    for (size_t nStage = 0; nStage < request.stages.size(); ++nStage) {
        const CStageRequest& stage = request.stages[nStage];
        const CEffectInfo& info = catalogue[stage.nEffect];
        strLines += "  " + std::string(Say(language, "効果 ", "effect ")) + std::to_string(nStage + 1) + ": "
            + info.pszId + " (" + std::string(language == ELanguage::Japanese ? info.strName : info.strEnglishName)
            + ")\n";
        for (int nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider) {
            const CSliderInfo& slider = info.aSliders[static_cast<size_t>(nSlider)];
            const double dParam = 16.0 - static_cast<double>(SLIDER_RANGE - stage.aLevels[nSlider]) * 15.0 / SLIDER_RANGE;
            strLines += "    " + std::string(SLIDER_OPTIONS[nSlider]) + " " + std::to_string(stage.aLevels[nSlider])
                + " -> " + Fixed(dParam, 2);
            const std::string_view strLabel = language == ELanguage::Japanese ? slider.strLabel : slider.strEnglishLabel;
            if (!slider.bRead)
                strLines += Say(language, " (使われません)", " (not read)");
            else if (!strLabel.empty())
                strLines += " (" + std::string(strLabel) + ")";
            strLines += "\n";
        }
        strLines += "    --mix " + std::to_string(stage.nMix) + "\n";
    }
    const uint32_t nBytesPerFrame = std::max<uint32_t>(1, facts.format.Channels() * (facts.format.BitsPerSample() / 8u));
    const double dDuration = facts.format.SamplesPerSec() == 0 ? 0.0
        : static_cast<double>(facts.nDataBytes / nBytesPerFrame) / facts.format.SamplesPerSec();
    strLines += "  " + std::string(Say(language, "入力: ", "source: ")) + std::to_string(facts.format.BitsPerSample())
        + Say(language, "ビット ", "-bit ") + std::to_string(facts.format.Channels())
        + Say(language, "チャンネル ", facts.format.Channels() == 1 ? " channel " : " channels ")
        + std::to_string(facts.format.SamplesPerSec()) + " Hz, " + Fixed(dDuration, 3) + " s\n";
    strLines += "  " + std::string(Say(language, "処理時間: ", "time: ")) + Fixed(facts.dSeconds, 3) + " s\n";
    return strLines;
}

// Warns of every slider given for an effect that does not read it.
std::string SliderWarnings(const CRequest& request, ELanguage language)
{
    std::string strWarnings;
    for (const CStageRequest& stage : request.stages) {
        const CEffectInfo& info = EffectCatalogue()[stage.nEffect];
        for (int nSlider = 0; nSlider < SLIDER_COUNT; ++nSlider) {
            if (!stage.abLevelGiven[nSlider] || info.aSliders[static_cast<size_t>(nSlider)].bRead)
                continue;
            strWarnings += std::string("kilnmoor-cli: ") + Say(language, "警告: ", "warning: ") + info.pszId
                + Say(language, " は ", " does not read ") + SLIDER_OPTIONS[nSlider]
                + Say(language, " を使いません。そのまま処理します。\n", "; the render goes on without it.\n");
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

struct CJob {
    std::string strSource;
    std::string strDest;
};

} // namespace

int RunRenders(const CRequest& request, ELanguage language)
{
    InstallSignalCleanup();
    const bool bBatch = !request.strOutDir.empty();
    std::vector<CJob> jobs;
    if (bBatch) {
        for (const std::string& strSource : request.files)
            jobs.push_back({strSource,
                            (std::filesystem::path(request.strOutDir) / std::filesystem::path(strSource).filename()).string()});
    } else {
        jobs.push_back({request.files[0], request.files[1]});
    }
    CConsole console(jobs.size(), !request.bQuiet && isatty(STDERR_FILENO));
    console.Print(SliderWarnings(request, language), {});

    std::atomic<size_t> nNext{0};
    std::atomic<bool> bAnyFailed{false};
    const auto work = [&] {
        for (size_t nJob = nNext++; nJob < jobs.size(); nJob = nNext++) {
            const CJob& job = jobs[nJob];
            CJobObserver observer(language, console, nJob);
            CFacts facts;
            int32_t nResult = RENDER_UNEXPECTED;
            try {
                nResult = RenderFile(request, job.strSource, job.strDest, language, observer, facts);
            } catch (...) {
                ReportError(observer, ERROR_CREATE_DEST);
            }
            if (nResult != 0)
                bAnyFailed = true;
            std::string strErr = observer.Lines();
            if (nResult == 0 && request.bVerbose)
                strErr += VerboseLines(request, job.strSource, job.strDest, facts, language);
            std::string strOut;
            if (bBatch)
                strOut = (nResult == 0 ? "ok      " : "failed  ") + job.strSource + " -> " + job.strDest
                    + (nResult > 1 ? " (error " + std::to_string(nResult) + ")" : "") + "\n";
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
