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
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace {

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
    if (const std::string strRefusal = TerminalRefusal(request, locale); !strRefusal.empty())
        return ReportUsageError(strRefusal, locale);
    RemoveTemporaryFilesOnSignals();
    const bool bBatch = request.outDir.has_value();
    const std::vector<CJob> jobs = JobsOf(request);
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
            CJobHook hook(request.bQuiet);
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
                strErr += VerboseLines(request, job.strSource, job.strDest, hook, dSeconds, locale);
            const std::string strOut
                = bBatch ? ResultLine(nResult, observer.FailureId(), job.strSource, job.strDest) : std::string();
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
