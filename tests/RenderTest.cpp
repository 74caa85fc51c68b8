// Rendering over other readers and writers than files: memory, a pipe that
// cannot seek and gives its bytes a few at a time, and what the observer
// hears and decides on the way.

#include "engine/MemoryStreams.h"
#include "engine/Render.h"
#include "engine/Texts.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kilnmoor::test;
namespace fs = std::filesystem;

namespace {

// Adds its channel index to every sample, so that a render shows it got the
// channel rule right as well as the bytes.
class CChannelMark : public CEffect {
public:
    void ProcessSample() override { m_nSample += m_nChannel; }
};

// A source that cannot seek and hands out at most nPiece bytes per read, as
// a pipe does.
class CPipeSource final : public IByteSource {
public:
    CPipeSource(const Bytes& bytes, size_t nPiece) : m_bytes(bytes), m_nPiece(nPiece) {}

    size_t Read(uint8_t* pData, size_t nSize) override
    {
        // With 10 bytes left, pieces of 4 and a larger buffer, the reads give 4, 4, 2 and then 0,
        // which marks the end. m_nNext never passes the size, so the subtraction cannot wrap.
        const size_t nTake = std::min({nSize, m_nPiece, m_bytes.size() - m_nNext});
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_nNext), nTake, pData);
        m_nNext += nTake;
        return nTake;
    }
    bool Seek(uint64_t) override { return false; }
    void Close() override {}
    std::string Name() const override { return "pipe"; }

private:
    Bytes m_bytes;
    size_t m_nPiece;
    size_t m_nNext = 0;
};

Bytes RenderInMemory(CEffect& effect, IByteSource& source, IRenderObserver& observer, int32_t& nResult)
{
    CMemorySink sink;
    CWaveReader reader(source);
    CWaveWriter writer(sink);
    nResult = Render(effect, reader, writer, observer);
    // Copied out after Render has returned, so the caller gets what the sink holds at the end, and
    // the bytes outlive the sink.
    return sink.Bytes();
}

// Values run from -30000 to 29999 in steps of 331: sample 181 is 29911, and sample 182 wraps to
// -29758. They repeat only after 60000 samples, so a lost or doubled sample shows, and they leave
// room in 16 bits for the index CChannelMark adds.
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
    // 70001 samples do not fill whole frames: one is left over after 35000 stereo frames, two
    // after 23333 frames of three channels. At 8 bits the data chunk itself has an odd size.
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
        CMessageRecorder::OnProgress(nDone, nTotal);
        // The base class must record first, so that the count includes the report in hand: with
        // m_nReport at 3, the first two reports return true and the third returns false, which
        // cancels.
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
    // Pieces of one byte split every header field, the odd 4093 can break off inside a 16-bit
    // sample, and 1 << 20 is more than the whole source, so there the reader's own buffer sets the
    // size.
    const Case aCases[] = {{2, 16, 1}, {2, 16, 4093}, {1, 8, 65536}, {3, 16, 1 << 20}};
    for (const Case& c : aCases) {
        const Bytes source = SourceWithChunks(c.nChannels, c.nBits);
        CTempDir dir;
        WriteFile(dir / "in.wav", source);
        // The same object renders the file and then the pipe, so state carried over from the first
        // render would show as a difference.
        CChannelMark effect;
        CMessageRecorder messages;
        ASSERT_EQ(effect.ProcessFile((dir / "in.wav").string(), (dir / "out.wav").string(), messages), 0);

        CPipeSource pipe(source, c.nPiece);
        // Neither success nor an id expected here, so a result that was never set cannot pass.
        int32_t nResult = -2;
        EXPECT_EQ(RenderInMemory(effect, pipe, messages, nResult), ReadFile(dir / "out.wav"))
            << c.nChannels << " channels, pieces of " << c.nPiece;
        EXPECT_EQ(nResult, 0);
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
    // The last chunk takes no more than 18 bytes, so the cut also removes some 980 bytes of
    // samples that the data chunk's size still promises.
    cut.resize(cut.size() - 1000);
    const Case aCases[] = {
        {"empty", {}, ERROR_OPEN_SOURCE},
        {"not a wave file", Bytes(100, 'x'), ERROR_NOT_WAVE},
        {"no format before the end", RiffWave({Chunk("LIST", Bytes(300001, 'l'))}), ERROR_BAD_FORMAT_CHUNK},
        {"no data", RiffWave({Chunk("fmt ", FormatBlock(2, 8000, 16)), Chunk("LIST", Bytes(5, 'l'))}),
         ERROR_CREATE_DEST},
        {"24 bits", RiffWave({Chunk("fmt ", FormatBlock(2, 8000, 24)), Chunk("data", Bytes(6))}),
         ERROR_UNSUPPORTED_FORMAT},
        {"cut short", cut, ERROR_OPEN_SOURCE},
    };
    for (const Case& c : aCases) {
        CPipeSource pipe(c.source, 1000);
        CChannelMark effect;
        CMessageRecorder messages;
        int32_t nResult = -2;
        // This line runs the render, so the checks on nResult and messages have to follow it. For
        // the cut source the shortfall shows only when the reads run out, and even then nothing
        // may be left in the sink.
        EXPECT_TRUE(RenderInMemory(effect, pipe, messages, nResult).empty()) << c.pszName;
        EXPECT_EQ(nResult, static_cast<int32_t>(c.nId)) << c.pszName;
        ASSERT_EQ(messages.m_messages.size(), 1u) << c.pszName;
        EXPECT_EQ(messages.m_messages[0].first, c.nId) << c.pszName;
    }
}

