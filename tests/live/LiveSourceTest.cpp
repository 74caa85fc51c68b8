// A file taken for live playback is refused exactly where Save would refuse
// it, with the same messages, and one whose samples a render narrows is held
// as the render reads it.

#include "engine/FileRender.h"
#include "engine/Render.h"
#include "engine/Texts.h"
#include "tests/live/LiveTestSupport.h"
#include "tests/support/CliRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

using namespace kilnmoor::test;

TEST(LiveSource, RefusesWhatARenderRefusesWithTheRendersMessages)
{
    const CTempDir dir;
    const Bytes format = Chunk("fmt ", FormatBlock(2, 44100, 16));
    struct CCase {
        const char* pszName;
        Bytes file;
    };
    const CCase cases[] = {
        {"not a RIFF file", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"12 bits", RiffWave({Chunk("fmt ", FormatBlock(2, 44100, 12)), Chunk("data", Bytes(12, 0))})},
        {"no data chunk", RiffWave({format})},
        {"data cut short", RiffWave({format, Chunk("data", Bytes(100, 1), 4000)})},
        {"no channels", RiffWave({Chunk("fmt ", FormatBlock(0, 44100, 16)), Chunk("data", Bytes(8, 0))})},
        {"a folder", {}},
        {"missing", {}},
    };
    for (const CCase& test : cases) {
        const std::filesystem::path path = dir / test.pszName;
        if (std::string(test.pszName) == "a folder")
            std::filesystem::create_directory(path);
        else if (std::string(test.pszName) != "missing")
            WriteFile(path, test.file);
        CMessageRecorder rendered;
        const std::unique_ptr<CEffect> pEffect = EffectCatalogue()[0].pfnCreate();
        const int32_t nRendered = RenderFile(*pEffect, path.string(), (dir / "out.wav").string(), rendered);
        CMessageRecorder held;
        CLiveSource source;
        EXPECT_EQ(source.ReadFile(path.string(), held), nRendered) << test.pszName;
        EXPECT_NE(nRendered, 0) << test.pszName;
        EXPECT_EQ(held.m_messages, rendered.m_messages) << test.pszName;
        EXPECT_EQ(held.m_details, rendered.m_details) << test.pszName;
        EXPECT_FALSE(source.IsLoaded());
    }
    CMessageRecorder held;
    CLiveSource source;
    const std::string strLong = (dir / std::string(200, 'x')).string();
    EXPECT_EQ(source.ReadFile(strLong, held), static_cast<int32_t>(ERROR_PATH_TOO_LONG));
}

TEST(LiveSource, FindsTheSamplesPastEveryOtherChunk)
{
    // A "LIST" chunk before the format and an odd "fact" chunk between it and
    // the samples; an odd last byte of a 16-bit file, which is no sample; a
    // placeholder data size that runs past the end, as a file saved from a
    // pipe has, which is all that follows.
    const Samples samples = {1, -2, 3, -4, 5, -6};
    const Bytes data = SampleBytes(samples, 16);
    Bytes odd = data;
    odd.push_back(0x77);
    const Bytes before[] = {Chunk("LIST", Bytes(10, 'x')), Chunk("fmt ", FormatBlock(2, 8000, 16)),
                            Chunk("fact", Bytes(3, 0))};
    for (const Bytes& dataChunk : {Chunk("data", odd), Chunk("data", data, 0xFFFFFFFF)}) {
        const auto pSource = HeldSource(RiffWave({before[0], before[1], before[2], dataChunk}));
        EXPECT_EQ(pSource->Samples(), 6u);
        EXPECT_EQ(pSource->Frames(), 3u);
        EXPECT_EQ(Bytes(pSource->Data(), pSource->Data() + 12), data);
        EXPECT_EQ(pSource->Stream().nSampleRate, 8000);
        EXPECT_EQ(pSource->Stream().nFrames, 3);
    }
}

TEST(LiveSource, AWiderFileIsHeldAsARenderReadsItAndPlaysWhatSaveWrites)
{
    if (std::system("command -v sox >/dev/null") != 0)
        GTEST_SKIP() << "sox is not installed (./test.sh installs it)";
    const CTempDir dir;
    WriteFile(dir / "in.wav", MusicWav({2, 16, 44100}, 20000));
    const std::pair<const char*, const char*> cases[] = {
        {"-b 24", "24-bit integer in the extensible format"},
        {"-e float -b 32", "32-bit float"},
    };
    for (const auto& [pszOptions, pszSamples] : cases) {
        // A change of level, so that the samples use their bits.
        ASSERT_EQ(RunShell(std::string("sox in.wav ") + pszOptions + " wide.wav vol 0.93", dir.Path()).nStatus, 0);
        const Bytes wide = ReadFile(dir / "wide.wav");
        const auto pSource = HeldSource(wide);
        EXPECT_EQ(DescribeSamples(pSource->SourceFormat()), pszSamples);
        EXPECT_EQ(pSource->Format().BitsPerSample(), 16u);
        EXPECT_EQ(pSource->Stream().nBits, 16);
        // What BYPASS plays is what a render that changes nothing writes, and
        // the background render is what Save writes.
        const CLiveSettings unchanged{4, {0, 100, 100}};
        const Bytes held(pSource->Data(), pSource->Data() + pSource->Samples() * 2);
        EXPECT_EQ(held, CliSamples(wide, unchanged)) << pszOptions;
        const CLiveSettings chorus{13, {60, 40, 100}};
        CRenderTrack track;
        track.Prepare(*pSource, 64);
        CMessageRecorder recorder;
        ASSERT_EQ(RenderTrack(*pSource, chorus, track, recorder), 0);
        Bytes rendered(held.size());
        ASSERT_TRUE(track.Read(chorus.Key(), 0, static_cast<size_t>(pSource->Samples()), rendered.data()));
        EXPECT_EQ(rendered, CliSamples(wide, chorus)) << pszOptions;
    }
}
