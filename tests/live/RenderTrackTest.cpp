// The background render's track: what a reader gets of it while renders
// follow one another, and the outline and level it keeps for the hosts.

#include "tests/live/LiveTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

using namespace kilnmoor::test;

namespace {

// The columns of an outline, each as {low, high}, or {1, 0} where empty.
std::vector<std::pair<int32_t, int32_t>> Columns(const CWaveOverview& overview)
{
    std::vector<std::pair<int32_t, int32_t>> columns;
    for (size_t nColumn = 0; nColumn < overview.Columns(); ++nColumn) {
        int32_t nLow;
        int32_t nHigh;
        columns.push_back(overview.Column(nColumn, nLow, nHigh) ? std::make_pair(nLow, nHigh) : std::make_pair(1, 0));
    }
    return columns;
}

// sox's RMS level of a file over all its channels, in dB.
std::optional<double> SoxRmsLevel(const std::filesystem::path& file)
{
    const std::string strCommand = "sox '" + file.string() + "' -n stats 2>&1 | awk '/^RMS lev dB/ { print $4 }'";
    FILE* pPipe = popen(strCommand.c_str(), "r");
    if (pPipe == nullptr)
        return std::nullopt;
    double dLevel = 0;
    const bool bRead = std::fscanf(pPipe, "%lf", &dLevel) == 1;
    pclose(pPipe);
    return bRead ? std::optional<double>(dLevel) : std::nullopt;
}

// The file Save writes for wav with settings.
Bytes SavedWav(const Bytes& wav, const CLiveSettings& settings)
{
    Bytes saved(wav.begin(), wav.begin() + 44);
    const Bytes samples = CliSamples(wav, settings);
    saved.insert(saved.end(), samples.begin(), samples.end());
    return saved;
}

// The track of source made ready with nColumns columns and rendered with settings.
std::unique_ptr<CRenderTrack> RenderedTrack(const CLiveSource& source, const CLiveSettings& settings, size_t nColumns)
{
    auto pTrack = std::make_unique<CRenderTrack>();
    pTrack->Prepare(source, nColumns);
    CMessageRecorder recorder;
    EXPECT_EQ(RenderTrack(source, settings, *pTrack, recorder), 0);
    EXPECT_TRUE(pTrack->IsComplete(settings.Key()));
    return pTrack;
}

} // namespace

TEST(RenderTrack, NeverHandsOutPartOfOneRenderAndPartOfTheNext)
{
    // Renders of two settings follow one another into the track while a
    // reader copies from it as the audio thread does: whatever it is given
    // for one setting is that setting's render, byte for byte.
    const auto pSource = HeldSource(MusicWav(LIVE_SHAPES[0], 40000));
    const size_t nEffect = *FindEffectById("fuzz");
    const CLiveSettings settings[] = {{nEffect, {0, 100, 100}}, {nEffect, {100, 0, 50}}};
    const Bytes expected[] = {CliSamples(pSource->File(), settings[0]), CliSamples(pSource->File(), settings[1])};
    const auto pStream = PreparedStream(*pSource, settings[0]);
    CRenderTrack& track = pStream->Track();

    std::atomic<bool> bDone{false};
    std::thread writer([&] {
        CMessageRecorder recorder;
        for (int nRender = 0; nRender < 60; ++nRender)
            RenderTrack(*pSource, settings[nRender % 2], track, recorder);
        bDone = true;
    });
    size_t nGiven = 0;
    size_t nWrong = 0;
    Bytes block(512 * 4);
    for (uint64_t nRead = 0; !bDone; ++nRead) {
        const size_t nSetting = nRead % 2;
        const uint64_t nFirst = (nRead * 7919) % (40000 - 512) * 2;
        if (!track.Read(settings[nSetting].Key(), nFirst, 1024, block.data()))
            continue;
        ++nGiven;
        const auto from = expected[nSetting].begin() + static_cast<std::ptrdiff_t>(nFirst * 2);
        if (!std::equal(block.begin(), block.end(), from))
            ++nWrong;
    }
    writer.join();
    EXPECT_EQ(nWrong, 0u) << "of " << nGiven;
    // The last render stays.
    ASSERT_TRUE(track.Read(settings[1].Key(), 0, 1024, block.data()));
    EXPECT_TRUE(std::equal(block.begin(), block.end(), expected[1].begin()));
}

