// Rendering over other readers and writers than files: memory, a pipe that
// cannot seek and gives its bytes a few at a time, and what the observer
// hears and decides on the way.

#include "engine/MemoryStreams.h"
#include "engine/Render.h"
#include "engine/Texts.h"
#include "tests/support/PipeSource.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

using namespace kilnmoor::test;
namespace fs = std::filesystem;

namespace {

// Adds its channel index to every sample, so that a render shows it got the
// channel rule right as well as the bytes.
class CChannelMark : public CEffect {
public:
    // A sample on channel 0 passes unchanged, so a stuck or swapped channel index shows in the
    // output bytes.
    void ProcessSample() override { m_nSample += m_nChannel; }
};

// Builds a fresh sink, reader and writer for one render. The render's result comes back in
// nResult, and a render that wrote nothing gives empty bytes.
Bytes RenderInMemory(CEffect& effect, IByteSource& source, IRenderObserver& observer, int32_t& nResult)
{
    CMemorySink sink;
    CWaveReader reader(source);
    CWaveWriter writer(sink);
    nResult = Render(effect, reader, writer, observer);
    return sink.Bytes();
}

// Values stay within -30000 to 29999, which leaves room in 16 bits for the channel index added
// later. The step wraps: i = 181 gives 29911, i = 182 gives -29758. As 331 and 60000 share no
// factor, no value repeats within 60000 samples, so a lost or doubled stretch shows.
std::vector<int32_t> Ramp(size_t nCount)
{
    std::vector<int32_t> samples(nCount);
    for (size_t i = 0; i < nCount; ++i)
        samples[i] = static_cast<int32_t>(i * 331 % 60000) - 30000;
    return samples;
}

// A source with other chunks before, between and after, odd-sized ones among
// them, so that a pipe has to read past them.
Bytes SourceWithChunks(uint16_t nChannels, uint16_t nBits)
{
    return RiffWave({Chunk("LIST", Bytes(300001, 'l')), Chunk("fmt ", FormatBlock(nChannels, 22050, nBits)),
                     Chunk("fact", Bytes(7, 'f')), Chunk("data", SampleBytes(Ramp(70001), nBits)),
                     Chunk("LIST", Bytes(9, 'a'))});
}

// Cancels at the nth progress report.
class CCancelAt : public CMessageRecorder {
public:
    explicit CCancelAt(size_t nReport) : m_nReport(nReport) {}
    bool OnProgress(uint64_t nDone, uint64_t nTotal) override
    {
        // The base call comes first so that m_progress already counts this report. With m_nReport
        // 3, the first two reports return true and the third returns false.
        CMessageRecorder::OnProgress(nDone, nTotal);
        return m_progress.size() < m_nReport;
    }

private:
    size_t m_nReport;
};

} // namespace

TEST(Render, PipesAndMemoryGiveTheFileRendersBytes)
{
    struct Case {
        uint16_t nChannels, nBits;
        size_t nPiece;
    };
    // One-byte pieces split every header field, 4093 is odd and so splits 16-bit samples, and 1 <<
    // 20 is more than the whole source. With three channels the 70001 samples end in an incomplete
    // frame.
    const Case aCases[] = {{2, 16, 1}, {2, 16, 4093}, {1, 8, 65536}, {3, 16, 1 << 20}};
    for (const Case& c : aCases) {
        const Bytes source = SourceWithChunks(c.nChannels, c.nBits);
        CTempDir dir;
        WriteFile(dir / "in.wav", source);
        CChannelMark effect;
        CMessageRecorder messages;
        // The render from file to file is the reference for the pipe, so the case stops here if it
        // fails.
        ASSERT_EQ(effect.ProcessFile((dir / "in.wav").string(), (dir / "out.wav").string(), messages), 0);

        CPipeSource pipe(source, c.nPiece);
        int32_t nResult = -2;
        EXPECT_EQ(RenderInMemory(effect, pipe, messages, nResult), ReadFile(dir / "out.wav"))
            << c.nChannels << " channels, pieces of " << c.nPiece;
        EXPECT_EQ(nResult, 0);
        // Both renders reported to this recorder, so the check covers the file render as well.
        EXPECT_TRUE(messages.m_messages.empty());
    }
}

