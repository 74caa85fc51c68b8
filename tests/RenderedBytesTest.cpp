// Every effect's rendered bytes, pinned by a hash per effect and slider
// setting, so that work on the speed of an effect or of the engine cannot
// change one output bit unnoticed.
//
// The material is music-like, with the passages that take filters to their
// edges: loud chords and hits, quiet tails that decay to single steps, short
// pauses and a long one. It is rendered as files, through the same path the
// program takes, in formats from 8-bit mono at 11 kHz to 16-bit stereo below
// 40 samples per second.
//
// After a change meant to alter the output, KILNMOOR_PRINT_RENDER_HASHES=1
// prints the table in its source form.

#include "engine/Catalogue.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace kilnmoor::test;

namespace {

struct CFormat {
    uint16_t nChannels;
    uint16_t nBits;
    uint32_t nSampleRate;
};

// At the lowest rates, effects that measure time in twentieths of a second get
// blocks of one and two samples; three channels share the two-channel state
// across frames.
constexpr CFormat g_aFormats[] = {
    {2, 16, 44100}, {1, 16, 44100}, {2, 8, 22050}, {1, 8, 11025},
    {2, 16, 8000},  {1, 16, 30},    {2, 16, 25},   {3, 16, 48000},
};

struct CLevels {
    int n1, n2, n3;
};

// The command line's defaults first, then both ends and points in between.
constexpr CLevels g_aLevelSets[] = {{0, 100, 100}, {100, 100, 100}, {0, 0, 0},
                                    {50, 50, 50},  {100, 0, 30},    {83, 37, 61}};
constexpr size_t LEVEL_SETS = std::size(g_aLevelSets);

struct CExpected {
    const char* pszId;
    std::array<uint64_t, LEVEL_SETS> aHashes; // one per level set, over every format in turn
};

// clang-format off
const CExpected g_aExpected[] = {
    {"overdrive", {0x4e83e7a30641346f, 0xe7dad78afb9bb34d, 0xfda59458ad8bea9e, 0x929491699b3ec0ca, 0xcd6a2ec196e08344, 0xc77f64b2e593e518}},
    {"distortion", {0x429412b453f8d65d, 0xe848b4d5b58ee0fa, 0x519c036d4d2838ba, 0xd3fffbe6f78d4889, 0xa411e84fba5fec98, 0xfe6168dff24dfeeb}},
    {"lofi", {0x88eba8e440946915, 0x0e8c6321d9ad229d, 0xac34f65ab8522c81, 0x6c177acb050120c0, 0x6b76dc75e72f2a41, 0x682173d13a95a1a2}},
    {"fm", {0xcf222634ccc30426, 0xc9b2404994ac0fc4, 0xf0d7adc09e3df759, 0x6c75fc4957e0bab8, 0x624f21b1da7d93d1, 0x173649c9c2ecde65}},
    {"wavefold", {0x53ff427ad3298b03, 0x88881d042f362ffc, 0x9e139b86c4462d90, 0xfb2968d208db4d67, 0x67a5c5aa25baaaf6, 0x3258828b4011daf3}},
    {"fuzz", {0x849c27f3c942ba96, 0xf74f7e31e82a67f9, 0x5e48eefb696efbec, 0xf688162bf742737c, 0xc700e045fd2f2eb7, 0xedeec91e4ca0a306}},
    {"lowpass", {0x7971e478c9e51efa, 0x7971e478c9e51efa, 0x7971e478c9e51efa, 0x7971e478c9e51efa, 0x7971e478c9e51efa, 0x7971e478c9e51efa}},
    {"wow", {0x6f655512b5594a49, 0x5c486a784d49e29c, 0x65a4ec3a41d5b315, 0xee1ebe874e81c413, 0x79bc79284b5c4a87, 0x7ef4fefc1ce58f87}},
    {"compressor", {0xd18457b7efc30c86, 0x0d1d1d88dd95413c, 0x583e6b57d2198d1a, 0x9880fb9dd455e4b9, 0xb630ef499fa24efb, 0x4044ecb616c70163}},
    {"monster", {0x526bca2340c13774, 0xe785a994325764f3, 0x18408cd9523613a5, 0x4622a768d3749050, 0xf39e0631b67fc79e, 0x0d52f05e0cff20bc}},
    {"exciter", {0x7b917adab11bc92c, 0x540fe7e2b31ed642, 0xfd85aa19b2690ce3, 0xb523de56498e47ff, 0xcb74d3400e92749a, 0xb45ecb3b4abb51a6}},
    {"noisecut", {0x4ab703da59a20181, 0x6ca190dd7f4db4fb, 0x4ab703da59a20181, 0xa0240dd90d5a1804, 0x6ca190dd7f4db4fb, 0x4e1495aa388fe116}},
    {"deesser", {0x695cfbf0f301edc1, 0x6fde56867ab08a9d, 0x11d139499f32f729, 0x0333d5b3235945c4, 0x65da2f65e5d2db0d, 0x016707192aa5d307}},
    {"chorus", {0x081233f5e3548fd3, 0x1f1d2f9804664df4, 0xa211592c980a1c39, 0x3fe16f31ec3a8c09, 0xa8c344d52e1f8b64, 0x32d1081be2427111}},
    {"bandpass", {0x1371b062b6d4d7d9, 0x304b5a7af39028e2, 0x92511ef3cc1eae59, 0x1d940d47c154bdf3, 0x499a819f6d99d27e, 0x3898b546f04f32ab}},
};
// clang-format on

constexpr uint64_t FNV_OFFSET = 0xcbf29ce484222325u;

// 64-bit FNV-1a, continued from nHash.
uint64_t Fnv1a(uint64_t nHash, const Bytes& bytes)
{
    for (uint8_t nByte : bytes) {
        nHash ^= nByte;
        nHash *= 0x100000001b3u;
    }
    return nHash;
}

// A tone as a triangle wave from a 32-bit phase, in integers only, so the
// material is the same wherever the tests run.
int32_t Triangle(uint32_t nPhase, int32_t nAmplitude)
{
    const int32_t nRamp = static_cast<int32_t>(nPhase >> 16) - 32768; // -32768 to 32767
    const int32_t nFold = (nRamp < 0 ? -nRamp : nRamp) * 2 - 32768;
    return static_cast<int32_t>(static_cast<int64_t>(nFold) * nAmplitude / 32768);
}

// The passages of the material, in frames.
enum class EPassage { Music, Tail, Silence, Dither };
struct CPassage {
    EPassage kind;
    uint32_t nFrames;
};
// The long pauses outlast the slowest decay of any filter state into the
// smallest numbers a double holds. Loud music breaks the first one at once;
// the second one ends in dither, the smallest input there is.
constexpr CPassage g_aScore[] = {
    {EPassage::Music, 10000}, {EPassage::Tail, 3000},  {EPassage::Silence, 3000},  {EPassage::Music, 6000},
    {EPassage::Tail, 3000},   {EPassage::Silence, 90000}, {EPassage::Music, 5000}, {EPassage::Tail, 2000},
    {EPassage::Silence, 80000}, {EPassage::Dither, 2000}, {EPassage::Silence, 1000}, {EPassage::Music, 4000},
    {EPassage::Tail, 2000},   {EPassage::Silence, 2000},
};

std::vector<int32_t> Material(uint16_t nChannels)
{
    std::vector<int32_t> samples;
    uint32_t nNoise = 2463534242u;
    uint32_t aPhase[3] = {0, 0, 0};
    // Chord steps per frame: about 131, 165 and 196 Hz at 44.1 kHz.
    const uint32_t aStep[3] = {12758000u, 16069000u, 19088000u};
    int64_t nSwell = 0; // 1 << 24 is full level
    uint32_t nFrame = 0;
    for (const CPassage& passage : g_aScore) {
        if (passage.kind == EPassage::Music)
            nSwell = int64_t{1} << 24;
        for (uint32_t i = 0; i < passage.nFrames; ++i, ++nFrame) {
            for (int k = 0; k < 3; ++k)
                aPhase[k] += aStep[k];
            nNoise ^= nNoise << 13;
            nNoise ^= nNoise >> 17;
            nNoise ^= nNoise << 5;
            const int32_t nNoiseValue = static_cast<int32_t>(nNoise >> 16) - 32768;
            // A hit every 2500 frames, decaying over a few hundred.
            const uint32_t nSinceHit = nFrame % 2500;
            const int32_t nHit = nSinceHit < 600 ? nNoiseValue * static_cast<int32_t>(600 - nSinceHit) / 1200 : 0;
            if (passage.kind == EPassage::Tail)
                nSwell = nSwell * 65339 / 65536; // about 1/e every 330 frames: down to single steps
            const int64_t nLevel = passage.kind == EPassage::Silence ? 0 : nSwell;
            const int32_t nChord = Triangle(aPhase[0], 7000) + Triangle(aPhase[1], 5000) + Triangle(aPhase[2], 4000);
            const int32_t aChannel[3] = {nChord + nHit, nChord / 2 - nHit + Triangle(aPhase[2] * 5, 3000),
                                         Triangle(aPhase[1] * 3, 9000) + nHit / 4};
            for (uint16_t c = 0; c < nChannels; ++c) {
                int64_t nValue = aChannel[c % 3] * nLevel / (int64_t{1} << 24);
                if (passage.kind == EPassage::Dither)
                    nValue = static_cast<int32_t>((nNoise >> (8 * c)) % 3) - 1; // -1, 0 or 1
                samples.push_back(static_cast<int32_t>(std::clamp<int64_t>(nValue, -32768, 32767)));
            }
        }
    }
    return samples;
}

// The hash of every level set's renders of every format, for one effect.
std::array<uint64_t, LEVEL_SETS> RenderHashes(size_t nPosition, const CTempDir& dir)
{
    std::array<uint64_t, LEVEL_SETS> aHashes;
    aHashes.fill(FNV_OFFSET);
    const std::unique_ptr<CEffect> pEffect(EffectCatalogue()[nPosition].pfnCreate());
    const std::string strOut = (dir / "out.wav").string();
    for (size_t f = 0; f < std::size(g_aFormats); ++f) {
        const std::string strIn = (dir / ("in" + std::to_string(f) + ".wav")).string();
        for (size_t l = 0; l < LEVEL_SETS; ++l) {
            SetLevels(*pEffect, g_aLevelSets[l].n1, g_aLevelSets[l].n2, g_aLevelSets[l].n3);
            EXPECT_EQ(pEffect->ProcessFile(strIn, strOut), 0);
            aHashes[l] = Fnv1a(aHashes[l], ReadFile(strOut));
        }
    }
    return aHashes;
}

class RenderedBytes : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pDir = std::make_unique<CTempDir>();
        for (size_t f = 0; f < std::size(g_aFormats); ++f) {
            const CFormat& format = g_aFormats[f];
            WriteFile(*s_pDir / ("in" + std::to_string(f) + ".wav"),
                      PcmWav(Material(format.nChannels), format.nChannels, format.nBits, format.nSampleRate));
        }
    }
    static void TearDownTestSuite() { s_pDir.reset(); }

    static std::unique_ptr<CTempDir> s_pDir;
};

