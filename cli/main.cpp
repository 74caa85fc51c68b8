// kilnmoor-cli: renders WAV files through Kilnmoor's effects from the command
// line, with the same engine and the same messages as the desktop program.

#include "cli/CommandLine.h"
#include "catalogue/Catalogue.h"
#include "engine/RenderObserver.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int EXIT_RENDER_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int SLIDER_RANGE = 100;

// A bar on the terminal, drawn once a render has run long enough to need one.
class CProgressBar {
public:
    void Update(uint64_t nDone, uint64_t nTotal)
    {
        using namespace std::chrono;
        if (!m_bShown && steady_clock::now() - m_start < milliseconds(300))
            return;
        const int nPercent = nTotal == 0 ? 100 : static_cast<int>(nDone * 100 / nTotal);
        if (m_bShown && nPercent == m_nPercent)
            return;
        m_bShown = true;
        m_nPercent = nPercent;
        constexpr int WIDTH = 40;
        const int nFilled = nPercent * WIDTH / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<size_t>(nFilled), '#').c_str(),
                     std::string(static_cast<size_t>(WIDTH - nFilled), ' ').c_str(), nPercent);
        std::fflush(stderr);
    }

    void Clear()
    {
        if (m_bShown)
            std::fprintf(stderr, "\r\033[K");
        m_bShown = false;
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    bool m_bShown = false;
    int m_nPercent = -1;
};

// Failures as lines on stderr, headed by their id, and a progress bar on a
// terminal.
class CConsoleObserver final : public IRenderObserver {
public:
    explicit CConsoleObserver(bool bShowProgress) : m_bShowProgress(bShowProgress) {}
    ~CConsoleObserver() override { m_progress.Clear(); }
    CConsoleObserver(const CConsoleObserver&) = delete;
    CConsoleObserver& operator=(const CConsoleObserver&) = delete;

    // One report can take two messages (a name, then its fallback line); the
    // id heads the first.
    void OnMessage(uint32_t nId, const std::string& strText, const std::string& strDetail) override
    {
        m_progress.Clear();
        if (m_bHeaded)
            std::fprintf(stderr, "%s\n", strText.c_str());
        else
            std::fprintf(stderr, "error %u: %s\n", nId, strText.c_str());
        if (!strDetail.empty())
            std::fprintf(stderr, "%s\n", strDetail.c_str());
        m_bHeaded = true;
    }

    bool OnProgress(uint64_t nDone, uint64_t nTotal) override
    {
        if (m_bShowProgress)
            m_progress.Update(nDone, nTotal);
        return true;
    }

private:
    bool m_bShowProgress;
    bool m_bHeaded = false;
    CProgressBar m_progress;
};

int Render(const CRequest& request)
{
    const std::unique_ptr<CEffect> pEffect(EffectCatalogue()[request.nEffect].pfnCreate());
    pEffect->SetParam1(SLIDER_RANGE - request.aLevels[0], SLIDER_RANGE);
    pEffect->SetParam2(SLIDER_RANGE - request.aLevels[1], SLIDER_RANGE);
    pEffect->SetParam3(SLIDER_RANGE - request.aLevels[2], SLIDER_RANGE);
    CConsoleObserver observer(!request.bQuiet && isatty(STDERR_FILENO));
    const int32_t nResult = pEffect->ProcessFile(request.strSource, request.strDest, observer);
    return nResult == 0 ? 0 : EXIT_RENDER_FAILED;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string strError;
    const std::optional<CRequest> request = ParseCommandLine(args, strError);
    if (!request) {
        std::fprintf(stderr, "kilnmoor-cli: %s\n%s", strError.c_str(), UsageText().c_str());
        return EXIT_USAGE;
    }
    switch (request->command) {
    case ECommand::Help:
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    case ECommand::List:
        std::fputs(ListText().c_str(), stdout);
        return 0;
    case ECommand::Render:
        return Render(*request);
    }
    return 0;
}
