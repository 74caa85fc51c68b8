#include "cli/RenderJobs.h"

#include "catalogue/Catalogue.h"
#include "cli/CliTexts.h"
#include "cli/Console.h"
#include "cli/HelpText.h"
#include "cli/JobReport.h"
#include "cli/ShellWord.h"
#include "engine/EffectChain.h"
#include "engine/FileRender.h"
#include "engine/Render.h"
#include "engine/SameFile.h"
#include "engine/SignalCleanup.h"
#include "engine/Texts.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// Spreads the stage's level array over the three slider arguments, in order.
void SetLevels(CEffect& effect, const CStageRequest& stage)
{
    ::SetLevels(effect, stage.aLevels[0], stage.aLevels[1], stage.aLevels[2]);
}

// The request's effects as one processor: the effect itself where it runs
// alone at full mix, else a chain.
std::unique_ptr<CEffect> MakeEffect(const CRequest& request)
{
    const auto& catalogue = EffectCatalogue();
    if (request.stages.size() == 1 && request.stages[0].nMix == MIX_FULL) {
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

// The paths of one render, as the user gave them or as built for a batch; a single render may have
// "-" for a standard stream.
struct CJob {
    std::string strSource;
    std::string strDest;
};

// The jobs of a request: its two files, or each source of a batch into the
// folder under its own name.
std::vector<CJob> JobsOf(const CRequest& request)
{
    if (!request.outDir)
        return {{request.files[0], request.files[1]}};
    std::vector<CJob> jobs;
    for (const std::string& strSource : request.files)
        jobs.push_back(
            {strSource, (std::filesystem::path(*request.outDir) / std::filesystem::path(strSource).filename()).string()});
    return jobs;
}

// Prefers the CPUs this process may run on, which can be fewer than the machine has. The fallback
// may report 0 for unknown, so both ways are raised to at least 1.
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
    // A batch leaves early: it writes to files, and its list need not have the second entry read
    // below.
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
    // Ids are looked up once for each source, so the nested loop below compares without going back
    // to the file system.
    std::vector<std::optional<CFileId>> sources;
    for (const CJob& job : jobs)
        sources.push_back(FileIdOf(job.strSource));
    std::vector<std::optional<size_t>> matches(jobs.size());
    for (size_t nJob = 0; nJob < jobs.size(); ++nJob) {
        const std::optional<CFileId> output = FileIdOf(jobs[nJob].strDest);
        // An output without an id must be skipped: two empty optionals compare equal, and it would
        // match any source that has none either. The search ends at the first match, which may be
        // the job's own source.
        for (size_t nSource = 0; output && nSource < jobs.size() && !matches[nJob]; ++nSource) {
            if (sources[nSource] == output)
                matches[nJob] = nSource;
        }
    }
    return matches;
}

// The folder of a batch, checked once before any render: why nothing can be
// rendered into it, or empty. A folder the user may not write is no such
// reason: the files in it that the user may write are still copied over.
std::string OutDirRefusal(const std::string& strFolder, const CLocale& locale)
{
    struct stat status {};
    const int nError = stat(strFolder.c_str(), &status) != 0 ? errno : S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    if (nError == 0)
        return {};
    return locale.Say(CLI_TEXT_OUT_DIR_UNUSABLE, {DisplayName(strFolder), std::strerror(nError)});
}

// The first two jobs of a batch, in order, whose outputs one file would
// take, through a link or a hard link: the second render would replace the
// first, and both would say "ok".
std::optional<std::pair<size_t, size_t>> OutputsThatAreOne(const std::vector<CJob>& jobs)
{
    std::map<COutputId, size_t> outputs;
    for (size_t nJob = 0; nJob < jobs.size(); ++nJob) {
        std::optional<COutputId> output = OutputIdOf(jobs[nJob].strDest);
        if (!output)
            continue;
        const auto [found, bFirst] = outputs.try_emplace(std::move(*output), nJob);
        if (!bFirst)
            return std::pair(found->second, nJob);
    }
    return std::nullopt;
}

// Address space held back while the helper threads start. Each takes 8 MB
// for its stack; under a limit on the address space (ulimit -v) the last
// one that fits would leave the renders none. Released once the helpers have
// started, or once one could not, it is the room the renders have left.
class CAddressSpaceReserve {
public:
    static constexpr size_t BYTES = 16 << 20; // a render takes a few MB at most

    CAddressSpaceReserve() : m_pReserve(mmap(nullptr, BYTES, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)) {}
    ~CAddressSpaceReserve()
    {
        if (IsHeld())
            munmap(m_pReserve, BYTES);
    }
    CAddressSpaceReserve(const CAddressSpaceReserve&) = delete;
    CAddressSpaceReserve& operator=(const CAddressSpaceReserve&) = delete;

    // Where not even this much is left, no thread beside the calling one fits.
    bool IsHeld() const { return m_pReserve != MAP_FAILED; }

private:
    void* m_pReserve;
};

// The jobs of a request as they run: on the calling thread and on the
// helpers that could be started, each render printing what it tells as it
// ends.
class CRenderRun {
public:
    // Makes all the renders share before any starts: an allocation that fails
    // here has rendered nothing.
    CRenderRun(const CRequest& request, const CLocale& locale, std::vector<CJob> jobs);

    // Renders every job and returns the exit status.
    int Run();

private:
    // Renders job nJob and prints what it tells. Where bMayWait lets it, a
    // render that runs out of memory beside others prints nothing and
    // returns false: alone, later, it may well find enough.
    bool RenderJob(size_t nJob, bool bMayWait);
    // Renders the jobs no thread has taken yet.
    void Work();
    // Starts up to nHelpers threads that Work beside the calling one; the
    // system's reason for starting fewer, or 0.
    int StartHelpers(unsigned nHelpers, std::vector<std::thread>& helpers);

    const CRequest& m_request;
    const CLocale& m_locale;
    const bool m_bBatch;
    const std::vector<CJob> m_jobs;
    const std::vector<std::optional<size_t>> m_sourceOutputs; // OutputsThatAreSources
    CConsole m_console;
    const std::string m_strWarnings; // before any render

    // What a job prints when its own report finds no memory, made before any
    // render so that printing it needs none: the lines of error 1006, and each
    // job's result lines.
    const std::string m_strNothing;
    std::string m_strOutOfMemory;
    std::vector<std::string> m_completeLines;
    std::vector<std::string> m_failedLines;

    bool m_bSideBySide = false;     // more than one thread renders
    std::vector<size_t> m_waiting;  // jobs that ran out of memory beside others, m_nWaiting of them
    std::atomic<size_t> m_nWaiting{0};
    std::atomic<size_t> m_nNext{0}; // the first job no thread has taken
    std::atomic<bool> m_bAnyFailed{false};
};

CRenderRun::CRenderRun(const CRequest& request, const CLocale& locale, std::vector<CJob> jobs)
    : m_request(request), m_locale(locale), m_bBatch(request.outDir.has_value()), m_jobs(std::move(jobs)),
      m_sourceOutputs(OutputsThatAreSources(m_jobs)), m_console(m_jobs.size(), !request.bQuiet && isatty(STDERR_FILENO)),
      m_strWarnings(SliderWarnings(request, locale)), m_waiting(m_jobs.size())
{
    CJobObserver outOfMemory(locale, m_console, 0);
    ReportError(outOfMemory, ERROR_OUT_OF_MEMORY);
    m_strOutOfMemory = outOfMemory.Lines();
    for (const CJob& job : m_jobs) {
        m_completeLines.push_back(m_bBatch ? ResultLine(0, 0, job.strSource, job.strDest) : std::string());
        m_failedLines.push_back(m_bBatch ? ResultLine(1, ERROR_OUT_OF_MEMORY, job.strSource, job.strDest) : std::string());
    }
}

bool CRenderRun::RenderJob(size_t nJob, bool bMayWait)
{
    const CJob& job = m_jobs[nJob];
    int32_t nResult = static_cast<int32_t>(ERROR_OUT_OF_MEMORY);
    try {
        CJobObserver observer(m_locale, m_console, nJob);
        CJobHook hook;
        const auto start = std::chrono::steady_clock::now();
        if (const std::optional<size_t> nSource = m_sourceOutputs[nJob]) {
            nResult = static_cast<int32_t>(
                ReportError(observer, ERROR_SAME_FILE,
                            SameFileDetail(DisplayName(job.strDest), DisplayName(m_jobs[*nSource].strSource))));
        } else {
            const std::unique_ptr<CEffect> pEffect = MakeEffect(m_request);
            nResult = RenderFile(*pEffect, job.strSource, job.strDest, observer, {!m_bBatch, &hook});
        }
        if (bMayWait && nResult == static_cast<int32_t>(ERROR_OUT_OF_MEMORY))
            return false;
        const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string strSourceName = m_bBatch || job.strSource != "-" ? DisplayName(job.strSource) : "stdin";
        std::string strErr = observer.Lines() + hook.Lines(job.strSource, strSourceName, m_locale);
        if (nResult == 0 && m_request.bVerbose)
            strErr += VerboseLines(m_request, job.strSource, job.strDest, hook, dSeconds, m_locale);
        const std::string strOut
            = m_bBatch ? ResultLine(nResult, observer.FailureId(), job.strSource, job.strDest) : std::string();
        m_console.Print(strErr, strOut, nJob);
    } catch (...) {
        // Out of memory before the render ended, or in what it tells after.
        if (bMayWait && nResult != 0)
            return false;
        m_console.Print(nResult == 0 ? m_strNothing : m_strOutOfMemory,
                        nResult == 0 ? m_completeLines[nJob] : m_failedLines[nJob], nJob);
    }
    if (nResult != 0)
        m_bAnyFailed = true;
    return true;
}

void CRenderRun::Work()
{
    for (size_t nJob = m_nNext++; nJob < m_jobs.size(); nJob = m_nNext++) {
        if (!RenderJob(nJob, m_bSideBySide))
            m_waiting[m_nWaiting++] = nJob;
    }
}

int CRenderRun::StartHelpers(unsigned nHelpers, std::vector<std::thread>& helpers)
{
    if (nHelpers == 0)
        return 0;
    const CAddressSpaceReserve reserve;
    if (!reserve.IsHeld())
        return ENOMEM;
    try {
        helpers.reserve(nHelpers);
        while (helpers.size() < nHelpers)
            helpers.emplace_back([this] { Work(); });
    } catch (const std::system_error& error) {
        return error.code().value();
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    return 0;
}

int CRenderRun::Run()
{
    m_console.Print(m_strWarnings, m_strNothing);
    // The calling thread renders too. Where the system starts fewer helpers
    // than asked for, a limit on threads or on memory, those that run take
    // the others' share.
    const unsigned nThreads = std::min<unsigned>(m_request.nJobs != 0 ? m_request.nJobs : CoreCount(),
                                                 static_cast<unsigned>(m_jobs.size()));
    m_bSideBySide = nThreads > 1;
    std::vector<std::thread> helpers;
    const int nNotStarted = StartHelpers(nThreads - 1, helpers);
    if (helpers.empty())
        m_bSideBySide = false; // no other thread reads it
    if (nNotStarted != 0) {
        try {
            m_console.Print(m_locale.Say(CLI_TEXT_FEWER_THREADS, {std::to_string(helpers.size() + 1),
                                                                  std::to_string(nThreads), std::strerror(nNotStarted)}),
                            m_strNothing);
        } catch (const std::bad_alloc&) {
        }
    }
    Work();
    for (std::thread& helper : helpers)
        helper.join();

    // What ran out of memory side by side, alone now, in the order given.
    const size_t nWaiting = m_nWaiting;
    if (nWaiting > 0) {
        std::sort(m_waiting.begin(), m_waiting.begin() + static_cast<std::ptrdiff_t>(nWaiting));
        try {
            m_console.Print(m_locale.Say(CLI_TEXT_RENDERED_AGAIN_ALONE, {std::to_string(nWaiting)}), m_strNothing);
        } catch (const std::bad_alloc&) {
        }
        for (size_t nWaited = 0; nWaited < nWaiting; ++nWaited)
            RenderJob(m_waiting[nWaited], false);
    }
    m_console.Print(m_strNothing, m_strNothing);
    return m_bAnyFailed ? 1 : 0;
}

} // namespace

int RunRenders(const CRequest& request, const CLocale& locale)
{
    if (const std::string strRefusal = TerminalRefusal(request, locale); !strRefusal.empty())
        return ReportUsageError(strRefusal, locale);
    RemoveTemporaryFilesOnSignals();
    std::optional<CRenderRun> run;
    try {
        std::vector<CJob> jobs = JobsOf(request);
        if (request.outDir) {
            if (const std::string strRefusal = OutDirRefusal(*request.outDir, locale); !strRefusal.empty()) {
                std::fputs(strRefusal.c_str(), stderr);
                return 1;
            }
            if (const std::optional<std::pair<size_t, size_t>> one = OutputsThatAreOne(jobs)) {
                return ReportUsageError(locale.Say(CLI_TEXT_SAME_OUTPUT_FILE, {DisplayName(jobs[one->first].strDest),
                                                                               DisplayName(jobs[one->second].strDest)}),
                                        locale);
            }
        }
        run.emplace(request, locale, std::move(jobs));
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "error %u: %s\n", ERROR_OUT_OF_MEMORY, FindText(ERROR_OUT_OF_MEMORY, ELanguage::English));
        return 1;
    }
    return run->Run();
}
