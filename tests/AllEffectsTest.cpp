// Properties every effect of the catalogue keeps, whatever its algorithm.

#include "catalogue/Catalogue.h"
#include "engine/MemoryStreams.h"
#include "engine/Render.h"
#include "engine/SampleLoop.h"
#include "tests/support/FailingAllocation.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using namespace kilnmoor::test;

namespace {

struct CLevels {
    int n1, n2, n3;
};

constexpr CLevels g_aLevelSets[] = {{0, 100, 100}, {100, 100, 100}, {0, 0, 0}, {50, 50, 50}, {100, 0, 30}};

// Stereo music-like material: two tones, noise bursts, a pause and a fade.
std::vector<int32_t> TestSignal(size_t nFrames)
{
    std::vector<int32_t> samples;
    uint32_t nNoise = 12345;
    for (size_t i = 0; i < nFrames; ++i) {
        nNoise = nNoise * 1664525u + 1013904223u;
        const double dNoise = static_cast<double>(nNoise >> 16) / 65536.0 - 0.5;
        const bool bPause = (i / 4000) % 4 == 3;
        const double dFade = 1.0 - static_cast<double>(i) / static_cast<double>(nFrames);
        const double dLeft = bPause ? 0.0 : 20000 * std::sin(i * 0.031) * dFade + 8000 * dNoise;
        const double dRight = bPause ? 0.0 : 14000 * std::sin(i * 0.007) + 30000 * dNoise * dFade;
        samples.push_back(static_cast<int32_t>(std::lround(std::clamp(dLeft, -32768.0, 32767.0))));
        samples.push_back(static_cast<int32_t>(std::lround(std::clamp(dRight, -32768.0, 32767.0))));
    }
    return samples;
}

class AllEffects : public ::testing::TestWithParam<size_t> {
protected:
    std::unique_ptr<CEffect> Create() const { return std::unique_ptr<CEffect>(EffectCatalogue()[GetParam()].pfnCreate()); }
};

std::string EffectName(const ::testing::TestParamInfo<size_t>& info)
{
    return EffectCatalogue()[info.param].pszId;
}

// A stereo stream through the effect as a plug-in runs it: set up, sliders,
// reset, then blocks of samples; before the sample at nTurn, turnKnobs() may
// set the sliders again.
template <typename TTurn>
std::vector<int32_t> RunWithKnobs(CEffect& effect, const std::vector<int32_t>& signal, const CLevels& levels,
                                  size_t nTurn, TTurn turnKnobs)
{
    SetLevels(effect, levels.n1, levels.n2, levels.n3);
    StartStream(effect, 2);
    std::vector<int32_t> samples = signal;
    effect.ProcessBlock({samples.data(), samples.data(), nTurn, ESampleFormat::Int32});
    turnKnobs();
    effect.ProcessBlock({samples.data() + nTurn, samples.data() + nTurn, samples.size() - nTurn, ESampleFormat::Int32});
    effect.Finish();
    return samples;
}

// The render of a WAV file held in memory.
Bytes RenderBytes(CEffect& effect, const Bytes& source)
{
    CMemorySource reader(source.data(), source.size());
    CMemorySink sink;
    CWaveReader waveReader(reader);
    CWaveWriter waveWriter(sink);
    CMessageRecorder messages;
    EXPECT_EQ(Render(effect, waveReader, waveWriter, messages), 0);
    return sink.Bytes();
}

} // namespace

TEST_P(AllEffects, SilenceGivesSilence)
{
    for (const CLevels& levels : g_aLevelSets) {
        for (uint16_t nChannels : {1, 2}) {
            const std::unique_ptr<CEffect> pEffect = Create();
            SetLevels(*pEffect, levels.n1, levels.n2, levels.n3);
            const std::vector<int32_t> out = Render(*pEffect, std::vector<int32_t>(30000), nChannels);
            EXPECT_EQ(out, std::vector<int32_t>(30000))
                << nChannels << " channels at " << levels.n1 << "/" << levels.n2 << "/" << levels.n3;
        }
    }
}