TEST(Render, FailuresOverAPipeHaveTheFileIds)
{
    struct Case {
        const char* pszName;
        Bytes source;
        uint32_t nId;
    };
    Bytes cut = SourceWithChunks(2, 16);
    // The closing LIST chunk takes less than 20 bytes, so losing 1000 ends the source inside the
    // sample data, whose header still gives the full size.
    cut.resize(cut.size() - 1000);
    // A source without any bytes gives ERROR_OPEN_SOURCE, not ERROR_NOT_WAVE, and one without a
    // data chunk gives ERROR_CREATE_DEST.
    const Case aCases[] = {
        {"empty", {}, ERROR_OPEN_SOURCE},
        {"not a wave file", Bytes(100, 'x'), ERROR_NOT_WAVE},
        {"no format before the end", RiffWave({Chunk("LIST", Bytes(300001, 'l'))}), ERROR_BAD_FORMAT_CHUNK},
        {"no data", RiffWave({Chunk("fmt ", FormatBlock(2, 8000, 16)), Chunk("LIST", Bytes(5, 'l'))}),
         ERROR_CREATE_DEST},
        {"12 bits", RiffWave({Chunk("fmt ", FormatBlock(2, 8000, 12)), Chunk("data", Bytes(6))}),
         ERROR_UNSUPPORTED_FORMAT},
        {"cut short", cut, ERROR_OPEN_SOURCE},
    };
    for (const Case& c : aCases) {
        CPipeSource pipe(c.source, 1000);
        CChannelMark effect;
        CMessageRecorder messages;
        int32_t nResult = -2;
        // The cut source delivers most of its samples before it ends, and even then nothing may
        // have reached the sink.
        EXPECT_TRUE(RenderInMemory(effect, pipe, messages, nResult).empty()) << c.pszName;
        EXPECT_EQ(nResult, static_cast<int32_t>(c.nId)) << c.pszName;
        ASSERT_EQ(messages.m_messages.size(), 1u) << c.pszName;
        EXPECT_EQ(messages.m_messages[0].first, c.nId) << c.pszName;
    }
}

TEST(Render, ACancelledRenderWritesNothingAndSaysNothing)
{
    CTempDir dir;
    WriteFile(dir / "in.wav", PcmWav(Ramp(400000), 2));
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    for (const size_t nReport : {size_t{1}, size_t{3}}) {
        WriteFile(dir / "out.wav", earlier);
        CChannelMark effect;
        CCancelAt observer(nReport);
        EXPECT_EQ(effect.ProcessFile((dir / "in.wav").string(), (dir / "out.wav").string(), observer),
                  RENDER_CANCELLED);
        // No report follows the one that cancelled.
        EXPECT_EQ(observer.m_progress.size(), nReport);
        EXPECT_TRUE(observer.m_messages.empty());
        EXPECT_EQ(ReadFile(dir / "out.wav"), earlier);
        // Only in.wav and out.wav may remain; a leftover temporary file would make three.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
    }
}

TEST(Render, TheHiddenFileIsItsOwnersAloneUntilItTakesTheDestinationsPlace)
{
    // Looks at the folder while the render runs: the hidden file beside the
    // destination is there, and no one else may read it, whatever the mode
    // the destination ends with.
    class CWatcher : public CMessageRecorder {
    public:
        explicit CWatcher(fs::path dir) : m_dir(std::move(dir)) {}
        bool OnProgress(uint64_t, uint64_t) override
        {
            for (const auto& entry : fs::directory_iterator(m_dir)) {
                const std::string strName = entry.path().filename().string();
                // Searching backwards from position 0 can match only there, which makes this a
                // prefix test.
                if (strName.rfind(".out.wav.", 0) != 0)
                    continue;
                struct stat status {};
                EXPECT_EQ(lstat(entry.path().c_str(), &status), 0);
                // Keeps the permission, setuid, setgid and sticky bits and drops the file type.
                m_modes.push_back(status.st_mode & 07777);
            }
            return true;
        }
        fs::path m_dir;
        std::vector<mode_t> m_modes;
    };
    CTempDir dir;
    WriteFile(dir / "in.wav", PcmWav(Ramp(200000), 2));
    // The mask belongs to the whole process. Fixing it at 022 makes the mode of a new file
    // predictable: 0666 without 022 is 0644.
    const mode_t nMask = umask(022);
    // Mode 0 stands for no earlier destination. 0664 has a group write bit that the mask would
    // clear, so it tells a kept mode from a newly made one.
    for (const mode_t nMode : {mode_t{0}, mode_t{0644}, mode_t{0600}, mode_t{0664}}) {
        fs::remove(dir / "out.wav");
        if (nMode != 0) {
            WriteFile(dir / "out.wav", {'o', 'l', 'd'});
            // chmod is not subject to the umask, so the file gets exactly nMode.
            chmod((dir / "out.wav").c_str(), nMode);
        }
        CChannelMark effect;
        CWatcher watcher(dir.Path());
        ASSERT_EQ(effect.ProcessFile((dir / "in.wav").string(), (dir / "out.wav").string(), watcher), 0);
        // Without this the loop below would pass even if the hidden file was never seen.
        EXPECT_GE(watcher.m_modes.size(), 2u) << std::oct << nMode;
        for (const mode_t nSeen : watcher.m_modes)
            EXPECT_EQ(nSeen, 0600u) << std::oct << nMode;
        struct stat status {};
        ASSERT_EQ(stat((dir / "out.wav").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, nMode != 0 ? nMode : 0644u) << std::oct << nMode;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
    }
    umask(nMask);
}
