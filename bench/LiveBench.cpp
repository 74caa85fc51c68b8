// The live stream's cost per block against the time the block lasts, for
// every effect: 60 seconds of the song (16-bit stereo, 44.1 kHz) pulled in
// blocks of 128 frames (an audio worklet's quantum, 2.9 ms) and of 4410
// (the desktop program's 100 ms buffer), with the sliders still, with a
// slider moving before every block, under BYPASS and from the render. Both
// the mean and the worst block are given, in processor time of the thread,
// so other programs running beside it do not count; the heaviest effect's
// worst block is set against its budget at the end.
// Usage: bench_live [SECONDS]

#include "bench/SongWav.h"
#include "live/LiveStream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SAMPLE_RATE = kilnmoor::test::CSong::SAMPLE_RATE;
constexpr uint16_t CHANNELS = 2;

class CQuiet final : public IRenderObserver {
public:
    void OnMessage(uint32_t, const std::string&, const std::string&) override {}
};

double ThreadMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

enum class EMode { Still, Moving, Bypass, Render };

struct CCost {
    double dMean = 0;
    double dWorst = 0;
};

// The whole file pulled in blocks of nBlock frames.
CCost Measure(CLiveStream& stream, const CLiveSource& source, size_t nEffect, EMode mode, size_t nBlock)
{
    const CLiveSettings settings = {nEffect, START_LEVELS};
    stream.Prepare(source, settings, 0);
    if (mode == EMode::Render) {
        CQuiet quiet;
        RenderTrack(source, settings, stream.Track(), quiet);
    }
    stream.SetBypass(mode == EMode::Bypass);
    std::vector<uint8_t> block(nBlock * source.FrameBytes());
    CCost cost;
    size_t nBlocks = 0;
    for (int32_t nLevel = 0;; ++nLevel) {
        if (mode == EMode::Moving)
            stream.MoveLevel(static_cast<size_t>(nLevel) % SLIDER_COUNT, nLevel % (LEVEL_MAX + 1));
        const double dStart = ThreadMicroseconds();
        const size_t nPulled = stream.Pull(block.data(), nBlock);
        const double dTaken = ThreadMicroseconds() - dStart;
        if (nPulled == 0)
            break;
        cost.dMean += dTaken;
        cost.dWorst = std::max(cost.dWorst, dTaken);
        ++nBlocks;
    }
    cost.dMean /= static_cast<double>(std::max<size_t>(nBlocks, 1));
    return cost;
}

} // namespace

int main(int argc, char** argv)
{
    const size_t nSeconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    CQuiet quiet;
    CLiveSource source;
    if (source.Load(SongWav(nSeconds * SAMPLE_RATE, CHANNELS), "song.wav", quiet) != 0)
        return 1;
    CLiveStream stream;
    const char* const apszModes[] = {"still", "moving", "BYPASS", "render"};
    for (const size_t nBlock : {size_t{128}, size_t{4410}}) {
        const double dBudget = 1e6 * static_cast<double>(nBlock) / SAMPLE_RATE;
        std::printf("\nblocks of %zu frames (%.0f us each), %zu s of 16-bit stereo at %u Hz; mean / worst us per block\n",
                    nBlock, dBudget, nSeconds, SAMPLE_RATE);
        std::printf("%-12s %17s %17s %17s %17s\n", "effect", apszModes[0], apszModes[1], apszModes[2], apszModes[3]);
        double dHeaviest = 0;
        size_t nHeaviest = 0;
        for (size_t nEffect = 0; nEffect < EFFECT_COUNT; ++nEffect) {
            std::printf("%-12s", EffectCatalogue()[nEffect].pszId);
            for (const EMode mode : {EMode::Still, EMode::Moving, EMode::Bypass, EMode::Render}) {
                const CCost cost = Measure(stream, source, nEffect, mode, nBlock);
                std::printf("  %7.2f / %7.2f", cost.dMean, cost.dWorst);
                if (cost.dWorst > dHeaviest)
                    dHeaviest = cost.dWorst, nHeaviest = nEffect;
            }
            std::printf("\n");
        }
        std::printf("heaviest: %s, worst block %.2f us of %.0f us, %.2f %% of the budget\n",
                    EffectCatalogue()[nHeaviest].pszId, dHeaviest, dBudget, 100.0 * dHeaviest / dBudget);
    }
    return 0;
}
