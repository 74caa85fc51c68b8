// Chains of effects in one pass, and the dry/wet blend.

#include "catalogue/Catalogue.h"
#include "engine/EffectChain.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

using namespace kilnmoor::test;

namespace {

// Far past 16 bits, so that what a file keeps between stages shows.
class CGain : public CEffect {
public:
    void ProcessSample() override { m_nSample = m_nSample * 5 + 3; }
};

// The sound nDelay frames late and inverted twice over: a fixed delay as
// the catalogue's effects have, with a wet signal unlike the dry one.
class CDelayInvert : public CEffect {
public:
    static constexpr size_t DELAY = 3;
    uint32_t Prepare() override
    {
        m_aHistory.assign(DELAY * static_cast<size_t>(m_nChannels), 0);
        return 0;
    }
    void Reset() override { std::fill(m_aHistory.begin(), m_aHistory.end(), 0), m_nPos = 0; }
    void ProcessSample() override
    {
        const int32_t nOld = m_aHistory[m_nPos];
        m_aHistory[m_nPos] = m_nSample;
        m_nPos = (m_nPos + 1) % m_aHistory.size();
        m_nSample = -2 * nOld;
    }

private:
    std::vector<int32_t> m_aHistory;
    size_t m_nPos = 0;
};

std::unique_ptr<CEffect> Make(const char* pszId, int nLevel1, int nLevel2)
{
    const CEffectInfo& info = EffectCatalogue()[*FindEffectById(pszId)];
    std::unique_ptr<CEffect> pEffect(info.pfnCreate());
    SetLevels(*pEffect, nLevel1, nLevel2, 100);
    return pEffect;
}

std::vector<int32_t> Music(size_t nCount, int nBits)
{
    std::vector<int32_t> samples;
    for (size_t i = 0; i < nCount; ++i) {
        const auto n = static_cast<int32_t>((i * 7919) % 60001) - 30000 + static_cast<int32_t>(i % 97) * 20;
        samples.push_back(nBits == 8 ? n / 256 * 256 : n);
    }
    return samples;
}

// What a WAV file of nBits keeps of a sample: its low 16 bits, or the byte
// of the sample divided by 256, truncated, plus 128.
int32_t Kept(int32_t nSample, int nBits)
{
    if (nBits == 8)
        return (static_cast<uint8_t>(nSample / 256 + 128) - 128) * 256;
    return static_cast<int16_t>(static_cast<uint16_t>(nSample));
}

} // namespace

