// Properties every effect of the catalogue keeps, whatever its algorithm.

#include "catalogue/Catalogue.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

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

INSTANTIATE_TEST_SUITE_P(Catalogue, AllEffects, ::testing::Range<size_t>(0, EFFECT_COUNT), EffectName);
