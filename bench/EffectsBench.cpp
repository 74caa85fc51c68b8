// Cost of each effect's per-sample step, in nanoseconds per sample, on a
// stereo signal of tones, noise and pauses, at the command line's default
// slider positions.

#include "bench/BenchSignal.h"
#include "catalogue/Catalogue.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int32_t SAMPLE_RATE = 44100;
constexpr size_t FRAMES = SAMPLE_RATE * 2;

const std::vector<int32_t>& Signal()
{
    static const std::vector<int32_t> samples = BenchSignal(FRAMES, 2);
    return samples;
}

void BM_ProcessSample(benchmark::State& state, size_t nPosition)
{
    const std::unique_ptr<CEffect> pEffect(EffectCatalogue()[nPosition].pfnCreate());
    CEffect& effect = *pEffect;
    effect.SetParam1(100, 100);
    effect.SetParam2(0, 100);
    effect.SetParam3(0, 100);
    effect.m_nSampleRate = SAMPLE_RATE;
    effect.m_nBits = 16;
    effect.m_nChannels = 2;
    effect.m_nFrames = static_cast<int32_t>(FRAMES);
    const std::vector<int32_t>& signal = Signal();
    for (auto _ : state) {
        effect.Prepare();
        effect.Update();
        effect.Reset();
        effect.m_nChannel = 0;
        int32_t nSum = 0;
        for (int32_t nSample : signal) {
            effect.m_nChannel = effect.m_nChannel == 0 ? 1 : 0;
            effect.m_nSample = nSample;
            effect.ProcessSample();
            nSum += effect.m_nSample;
        }
        benchmark::DoNotOptimize(nSum);
        effect.Finish();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * signal.size()));
    state.counters["ns/sample"] = benchmark::Counter(static_cast<double>(state.iterations() * signal.size()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const bool g_bRegistered = [] {
    for (size_t nPosition = 0; nPosition < EFFECT_COUNT; ++nPosition) {
        const CEffectInfo& info = EffectCatalogue()[nPosition];
        benchmark::RegisterBenchmark(info.pszId, BM_ProcessSample, nPosition)->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