TEST(EffectChainTest, BlendRoundsToTheNearestWithTiesAwayFromZero)
{
    struct Case {
        int32_t nDry, nWet, nPercent, nExpected;
    };
    const Case aCases[] = {
        {0, 3, 50, 2},      {0, -3, 50, -2},   {1, 2, 50, 2},         {-1, -2, 50, -2},
        {0, 1, 50, 1},      {0, -1, 50, -1},   {100, 0, 33, 67},      {0, 100, 33, 33},
        {7, 9, 25, 8},      {-7, -9, 25, -8},  {10, -10, 50, 0},      {32767, -32768, 1, 32112},
        {5, 1 << 30, 100, 1 << 30}, {-32768, 1 << 30, 0, -32768}, {INT32_MAX, INT32_MAX, 37, INT32_MAX},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(BlendDryWet(c.nDry, c.nWet, c.nPercent), c.nExpected) << c.nDry << " " << c.nWet << " " << c.nPercent;
}

TEST(EffectChainTest, AChainGivesTheBytesOfRenderingEachStageIntoAFile)
{
    struct Case {
        const char* pszFirst; // empty: the gain stage
        int nFirst1, nFirst2;
        const char* pszSecond;
        int nSecond1, nSecond2;
    };
    const Case aCases[] = {
        {"", 0, 0, "lofi", 70, 30},
        {"lofi", 0, 30, "chorus", 50, 100},
        {"fuzz", 90, 60, "overdrive", 80, 40},
        {"wavefold", 100, 100, "compressor", 70, 50},
        {"deesser", 20, 80, "bandpass", 60, 70},
    };
    for (const int nBits : {16, 8}) {
        const std::vector<int32_t> source = Music(30000, nBits);
        for (const Case& c : aCases) {
            const auto first = [&] {
                return *c.pszFirst == '\0' ? std::make_unique<CGain>() : Make(c.pszFirst, c.nFirst1, c.nFirst2);
            };
            const auto pOne = first();
            const auto pTwo = Make(c.pszSecond, c.nSecond1, c.nSecond2);
            const std::vector<int32_t> middle = Render(*pOne, source, 2, static_cast<uint16_t>(nBits));
            const std::vector<int32_t> expected = Render(*pTwo, middle, 2, static_cast<uint16_t>(nBits));

            CEffectChain chain;
            chain.Add(first());
            chain.Add(Make(c.pszSecond, c.nSecond1, c.nSecond2));
            EXPECT_EQ(Render(chain, source, 2, static_cast<uint16_t>(nBits)), expected) << c.pszSecond << " " << nBits;
            // A second render of the same chain starts afresh.
            EXPECT_EQ(Render(chain, source, 2, static_cast<uint16_t>(nBits)), expected) << c.pszSecond << " " << nBits;
        }
    }
}

TEST(EffectChainTest, TheDryInputIsDelayedByTheEffectsOwnDelayAndBlendedAtThePercent)
{
    for (const int nBits : {16, 8}) {
        for (const uint16_t nChannels : {uint16_t{1}, uint16_t{2}}) {
            const std::vector<int32_t> source = Music(5000, nBits);
            CDelayInvert plain;
            const std::vector<int32_t> wet = Drive(plain, source, nChannels);
            const size_t nLag = CDelayInvert::DELAY * nChannels;
            for (const int32_t nPercent : {0, 1, 30, 50, 99, 100}) {
                std::vector<int32_t> expected;
                // An 8-bit file holds steps of 256: the blend is of those.
                const int32_t nStep = nBits == 8 ? 256 : 1;
                for (size_t i = 0; i < source.size(); ++i) {
                    const int32_t nDry = i < nLag ? 0 : source[i - nLag];
                    expected.push_back(Kept(BlendDryWet(nDry / nStep, wet[i] / nStep, nPercent) * nStep, nBits));
                }
                CEffectChain chain;
                chain.Add(std::make_unique<CDelayInvert>(), {nPercent, 3, 3});
                const std::string strCase = std::to_string(nBits) + "-bit, " + std::to_string(nChannels)
                    + " channels, " + std::to_string(nPercent) + " %";
                EXPECT_EQ(Render(chain, source, nChannels, static_cast<uint16_t>(nBits)), expected) << strCase;
                // Sample by sample, the same before the file keeps its bits.
                std::vector<int32_t> single = Drive(chain, source, nChannels, 44100, nBits);
                for (int32_t& nSample : single)
                    nSample = Kept(nSample, nBits);
                EXPECT_EQ(single, expected) << strCase;
            }
        }
    }
}

TEST(EffectChainTest, AnEightBitFileBlendsTheStepsItHolds)
{
    // The effect's output is first what the file would keep of it, divided
    // by 256 and truncated; the halfway steps then round away from zero.
    class CConstant : public CEffect {
    public:
        explicit CConstant(int32_t nValue) : m_nValue(nValue) {}
        void ProcessSample() override { m_nSample = m_nValue; }

    private:
        int32_t m_nValue;
    };
    struct Case {
        int32_t nDrySteps, nWet, nPercent, nSteps;
    };
    const Case aCases[] = {
        {0, -97 * 256, 50, -49},       {0, -97 * 256 - 255, 50, -49}, {0, 97 * 256 + 255, 50, 49},
        {0, -96 * 256 - 200, 50, -48}, {-3, 100 * 256, 25, 23},        {100, -128 * 256, 50, -14},
        {5, 127 * 256, 0, 5},
    };
    for (const Case& c : aCases) {
        CEffectChain chain;
        chain.Add(std::make_unique<CConstant>(c.nWet), {c.nPercent, 0, 0});
        const std::vector<int32_t> source(64, c.nDrySteps * 256);
        const std::vector<int32_t> expected(64, c.nSteps * 256);
        EXPECT_EQ(Render(chain, source, 1, 8), expected) << c.nDrySteps << " " << c.nWet << " " << c.nPercent;
        EXPECT_EQ(Drive(chain, source, 1, 44100, 8), expected) << c.nDrySteps << " " << c.nWet << " " << c.nPercent;
    }
}

TEST(EffectChainTest, TheDryInputLinesUpWithTheEffectWhateverTheChannels)
{
    // An impulse through each effect that delays its sound, alone and at 0 %:
    // the two start as far apart as they do in stereo, where the delays are
    // the catalogue's, and where the effect is a plain delay they start
    // together. Every effect keeps its state by a channel index that
    // alternates 1, 0 whatever the channels, so its delay in samples is the
    // same for any stream of more than one channel.
    for (const char* pszId : {"overdrive", "lowpass", "compressor", "deesser"}) {
        const CEffectInfo& info = EffectCatalogue()[*FindEffectById(pszId)];
        const bool bPlainDelay = std::string_view(pszId) == "compressor" || std::string_view(pszId) == "deesser";
        std::ptrdiff_t nStereoGap = 0;
        for (const uint16_t nChannels : {uint16_t{2}, uint16_t{1}, uint16_t{3}, uint16_t{6}}) {
            std::vector<int32_t> source(nChannels * size_t{12000}, 0);
            source[nChannels * size_t{3000} + 1] = 20000;
            const auto onset = [](const std::vector<int32_t>& samples) {
                return std::find_if(samples.begin(), samples.end(), [](int32_t n) { return n != 0; }) - samples.begin();
            };
            const auto pAlone = Make(pszId, 0, 100);
            CEffectChain dry;
            dry.Add(Make(pszId, 0, 100), {0, info.delay});
            const std::ptrdiff_t nGap = onset(Render(*pAlone, source, nChannels)) - onset(Render(dry, source, nChannels));
            if (nChannels == 2)
                nStereoGap = nGap;
            if (nChannels > 2) {
                EXPECT_EQ(nGap, nStereoGap) << pszId << ", " << nChannels << " channels";
            }
            if (bPlainDelay) {
                EXPECT_EQ(nGap, 0) << pszId << ", " << nChannels << " channels";
            }
        }
    }
}