TEST_P(AllEffects, KeepsTheLengthAndRendersTheSameBytesAgain)
{
    const std::vector<int32_t> signal = TestSignal(30000);
    CTempDir dir;
    WriteFile(dir / "in.wav", PcmWav(signal, 2));
    Bytes truncated = PcmWav(signal, 2);
    truncated.resize(truncated.size() / 2);
    WriteFile(dir / "cut.wav", truncated);
    const std::string strIn = (dir / "in.wav").string();
    for (const CLevels& levels : g_aLevelSets) {
        const std::unique_ptr<CEffect> pFresh = Create();
        SetLevels(*pFresh, levels.n1, levels.n2, levels.n3);
        ASSERT_EQ(pFresh->ProcessFile(strIn, (dir / "first.wav").string()), 0);
        const Bytes first = ReadFile(dir / "first.wav");
        EXPECT_EQ(first.size(), 44 + signal.size() * 2);

        // The same object again, after another render and after one that stopped early.
        const std::unique_ptr<CEffect> pUsed = Create();
        SetLevels(*pUsed, 100 - levels.n1, 100 - levels.n2, 100 - levels.n3);
        ASSERT_EQ(pUsed->ProcessFile(strIn, (dir / "other.wav").string()), 0);
        {
            CMessageRecorder quiet;
            SetLevels(*pUsed, levels.n1, levels.n2, levels.n3);
            ASSERT_EQ(pUsed->ProcessFile((dir / "cut.wav").string(), (dir / "cut-out.wav").string(), quiet), 1000);
        }
        ASSERT_EQ(pUsed->ProcessFile(strIn, (dir / "again.wav").string()), 0);
        ASSERT_EQ(pFresh->ProcessFile(strIn, (dir / "third.wav").string()), 0);
        EXPECT_EQ(ReadFile(dir / "again.wav"), first) << levels.n1 << "/" << levels.n2 << "/" << levels.n3;
        EXPECT_EQ(ReadFile(dir / "third.wav"), first) << levels.n1 << "/" << levels.n2 << "/" << levels.n3;
    }
}

TEST_P(AllEffects, RenderedFileMatchesSampleBySampleCalls)
{
    // The catalogue's effects run a render loop of their own; it must give
    // what calling ProcessSample sample by sample gives.
    const std::vector<int32_t> signal = TestSignal(12000);
    for (const CLevels& levels : g_aLevelSets) {
        for (uint16_t nChannels : {1, 2}) {
            const std::unique_ptr<CEffect> pEffect = Create();
            SetLevels(*pEffect, levels.n1, levels.n2, levels.n3);
            const std::vector<int32_t> rendered = Render(*pEffect, signal, nChannels);
            std::vector<int32_t> driven = Drive(*pEffect, signal, nChannels);
            for (int32_t& nSample : driven)
                nSample = static_cast<int16_t>(nSample); // as the 16-bit writer stores it
            EXPECT_EQ(rendered, driven) << nChannels << " channels at " << levels.n1 << "/" << levels.n2 << "/"
                                        << levels.n3;
        }
    }
}

TEST_P(AllEffects, SlidersMoveWhileTheSoundRunsWithoutResettingIt)
{
    // Turning a knob and turning it back between two samples changes nothing:
    // Update recomputes what the sliders set and leaves the state alone. A
    // real turn changes the sound from there on wherever the effect reads the
    // slider, and neither allocates.
    // After the turn the music goes quiet but not silent, where the gates
    // of the compressor and the noise cut have something to decide.
    std::vector<int32_t> signal = TestSignal(20000);
    const size_t nTurn = 2 * 7001;
    for (size_t i = 2 * 9000; i < signal.size(); ++i)
        signal[i] /= 64;
    const CEffectInfo& info = EffectCatalogue()[GetParam()];
    for (const CLevels& levels : {CLevels{0, 100, 100}, CLevels{83, 37, 61}}) {
        const std::unique_ptr<CEffect> pEffect = Create();
        const std::vector<int32_t> steady = RunWithKnobs(*pEffect, signal, levels, nTurn, [] {});
        const std::vector<int32_t> turnedBack = RunWithKnobs(*pEffect, signal, levels, nTurn, [&] {
            const CCountedAllocations allocations;
            SetLevels(*pEffect, 100 - levels.n1, 100 - levels.n2, 100 - levels.n3);
            pEffect->Update();
            SetLevels(*pEffect, levels.n1, levels.n2, levels.n3);
            pEffect->Update();
            EXPECT_EQ(allocations.Count(), 0);
        });
        EXPECT_EQ(turnedBack, steady) << levels.n1 << "/" << levels.n2 << "/" << levels.n3;

        for (size_t nSlider = 0; nSlider < 3; ++nSlider) {
            if (!info.aSliders[nSlider].bRead)
                continue;
            long nAllocations = -1;
            const std::vector<int32_t> turned = RunWithKnobs(*pEffect, signal, levels, nTurn, [&] {
                int aLevels[3] = {levels.n1, levels.n2, levels.n3};
                aLevels[nSlider] = 100 - aLevels[nSlider];
                const CCountedAllocations allocations;
                SetLevels(*pEffect, aLevels[0], aLevels[1], aLevels[2]);
                pEffect->Update();
                nAllocations = allocations.Count();
            });
            EXPECT_EQ(nAllocations, 0) << "slider " << nSlider;
            EXPECT_TRUE(std::equal(turned.begin(), turned.begin() + nTurn, steady.begin())) << "slider " << nSlider;
            EXPECT_FALSE(std::equal(turned.begin() + nTurn, turned.end(), steady.begin() + nTurn))
                << "slider " << nSlider << " at " << levels.n1 << "/" << levels.n2 << "/" << levels.n3;
        }
    }
}

