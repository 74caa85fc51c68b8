// Properties every effect of the catalogue keeps, whatever its algorithm.

#include "catalogue/Catalogue.h"
#include "engine/MemoryStreams.h"
#include "engine/Render.h"
#include "engine/SampleLoop.h"
#include "tests/support/FailingAllocation.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

using namespace kilnmoor::test;

namespace {

struct CLevels {
    int n1, n2, n3;
};

constexpr CLevels g_aLevelSets[] = {{0, 100, 100}, {100, 100, 100}, {0, 0, 0}, {50, 50, 50}, {100, 0, 30}};

// Stereo scenes in which the two channels carry different sounds: music; a
// low tone beside a sibilant one; loud scattered values beside a quiet
// square that pauses, where gates and envelopes of the two channels disagree.
struct CScene {
    const char* pszName;
    Samples left, right;
};

const std::vector<CScene>& StereoScenes()
{
    constexpr size_t FRAMES = 12000;
    static const std::vector<CScene> scenes = {
        {"music", Channel(Music(FRAMES, 2), 0), Channel(Music(FRAMES, 2), 1)},
        {"low and sibilant", Sine(FRAMES, 30000, 0.0004), Sine(FRAMES, 20000, 0.179)},
        {"loud and quiet", Scattered(FRAMES, -25000, 50000), Square(FRAMES, 2500, 1000, 0)},
    };
    return scenes;
}

// Effects whose channels share state, so that what one channel carries
// changes the other's sound, and why.
struct CListed {
    std::string_view strId;
    const char* pszWhy;
};
constexpr CListed SHARED_BETWEEN_CHANNELS[] = {
    {"distortion", "the drive envelope, the low-passed copy and the gate counter follow both channels interleaved"},
};

// Effects whose channels are kept apart, but whose stereo channel is not what
// the same samples give in mono, and why.
constexpr CListed STEREO_NOT_TWO_MONOS[] = {
    {"wow", "a block is a twentieth of a second in calls of both channels, so a ramp stands a call apart"},
    {"compressor", "a channel's block ends when the shared position is back at slot 0, so the left channel's "
                   "first block is over at the first sample"},
    {"deesser", "blocks count the calls of both channels, and mono gets the whole delay line"},
    {"chorus", "the oscillators move on every call, twice per frame in stereo"},
};

template <size_t N>
const CListed* Find(const CListed (&aList)[N], std::string_view strId)
{
    for (const CListed& listed : aList)
        if (listed.strId == strId)
            return &listed;
    return nullptr;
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

// The samples of a 16-bit render, in memory, of a stream of nChannels.
Samples RenderSamples(CEffect& effect, const Samples& samples, uint16_t nChannels)
{
    return SamplesOf(RenderBytes(effect, PcmWav(samples, nChannels)));
}

std::string LevelsText(const CLevels& levels)
{
    return std::to_string(levels.n1) + "/" + std::to_string(levels.n2) + "/" + std::to_string(levels.n3);
}

// Expects a property of the effect's channels, holds(effect, scene), for
// every stereo scene at every level set, each time of a fresh effect; an
// effect listed as an exception must instead fail it somewhere, so that the
// list stays true.
template <typename TProperty>
void ExpectOfChannels(size_t nPosition, const CListed* pException, TProperty holds)
{
    bool bFailed = false;
    for (const CScene& scene : StereoScenes()) {
        for (const CLevels& levels : g_aLevelSets) {
            const std::unique_ptr<CEffect> pEffect(EffectCatalogue()[nPosition].pfnCreate());
            SetLevels(*pEffect, levels.n1, levels.n2, levels.n3);
            const bool bHolds = holds(*pEffect, scene);
            if (pException == nullptr) {
                EXPECT_TRUE(bHolds) << scene.pszName << " at " << LevelsText(levels);
            }
            bFailed = bFailed || !bHolds;
        }
    }
    if (pException != nullptr) {
        EXPECT_TRUE(bFailed) << "listed as an exception (" << pException->pszWhy << "), yet it always holds";
    }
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
    const std::vector<int32_t> signal = Music(30000, 2);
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
    const std::vector<int32_t> signal = Music(12000, 2);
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
    std::vector<int32_t> signal = Music(20000, 2);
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
    std::vector<int32_t> samples = Music(20000, 2);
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
    const Samples signal = FullScaleEdges(12000);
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

TEST_P(AllEffects, WhatOneChannelCarriesNeverReachesTheOther)
{
    // Each channel of a stereo render is what it is beside silence, and the
    // silence stays silent.
    ExpectOfChannels(GetParam(), Find(SHARED_BETWEEN_CHANNELS, EffectCatalogue()[GetParam()].pszId),
                     [](CEffect& effect, const CScene& scene) {
                         const Samples silence(scene.left.size());
                         const Samples both = RenderSamples(effect, Interleave(scene.left, scene.right), 2);
                         const Samples leftAlone = RenderSamples(effect, Interleave(scene.left, silence), 2);
                         const Samples rightAlone = RenderSamples(effect, Interleave(silence, scene.right), 2);
                         return Channel(both, 0) == Channel(leftAlone, 0) && Channel(both, 1) == Channel(rightAlone, 1)
                             && Channel(leftAlone, 1) == silence && Channel(rightAlone, 0) == silence;
                     });
}

TEST_P(AllEffects, EachChannelOfAStereoFileIsItsMonoRender)
{
    // Where every shared position moves by the frame rule, a delay or a hold
    // counts frames, so a stereo channel is the mono render of its samples.
    const std::string_view strId = EffectCatalogue()[GetParam()].pszId;
    const CListed* pShared = Find(SHARED_BETWEEN_CHANNELS, strId);
    ExpectOfChannels(GetParam(), pShared != nullptr ? pShared : Find(STEREO_NOT_TWO_MONOS, strId),
                     [](CEffect& effect, const CScene& scene) {
                         const Samples stereo = RenderSamples(effect, Interleave(scene.left, scene.right), 2);
                         return Channel(stereo, 0) == RenderSamples(effect, scene.left, 1)
                             && Channel(stereo, 1) == RenderSamples(effect, scene.right, 1);
                     });
}

INSTANTIATE_TEST_SUITE_P(Catalogue, AllEffects, ::testing::Range<size_t>(0, EFFECT_COUNT), EffectName);

TEST(AllEffectsTogether, RendersInParallelThreadsGiveTheirBytesAlone)
{
    // Every effect at two settings, each render alone first, then all of them
    // at once on four threads, each effect also twice over at the same time.
    const Bytes source = PcmWav(Music(40000, 2), 2);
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