TEST(RenderTrack, OutlinesEachColumnByItsLowestAndHighestSample)
{
    // Ten stereo frames in four columns: frames 0-2, 3-4, 5-7, 8-9.
    const Samples samples = {100, -5, 7, 8, -300, 9,   // column 0
                             1, 2, 3, 4,                // column 1
                             -7, 70, 0, 0, 5, -1,       // column 2
                             30000, -32768, 12, 13};    // column 3
    struct CCase {
        uint16_t nBits;
        size_t nColumns;
        std::vector<std::pair<int32_t, int32_t>> columns;
    };
    const CCase cases[] = {
        {16, 4, {{-300, 100}, {1, 4}, {-7, 70}, {-32768, 30000}}},
        // 8-bit steps of 256, as the file keeps them.
        {8, 4, {{-512, 0}, {0, 0}, {-256, 0}, {-32768, 29952}}},
        // More columns than frames: frame f is in column 16 f / 10, and some
        // columns hold none.
        {16, 16, {{-5, 100}, {7, 8}, {1, 0}, {-300, 9}, {1, 2}, {1, 0}, {3, 4}, {1, 0}, {-7, 70}, {0, 0},
                  {1, 0}, {-1, 5}, {-32768, 30000}, {1, 0}, {12, 13}, {1, 0}}},
    };
    for (const CCase& test : cases) {
        const auto pSource = HeldSource(PcmWav(samples, 2, test.nBits));
        CRenderTrack track;
        track.Prepare(*pSource, test.nColumns);
        EXPECT_EQ(Columns(track.SourceOverview()), test.columns) << test.nBits << " bits, " << test.nColumns;
        const std::vector<std::pair<int32_t, int32_t>> empty(test.nColumns, {1, 0});
        EXPECT_EQ(Columns(track.RenderOverview()), empty);
    }

    // Two frames of three channels and a sample of a third frame, in eight
    // columns: the sample counts with the last frame.
    const auto pPartFrame = HeldSource(PcmWav({1, 2, 3, 4, 5, 6, 7}, 3));
    CRenderTrack track;
    track.Prepare(*pPartFrame, 8);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 3}, {1, 0}, {1, 0}, {1, 0},
                                                               {4, 7}, {1, 0}, {1, 0}, {1, 0}};
    EXPECT_EQ(Columns(track.SourceOverview()), expected);
}

TEST(RenderTrack, OutlinesTheRenderAsTheRenderedFileWouldBe)
{
    const Bytes wav = MusicWav(LIVE_SHAPES[2], 20000);
    const CLiveSettings settings = {*FindEffectById("wow"), {80, 20, 50}};
    const auto pTrack = RenderedTrack(*HeldSource(wav), settings, 300);
    CRenderTrack saved;
    const auto pSaved = HeldSource(SavedWav(wav, settings));
    saved.Prepare(*pSaved, 300);
    EXPECT_EQ(Columns(pTrack->RenderOverview()), Columns(saved.SourceOverview()));
}

TEST(RenderTrack, TellsTheLevelChangeAsSoxMeasuresIt)
{
    if (std::system("command -v sox >/dev/null") != 0)
        GTEST_SKIP() << "sox is not installed";
    const CTempDir dir;
    const Bytes wav = MusicWav(LIVE_SHAPES[0], 30000);
    WriteFile(dir / "source.wav", wav);
    const auto pSource = HeldSource(wav);
    // Effects that make the sound much quieter, louder, and about as loud.
    for (const char* pszId : {"bandpass", "lowpass", "fuzz", "compressor", "chorus"}) {
        const CLiveSettings settings = {*FindEffectById(pszId), START_LEVELS};
        const auto pTrack = RenderedTrack(*pSource, settings, 10);
        WriteFile(dir / "saved.wav", SavedWav(wav, settings));
        const std::optional<double> change = pTrack->LevelChange(settings.Key());
        ASSERT_TRUE(change.has_value()) << pszId;
        // sox gives two decimals.
        EXPECT_NEAR(*change, *SoxRmsLevel(dir / "saved.wav") - *SoxRmsLevel(dir / "source.wav"), 0.011) << pszId;
        EXPECT_FALSE(pTrack->LevelChange(CLiveSettings{settings.nEffect, {1, 2, 3}}.Key()).has_value());
    }
}

TEST(RenderTrack, TellsNoLevelChangeOverSilence)
{
    const CLiveSettings settings = {*FindEffectById("fuzz"), START_LEVELS};
    const auto pTrack = RenderedTrack(*HeldSource(PcmWav(Samples(4000, 0), 1)), settings, 10);
    EXPECT_FALSE(pTrack->LevelChange(settings.Key()).has_value());
}