TEST_P(AllEffects, BlocksAllocateNothing)
{
    // A block of its own in the middle of a stream.
    std::vector<int32_t> samples = TestSignal(20000);
    long nAllocations = -1;
    const std::unique_ptr<CEffect> pEffect = Create();
    RunWithKnobs(*pEffect, samples, {50, 50, 50}, 2, [&] {
        const CCountedAllocations allocations;
        pEffect->ProcessBlock({samples.data(), samples.data(), samples.size(), ESampleFormat::Int32});
        nAllocations = allocations.Count();
    });
    EXPECT_EQ(nAllocations, 0);
}

TEST_P(AllEffects, FullScaleInputAtEverySliderEndKeepsItsArithmeticInRange)
{
    // Every conversion from floating point to an integer must meet a value
    // that fits: the page compiles them to an instruction that agrees with
    // the processor's only on those. The sanitizer build stops this test at
    // the first that does not, and at any signed overflow.
    std::vector<int32_t> signal;
    uint32_t nNoise = 1;
    for (int32_t i = 0; i < 12000; ++i) {
        nNoise = nNoise * 1664525u + 1013904223u;
        const int32_t nSquare = (i / (1 + i / 500)) % 2 ? 32767 : -32768;
        const int32_t nEdge = (nNoise >> 31) ? 32767 : -32768;
        signal.push_back(i < 6000 ? nSquare : nEdge);
        signal.push_back(i < 6000 ? nEdge : static_cast<int32_t>(nNoise >> 16) - 32768);
    }
    constexpr int aLevels[] = {0, 1, 50, 99, 100};
    for (const int n1 : aLevels) {
        for (const int n2 : aLevels) {
            for (const int n3 : aLevels) {
                const std::unique_ptr<CEffect> pEffect = Create();
                SetLevels(*pEffect, n1, n2, n3);
                EXPECT_EQ(Render(*pEffect, signal, 2).size(), signal.size()) << n1 << "/" << n2 << "/" << n3;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, AllEffects, ::testing::Range<size_t>(0, EFFECT_COUNT), EffectName);

TEST(AllEffectsTogether, RendersInParallelThreadsGiveTheirBytesAlone)
{
    // Every effect at two settings, each render alone first, then all of them
    // at once on four threads, each effect also twice over at the same time.
    const Bytes source = PcmWav(TestSignal(40000), 2);
    struct CJob {
        size_t nPosition;
        CLevels levels;
        Bytes alone;
        Bytes together;
    };
    std::vector<CJob> jobs;
    for (int nCopy = 0; nCopy < 2; ++nCopy) {
        for (size_t nPosition = 0; nPosition < EFFECT_COUNT; ++nPosition) {
            for (const CLevels& levels : {CLevels{0, 100, 100}, CLevels{83, 37, 61}})
                jobs.push_back({nPosition, levels, {}, {}});
        }
    }
    const auto render = [&source](const CJob& job) {
        const std::unique_ptr<CEffect> pEffect(EffectCatalogue()[job.nPosition].pfnCreate());
        SetLevels(*pEffect, job.levels.n1, job.levels.n2, job.levels.n3);
        return RenderBytes(*pEffect, source);
    };
    for (CJob& job : jobs)
        job.alone = render(job);

    std::atomic<size_t> nNext{0};
    std::vector<std::thread> threads;
    for (int nThread = 0; nThread < 4; ++nThread) {
        threads.emplace_back([&] {
            for (size_t nJob = nNext++; nJob < jobs.size(); nJob = nNext++)
                jobs[nJob].together = render(jobs[nJob]);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const CJob& job : jobs) {
        EXPECT_EQ(job.together.size(), 44 + 40000 * 2 * 2u);
        EXPECT_TRUE(job.together == job.alone) << EffectCatalogue()[job.nPosition].pszId << " at " << job.levels.n1
                                               << "/" << job.levels.n2 << "/" << job.levels.n3;
    }
}
