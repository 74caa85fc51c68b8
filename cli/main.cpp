// kilnmoor-cli: renders WAV files through Kilnmoor's effects from the command
// line, with the same engine and the same messages as the desktop program.

#include "cli/CommandLine.h"
#include "engine/Catalogue.h"
#include "engine/Host.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int EXIT_RENDER_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int SLIDER_RANGE = 100;

// One report can take two messages (a name, then its fallback line); the id
// heads the first.
void PrintMessage(uint32_t nId, const std::string& strText)
{
    static bool bHeaded = false;
    if (bHeaded)
        std::fprintf(stderr, "%s\n", strText.c_str());
    else
        std::fprintf(stderr, "error %u: %s\n", nId, strText.c_str());
    bHeaded = true;
}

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

int Render(const CRequest& request)
{
    CEffectArray effects;
    effects.Build();
    CEffect* pEffect = effects.Lookup(static_cast<int64_t>(request.nEffect));
    pEffect->SetParam1(SLIDER_RANGE - request.aLevels[0], SLIDER_RANGE);
    pEffect->SetParam2(SLIDER_RANGE - request.aLevels[1], SLIDER_RANGE);
    pEffect->SetParam3(SLIDER_RANGE - request.aLevels[2], SLIDER_RANGE);

    CProgressBar progress;
    if (!request.bQuiet && isatty(STDERR_FILENO))
        SetProgressHook([&progress](uint64_t nDone, uint64_t nTotal) { progress.Update(nDone, nTotal); });
    SetMessageHook([&progress](uint32_t nId, const std::string& strText) {
        progress.Clear();
        PrintMessage(nId, strText);
    });
    const int32_t nResult = pEffect->ProcessFile(request.strSource, request.strDest);
    progress.Clear();
    SetProgressHook(nullptr);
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
