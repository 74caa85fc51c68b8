// Cost of each effect's render loop, in nanoseconds per sample: the first
// phrase of the song (20 seconds of 16-bit stereo: chords, hits, a quiet tail
// and silence) through the effect's ProcessBlock, in runs as long as a file
// render hands it, with the sliders where every host starts them. That is
// the path every render takes, the per-sample step inlined into the block
// loop, without reading or writing a file. Each round starts the stream
// (StartStream) and finishes it, as a render does.

#include "catalogue/Catalogue.h"
#include "engine/SampleLoop.h"
#include "tests/support/Signals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using kilnmoor::test::CSong;

constexpr size_t FRAMES = CSong::SAMPLE_RATE * 20;
constexpr size_t CHANNELS = 2;
// Samples per ProcessBlock call: what the file render's 128 KiB buffers hold.
constexpr size_t RUN_SAMPLES = 64 * 1024;
constexpr CStreamFormat FORMAT = {static_cast<int32_t>(CSong::SAMPLE_RATE), 16, static_cast<int32_t>(CHANNELS),
                                  static_cast<int32_t>(FRAMES)};

// The song's first phrase as the bytes of a 16-bit WAV file's data.
const std::vector<uint8_t>& SourceBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> data;
        for (const int32_t nSample : kilnmoor::test::Song(FRAMES, CHANNELS)) {
            data.push_back(static_cast<uint8_t>(nSample));
            data.push_back(static_cast<uint8_t>(nSample >> 8));
        }
        return data;
    }();
    return bytes;
}

void BM_RenderLoop(benchmark::State& state, size_t nPosition)
{
    const std::unique_ptr<CEffect> pEffect = EffectCatalogue()[nPosition].pfnCreate();
    CEffect& effect = *pEffect;
    SetLevels(effect, START_LEVELS[0], START_LEVELS[1], START_LEVELS[2]);
    const std::vector<uint8_t>& source = SourceBytes();
    std::vector<uint8_t> dest(source.size());
    const size_t nSamples = source.size() / 2;
    for (auto _ : state) {
        StartStream(effect, FORMAT);
        for (size_t nDone = 0; nDone < nSamples; nDone += RUN_SAMPLES) {
            const size_t nRun = std::min(RUN_SAMPLES, nSamples - nDone);
            effect.ProcessBlock({source.data() + 2 * nDone, dest.data() + 2 * nDone, nRun, ESampleFormat::Signed16});
        }
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
        effect.Finish();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * nSamples));
    state.counters["ns/sample"] = benchmark::Counter(static_cast<double>(state.iterations() * nSamples),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const bool g_bRegistered = [] {
    for (size_t nPosition = 0; nPosition < EFFECT_COUNT; ++nPosition) {
        const CEffectInfo& info = EffectCatalogue()[nPosition];
        benchmark::RegisterBenchmark(info.pszId, BM_RenderLoop, nPosition)->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