std::unique_ptr<CTempDir> RenderedBytes::s_pDir;

} // namespace

TEST_F(RenderedBytes, EveryEffectRendersTheBytesItAlwaysHas)
{
    const char* pszPrint = std::getenv("KILNMOOR_PRINT_RENDER_HASHES");
    const bool bPrint = pszPrint != nullptr && std::strcmp(pszPrint, "1") == 0;
    ASSERT_TRUE(bPrint || std::size(g_aExpected) == EFFECT_COUNT);
    for (size_t nPosition = 0; nPosition < EFFECT_COUNT; ++nPosition) {
        const char* pszId = EffectCatalogue()[nPosition].pszId;
        const std::array<uint64_t, LEVEL_SETS> aHashes = RenderHashes(nPosition, *s_pDir);
        if (bPrint) {
            std::printf("    {\"%s\", {", pszId);
            for (size_t l = 0; l < LEVEL_SETS; ++l)
                std::printf("%s0x%016llx", l == 0 ? "" : ", ", static_cast<unsigned long long>(aHashes[l]));
            std::printf("}},\n");
            continue;
        }
        ASSERT_STREQ(g_aExpected[nPosition].pszId, pszId);
        for (size_t l = 0; l < LEVEL_SETS; ++l) {
            const CLevels& levels = g_aLevelSets[l];
            EXPECT_EQ(aHashes[l], g_aExpected[nPosition].aHashes[l])
                << pszId << " at " << levels.n1 << "/" << levels.n2 << "/" << levels.n3;
        }
    }
}