TEST(Render, ACancelledRenderWritesNothingAndSaysNothing)
{
    CTempDir dir;
    // Long enough for at least three progress reports; with fewer, the second pass would never
    // cancel.
    WriteFile(dir / "in.wav", PcmWav(Ramp(400000), 2));
    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    for (const size_t nReport : {size_t{1}, size_t{3}}) {
        WriteFile(dir / "out.wav", earlier);
        CChannelMark effect;
        CCancelAt observer(nReport);
        EXPECT_EQ(effect.ProcessFile((dir / "in.wav").string(), (dir / "out.wav").string(), observer),
                  RENDER_CANCELLED);
        // No further report may come after the one that cancelled.
        EXPECT_EQ(observer.m_progress.size(), nReport);
        EXPECT_TRUE(observer.m_messages.empty());
        EXPECT_EQ(ReadFile(dir / "out.wav"), earlier);
        // Just in.wav and out.wav: the temporary file must be gone too.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
    }
}

TEST(Render, TheObserverHearsOfTheTemporaryFileWhileItExists)
{
    // Looks at the folder while the render runs.
    class CWatcher : public CMessageRecorder {
    public:
        void OnTemporaryFile(const std::string& strPath) override { m_strCreated = strPath; }
        void OnTemporaryFileGone(const std::string& strPath) override { m_strGone = strPath; }
        bool OnProgress(uint64_t, uint64_t) override
        {
            // Stays true once the file has been seen, whatever later reports find.
            m_bSeenWhileRendering = m_bSeenWhileRendering || (!m_strCreated.empty() && fs::exists(m_strCreated));
            return true;
        }
        std::string m_strCreated, m_strGone;
        bool m_bSeenWhileRendering = false;
    };
    CTempDir dir;
    WriteFile(dir / "in.wav", PcmWav(Ramp(200000), 2));
    // The second pass replaces the input with ten bytes that are no wave file. The observer must
    // still hear of a temporary file and of its end, but no progress report may find it on disk.
    for (const bool bFails : {false, true}) {
        if (bFails)
            WriteFile(dir / "in.wav", Bytes(10, 'x'));
        CChannelMark effect;
        CWatcher watcher;
        effect.ProcessFile((dir / "in.wav").string(), (dir / "out.wav").string(), watcher);
        EXPECT_EQ(fs::path(watcher.m_strCreated).parent_path(), dir.Path());
        // rfind from position 0 can match only at the start, so 0 means the name begins with this
        // prefix; the rest of the name is left open.
        EXPECT_EQ(fs::path(watcher.m_strCreated).filename().string().rfind(".out.wav.", 0), 0u)
            << watcher.m_strCreated;
        EXPECT_EQ(watcher.m_strGone, watcher.m_strCreated);
        EXPECT_EQ(watcher.m_bSeenWhileRendering, !bFails);
        EXPECT_FALSE(fs::exists(watcher.m_strCreated));
    }
}
