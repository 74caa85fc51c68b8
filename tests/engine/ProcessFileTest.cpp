// Rendering a file: what reaches the effect, what is written, and every way a
// source or a destination can fail.

#include "engine/Effect.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <unistd.h>

using namespace kilnmoor::test;
namespace fs = std::filesystem;

namespace {

// Passes samples through (or replaces them from a list) and records every call.
class CProbe : public CEffect {
public:
    // A non-zero return ends the render: with 1006 set here, the probe sees no sample, Finish is
    // not called and ProcessFile returns 1006.
    uint32_t Prepare() override
    {
        ++m_nPrepared;
        return m_nPrepareResult;
    }

    void ProcessSample() override
    {
        // Channel and input are stored before the throw and before the replacement below. A probe
        // that throws on its first sample therefore still shows one input, and m_inputs holds what
        // the engine delivered, not what the probe sent back.
        m_channels.push_back(m_nChannel);
        m_inputs.push_back(m_nSample);
        if (m_bThrow)
            throw std::runtime_error("probe");
        // Replacements are used up one per sample. Once the list is empty, samples pass through
        // unchanged again, so a list shorter than the source changes just its beginning.
        if (!m_outputs.empty()) {
            m_nSample = m_outputs.front();
            m_outputs.pop_front();
        }
    }

    uint32_t Finish() override
    {
        ++m_nFinished;
        return m_nFinishResult;
    }

    // These settings and the counts and lists below survive from one render to the next. A test
    // that renders several times with one probe has to clear what it compares, or the results pile
    // up.
    uint32_t m_nPrepareResult = 0;
    uint32_t m_nFinishResult = 0;
    bool m_bThrow = false;
    std::deque<int32_t> m_outputs;
    int m_nPrepared = 0;
    int m_nFinished = 0;
    std::vector<int32_t> m_channels;
    std::vector<int32_t> m_inputs;
};

// Fills a ramp that wraps within the 16-bit range. With step 257 it runs -32768, -32511 and so on
// up to 32767 at index 255, then restarts at -32512, so both bytes of a sample change from one to
// the next. The step must not be negative: % would then give negative remainders and values below
// -32768.
std::vector<int32_t> Ramp(size_t nCount, int32_t nStep = 257)
{
    std::vector<int32_t> samples(nCount);
    for (size_t i = 0; i < nCount; ++i)
        samples[i] = static_cast<int32_t>((static_cast<int64_t>(i) * nStep) % 65536 - 32768);
    return samples;
}

int CountOpenFiles()
{
    int nCount = 0;
    // The iterator holds a descriptor of its own while it walks the folder, so the count is higher
    // than what the test itself has open. Two counts are still comparable, because both include
    // it.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++nCount;
    return nCount;
}

class ProcessFileTest : public ::testing::Test {
protected:
    // Renders source bytes with the probe; returns the result.
    int32_t RenderBytes(const Bytes& source)
    {
        WriteFile(m_pathIn, source);
        return m_probe.ProcessFile(m_pathIn.string(), m_pathOut.string(), m_messages);
    }

    // The folder has to be declared before the two paths, since their initializers use it and
    // members are initialized in order of declaration.
    CTempDir m_dir;
    fs::path m_pathIn = m_dir / "in.wav";
    fs::path m_pathOut = m_dir / "out.wav";
    CMessageRecorder m_messages;
    CProbe m_probe;
};

} // namespace

TEST_F(ProcessFileTest, PassThroughKeepsEveryByte)
{
    struct Case {
        uint16_t nChannels, nBits;
        size_t nSamples;
    };
    // 200000 16-bit samples span several I/O buffers.
    const Case aCases[] = {{1, 16, 1000}, {2, 16, 1000}, {1, 8, 999}, {2, 8, 1000}, {2, 16, 200000}, {1, 8, 300001}};
    for (const Case& c : aCases) {
        std::vector<int32_t> samples = Ramp(c.nSamples);
        if (c.nBits == 8) {
            // An 8-bit sample carries its value in the high byte, so the low byte must be zero for
            // the input to match: -32511 becomes -32512. Without this the comparison of m_inputs
            // with samples would fail.
            for (int32_t& n : samples)
                n &= ~0xFF;
        }
        const Bytes source = PcmWav(samples, c.nChannels, c.nBits, 22050);
        m_probe.m_inputs.clear();
        ASSERT_EQ(RenderBytes(source), 0);
        // Comparing whole files covers the header as well, with its sample rate and sizes. The odd
        // 8-bit counts also cover the pad byte: 999 samples make 44 + 999 + 1 = 1044 bytes.
        EXPECT_EQ(ReadFile(m_pathOut), source) << c.nChannels << " channels, " << c.nBits << " bits";
        EXPECT_EQ(m_probe.m_inputs, samples);
    }
    EXPECT_TRUE(m_messages.m_messages.empty());
}

TEST_F(ProcessFileTest, StreamPropertiesReachTheEffectBeforePrepare)
{
    ASSERT_EQ(RenderBytes(PcmWav(Ramp(3000), 2, 8, 11025)), 0);
    EXPECT_EQ(m_probe.m_nSampleRate, 11025);
    EXPECT_EQ(m_probe.m_nBits, 8);
    EXPECT_EQ(m_probe.m_nChannels, 2);
    // A frame is one sample for every channel: 3000 samples in 2 channels make 1500 frames.
    EXPECT_EQ(m_probe.m_nFrames, 1500);
}

TEST_F(ProcessFileTest, ChannelIndexAlternatesFromOneWithMoreThanOneChannel)
{
    struct Case {
        uint16_t nChannels;
        std::vector<int32_t> expected;
    };
    // The index is a toggle, not a channel number: three channels still give 1, 0, 1, 0 and never
    // a 2. With one channel it stays 0.
    const Case aCases[] = {
        {1, {0, 0, 0, 0, 0, 0}},
        {2, {1, 0, 1, 0, 1, 0}},
        {3, {1, 0, 1, 0, 1, 0}},
    };
    for (const Case& c : aCases) {
        m_probe.m_channels.clear();
        // Starts from the wrong value for mono, so that the expected zeros prove the render sets
        // the index itself and does not merely keep what an earlier render left.
        m_probe.m_nChannel = 1;
        ASSERT_EQ(RenderBytes(PcmWav(Ramp(6), c.nChannels)), 0);
        EXPECT_EQ(m_probe.m_channels, c.expected) << c.nChannels << " channels";
    }
}

TEST_F(ProcessFileTest, OutputIsWrittenWithoutLimiting)
{
    struct Case {
        uint16_t nBits;
        std::vector<int32_t> outputs;
        Bytes expected;
    };
    // For 8 bits the value is divided by 256, rounding toward zero, then 128 is added and the low
    // byte kept: -1 gives 128, -257 gives 127, and 32768 gives 256, which wraps to 0. A right
    // shift would turn -1 into 127 instead. For 16 bits the low two bytes are written, low byte
    // first: 32768 becomes 00 80 and 65537 becomes 01 00.
    const Case aCases[] = {
        {8, {-1, -257, 32767, 32768, 0, -32768, 255, 256}, {128, 127, 255, 0, 128, 0, 128, 129}},
        {16, {32768, -32769, 65537, -1}, {0x00, 0x80, 0xFF, 0x7F, 0x01, 0x00, 0xFF, 0xFF}},
    };
    for (const Case& c : aCases) {
        m_probe.m_outputs.assign(c.outputs.begin(), c.outputs.end());
        // The source holds as many zero samples as there are outputs, so every sample is replaced
        // and the list is empty before the next case.
        ASSERT_EQ(RenderBytes(PcmWav(std::vector<int32_t>(c.outputs.size()), 1, c.nBits)), 0);
        const Bytes out = ReadFile(m_pathOut);
        EXPECT_EQ(Bytes(out.begin() + 44, out.end()), c.expected) << c.nBits << " bits";
    }
}

TEST_F(ProcessFileTest, EightBitSamplesArriveWidened)
{
    ASSERT_EQ(RenderBytes(RiffWave({Chunk("fmt ", FormatBlock(1, 8000, 8)), Chunk("data", {0, 1, 127, 128, 255})})),
              0);
    // The stored byte is unsigned with its middle at 128, and arrives as (byte - 128) * 256: 0
    // gives -32768, 127 gives -256 and 255 gives 32512.
    EXPECT_EQ(m_probe.m_inputs, (std::vector<int32_t>{-32768, -32512, -256, 0, 32512}));
}

TEST_F(ProcessFileTest, EmptyDataGivesAHeaderOnlyFile)
{
    ASSERT_EQ(RenderBytes(PcmWav({}, 2)), 0);
    const Bytes out = ReadFile(m_pathOut);
    ASSERT_EQ(out.size(), 44u);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36. Prepare and Finish are still
    // called once each, even with no sample between them.
    EXPECT_EQ(LoadU32(out, 4), 36u);
    EXPECT_EQ(LoadU32(out, 40), 0u);
    EXPECT_EQ(m_probe.m_nPrepared, 1);
    EXPECT_EQ(m_probe.m_nFinished, 1);
    EXPECT_TRUE(m_probe.m_inputs.empty());
}

TEST_F(ProcessFileTest, OddDataSizes)
{
    struct Case {
        uint16_t nBits;
        size_t nSamplesSeen;
        uint32_t nDataOut;
        size_t nFileSize;
        uint32_t nRiffSize;
    };
    // 16-bit: the odd last byte is dropped. 8-bit: all 1001 bytes and a pad byte.
    const Case aCases[] = {{16, 500, 1000, 1044, 1036}, {8, 1001, 1001, 1046, 1038}};
    for (const Case& c : aCases) {
        m_probe.m_inputs.clear();
        Bytes data(1001);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 7);
        ASSERT_EQ(RenderBytes(RiffWave({Chunk("fmt ", FormatBlock(1, 8000, c.nBits)), Chunk("data", data)})), 0);
        const Bytes out = ReadFile(m_pathOut);
        EXPECT_EQ(m_probe.m_inputs.size(), c.nSamplesSeen);
        EXPECT_EQ(LoadU32(out, 40), c.nDataOut);
        EXPECT_EQ(LoadU32(out, 4), c.nRiffSize);
        ASSERT_EQ(out.size(), c.nFileSize);
        EXPECT_TRUE(std::equal(out.begin() + 44, out.begin() + 44 + c.nDataOut, data.begin()));
        // For 16 bits the file must end with byte 999 of the data, 999 * 7 % 256 = 81. The dropped
        // byte 1000 would be 88, so the two cannot be confused.
        EXPECT_EQ(out.back(), c.nBits == 8 ? 0 : data[999]);
    }
}

TEST_F(ProcessFileTest, OnlyTheFormatBlockAndTheSamplesAreKept)
{
    const Bytes samples = SampleBytes(Ramp(10), 16);
    Bytes longFormat = FormatBlock(1, 48000, 16);
    longFormat.insert(longFormat.end(), {0x55, 0x66}); // cbSize and more of an 18-byte block
    const Bytes expected = PcmWav(Ramp(10), 1, 16, 48000);
    // The chunks around the format and the samples have odd sizes, so the reader must also step
    // over the pad byte RIFF puts after them. If it did not, the next chunk header would be read
    // one byte off.
    const std::vector<std::vector<Bytes>> aSources = {
        {Chunk("fmt ", longFormat), Chunk("data", samples)},
        {Chunk("LIST", Bytes(5, 'x')), Chunk("fmt ", FormatBlock(1, 48000, 16)), Chunk("fact", Bytes(3, 1)),
         Chunk("data", samples), Chunk("LIST", Bytes(9, 'y'))},
        {Chunk("JUNK", Bytes(1, 0)), Chunk("fmt ", longFormat), Chunk("odd ", Bytes(7, 0xEE)), Chunk("data", samples)},
    };
    for (const auto& chunks : aSources) {
        ASSERT_EQ(RenderBytes(RiffWave(chunks)), 0);
        EXPECT_EQ(ReadFile(m_pathOut), expected);
    }
}

TEST_F(ProcessFileTest, BadSourcesAreReportedAndLeaveNoFile)
{
    const Bytes samples = SampleBytes(Ramp(4), 16);
    Bytes riffOnly = {'R', 'I', 'F', 'F', 4, 0, 0, 0};
    Bytes shortFormat = FormatBlock(1, 8000, 16);
    shortFormat.resize(14);
    Bytes cutFormat = RiffWave({Chunk("fmt ", FormatBlock(1, 8000, 16))});
    // 12 bytes of RIFF header, 8 of chunk header and 10 of the format block make 30.
    cutFormat.resize(30); // the header promises 16 bytes, 10 follow
    struct Case {
        const char* pszName;
        Bytes source;
        uint32_t nId;
    };
    // The ids follow the stage that fails: 1000 when the 12 bytes of the RIFF header cannot be
    // read, 1002 when they are not RIFF and WAVE, 1003 for a missing or short format block, 1004
    // for a format that is not supported. A data chunk counts only behind the format block, so one
    // in front of it gives 1001 like none at all.
    const Case aCases[] = {
        {"empty file", {}, 1000},
        {"seven bytes", Bytes(7, 'R'), 1000},
        {"RIFF header without form type", riffOnly, 1000},
        {"text file", Bytes(40, 'a'), 1002},
        {"RIFF of another form", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, 1002},
        {"no fmt chunk", RiffWave({Chunk("data", samples)}), 1003},
        {"fmt chunk of 14 bytes", RiffWave({Chunk("fmt ", shortFormat), Chunk("data", samples)}), 1003},
        {"fmt chunk cut short", cutFormat, 1003},
        {"16-bit float samples", RiffWave({Chunk("fmt ", FormatBlock(1, 8000, 16, 3)), Chunk("data", samples)}), 1004},
        {"12-bit samples", RiffWave({Chunk("fmt ", FormatBlock(1, 8000, 12)), Chunk("data", samples)}), 1004},
        {"no data chunk", RiffWave({Chunk("fmt ", FormatBlock(1, 8000, 16))}), 1001},
        {"data before fmt", RiffWave({Chunk("data", samples), Chunk("fmt ", FormatBlock(1, 8000, 16))}), 1001},
    };
    for (const Case& c : aCases) {
        m_messages.m_messages.clear();
        EXPECT_EQ(RenderBytes(c.source), static_cast<int32_t>(c.nId)) << c.pszName;
        ASSERT_EQ(m_messages.m_messages.size(), 1u) << c.pszName;
        EXPECT_EQ(m_messages.m_messages[0].first, c.nId) << c.pszName;
        EXPECT_FALSE(fs::exists(m_pathOut)) << c.pszName;
        EXPECT_EQ(m_probe.m_nPrepared, 0) << c.pszName;
    }
    // The one entry left is the source, so the refused renders left no temporary file behind
    // either.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 1);
}

TEST_F(ProcessFileTest, PathsOfMoreThan127BytesAreRefused)
{
    WriteFile(m_pathIn, PcmWav(Ramp(4)));
    const std::string strFolder = m_dir.Path().string() + "/";
    // The limit counts the bytes of the whole path, folder included. The temporary folder's own
    // path must be shorter than 127 bytes, otherwise this unsigned subtraction wraps around.
    const std::string strSource127 = strFolder + std::string(127 - strFolder.size(), 's');
    const std::string strDest127 = strFolder + std::string(127 - strFolder.size(), 'd');
    fs::copy_file(m_pathIn, strSource127);

    EXPECT_EQ(m_probe.ProcessFile(strSource127, strDest127, m_messages), 0);
    EXPECT_TRUE(fs::exists(strDest127));
    // No file of this name exists, yet the result is 1005 and not 1000: the length is checked
    // before the source is opened.
    EXPECT_EQ(m_probe.ProcessFile(strSource127 + "s", m_pathOut.string(), m_messages), 1005);
    EXPECT_EQ(m_probe.ProcessFile(m_pathIn.string(), strDest127 + "d", m_messages), 1005);
    EXPECT_FALSE(fs::exists(m_pathOut));
    EXPECT_FALSE(fs::exists(strDest127 + "d"));
    ASSERT_EQ(m_messages.m_messages.size(), 2u);
    EXPECT_EQ(m_messages.m_messages[0].first, 1005u);
    EXPECT_EQ(m_messages.m_messages[1].first, 1005u);
}

TEST_F(ProcessFileTest, SourcesThatCannotBeRead)
{
    EXPECT_EQ(m_probe.ProcessFile((m_dir / "missing.wav").string(), m_pathOut.string(), m_messages), 1000);
    EXPECT_EQ(m_probe.ProcessFile(m_dir.Path().string(), m_pathOut.string(), m_messages), 1000);
    EXPECT_FALSE(fs::exists(m_pathOut));
    ASSERT_EQ(m_messages.m_messages.size(), 2u);
    EXPECT_EQ(m_messages.m_messages[1].second, "ｻｳﾝﾄﾞﾌｧｲﾙを開けませんでした。");
}

TEST_F(ProcessFileTest, DataRunningOutStopsAfterTheAvailableSamples)
{
    Bytes source = PcmWav(Ramp(100));
    // 244 bytes less 51 leave 193, of which 149 are data. The header still promises 200, so the 74
    // whole samples reach the effect before the shortage is noticed, and Finish is not called.
    source.resize(source.size() - 51); // 74 whole samples and half of one
    EXPECT_EQ(RenderBytes(source), 1000);
    EXPECT_EQ(m_probe.m_inputs.size(), 74u);
    EXPECT_EQ(m_probe.m_nFinished, 0);
    EXPECT_FALSE(fs::exists(m_pathOut));
    EXPECT_EQ(m_messages.m_messages.size(), 1u);
}

TEST_F(ProcessFileTest, ZeroChannelsIsAnUnexpectedFailure)
{
    // The result is 1, not the id of the message, which is 1001. An exception thrown by the effect
    // is reported in the same way.
    EXPECT_EQ(RenderBytes(RiffWave({Chunk("fmt ", FormatBlock(0, 8000, 16)), Chunk("data", Bytes(8))})), 1);
    ASSERT_EQ(m_messages.m_messages.size(), 1u);
    EXPECT_EQ(m_messages.m_messages[0].first, 1001u);
    EXPECT_EQ(m_probe.m_nPrepared, 0);
    EXPECT_FALSE(fs::exists(m_pathOut));
}

TEST_F(ProcessFileTest, ErrorsOfTheEffectStopTheRender)
{
    struct Case {
        uint32_t nPrepare, nFinish;
        bool bThrow;
        int32_t nResult;
        size_t nSamplesSeen;
        int nFinished;
        std::vector<std::pair<uint32_t, std::string>> messages;
    };
    // A code from the effect comes back unchanged as the result. One without a text of its own,
    // such as 999, gets the general text with its number, and 265 is first reported by name, which
    // makes two messages. A failing Finish comes after all 20 samples, while a throw stops at the
    // first.
    const Case aCases[] = {
        {1006, 0, false, 1006, 0, 0, {{1006, "メモリが不足しているので、この操作は実行できませんでした。"}}},
        {999, 0, false, 999, 0, 0, {{999, "未定義のエラーです。 ErrorID = 999"}}},
        {265, 0, false, 265, 0, 0,
         {{265, "MMIOERR_CHUNKNOTFOUND"}, {265, "未定義のエラーです。 ErrorID = 265"}}},
        {0, 1003, false, 1003, 20, 1, {{1003, "不正なﾌｧｲﾙです。"}}},
        {0, 0, true, 1, 1, 0, {{1001, "ｴﾌｪｸﾄ用のｻｳﾝﾄﾞﾌｧｲﾙを作成できませんでした。"}}},
    };
    for (const Case& c : aCases) {
        // A new probe for each case, so that its counts start at zero.
        CProbe probe;
        probe.m_nPrepareResult = c.nPrepare;
        probe.m_nFinishResult = c.nFinish;
        probe.m_bThrow = c.bThrow;
        m_messages.m_messages.clear();
        WriteFile(m_pathIn, PcmWav(Ramp(20)));
        EXPECT_EQ(probe.ProcessFile(m_pathIn.string(), m_pathOut.string(), m_messages), c.nResult);
        EXPECT_EQ(probe.m_inputs.size(), c.nSamplesSeen);
        EXPECT_EQ(probe.m_nFinished, c.nFinished);
        EXPECT_EQ(m_messages.m_messages, c.messages);
        EXPECT_FALSE(fs::exists(m_pathOut));
    }
}

TEST_F(ProcessFileTest, AFailedRenderLeavesTheDestinationAsItWas)
{
    const Bytes previous = {'k', 'e', 'e', 'p'};
    WriteFile(m_pathOut, previous);
    // Taken before the first render, so that a descriptor left open by a failing one shows up as a
    // difference at the end.
    const int nOpenBefore = CountOpenFiles();
    const Bytes badSources[] = {Bytes(40, 'a'), RiffWave({Chunk("fmt ", FormatBlock(1, 8000, 24))})};
    for (const Bytes& source : badSources) {
        EXPECT_NE(RenderBytes(source), 0);
        EXPECT_EQ(ReadFile(m_pathOut), previous);
    }
    m_probe.m_nPrepareResult = 1006;
    EXPECT_EQ(RenderBytes(PcmWav(Ramp(20))), 1006);
    EXPECT_EQ(ReadFile(m_pathOut), previous);
    EXPECT_EQ(m_probe.ProcessFile((m_dir / "missing.wav").string(), m_pathOut.string(), m_messages), 1000);
    EXPECT_EQ(ReadFile(m_pathOut), previous);
    // Nothing stays open, and nothing but the two files is left in the folder.
    EXPECT_EQ(CountOpenFiles(), nOpenBefore);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 2);

    // The same probe and destination now succeed, which shows that the earlier content was kept
    // because the renders failed and not because it can't be replaced.
    m_probe.m_nPrepareResult = 0;
    ASSERT_EQ(RenderBytes(PcmWav(Ramp(20))), 0);
    EXPECT_EQ(ReadFile(m_pathOut), PcmWav(Ramp(20)));
}

TEST_F(ProcessFileTest, DestinationsThatCannotBeCreated)
{
    WriteFile(m_pathIn, PcmWav(Ramp(4)));
    fs::create_directory(m_dir / "folder.wav");
    const fs::path aDests[] = {m_dir / "missing" / "out.wav", m_dir / "folder.wav", m_dir.Path() / ""};
    for (const fs::path& dest : aDests) {
        m_messages.m_messages.clear();
        EXPECT_EQ(m_probe.ProcessFile(m_pathIn.string(), dest.string(), m_messages), 1001) << dest;
        EXPECT_EQ(m_messages.m_messages.size(), 1u);
    }
    // The source is checked first.
    EXPECT_EQ(m_probe.ProcessFile((m_dir / "missing.wav").string(), aDests[0].string(), m_messages), 1000);
}

TEST_F(ProcessFileTest, ReadOnlyFolderGivesCreateError)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    WriteFile(m_pathIn, PcmWav(Ramp(4)));
    const fs::path folder = m_dir / "locked";
    fs::create_directory(folder);
    // Without write permission no entry can be created in the folder, while read and execute still
    // let it be looked into.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(m_probe.ProcessFile(m_pathIn.string(), (folder / "out.wav").string(), m_messages), 1001);
    fs::permissions(folder, fs::perms::owner_all);
}

TEST_F(ProcessFileTest, RenderingOntoTheSourceIsRefusedByAnyName)
{
    // Another spelling, a symbolic link, a hard link: the same device and
    // inode. Nothing is rendered and the source stays as it was.
    const Bytes source = PcmWav(Ramp(5000), 2);
    WriteFile(m_pathIn, source);
    fs::create_symlink(m_pathIn, m_dir / "link.wav");
    fs::create_hard_link(m_pathIn, m_dir / "hard.wav");
    // Comparing path strings would miss all three: the first differs in spelling, the second must
    // be followed to its target, and the third is a name of equal standing.
    for (const fs::path& dest : {m_dir.Path() / "." / "in.wav", m_dir / "link.wav", m_dir / "hard.wav"}) {
        m_messages.m_messages.clear();
        m_messages.m_details.clear();
        EXPECT_EQ(m_probe.ProcessFile(m_pathIn.string(), dest.string(), m_messages), 1008) << dest;
        ASSERT_EQ(m_messages.m_messages.size(), 1u);
        EXPECT_EQ(m_messages.m_messages[0].second, "m(__)m:入力ファイルの上書きには対応していません。");
        EXPECT_EQ(m_messages.m_details[0], dest.string() + ": the same file as " + m_pathIn.string());
        // The other way round too.
        EXPECT_EQ(m_probe.ProcessFile(dest.string(), m_pathIn.string(), m_messages), 1008) << dest;
    }
    EXPECT_EQ(m_probe.m_nPrepared, 0);
    EXPECT_EQ(ReadFile(m_pathIn), source);
    // The link must neither be replaced by a rendered file nor be removed.
    EXPECT_TRUE(fs::is_symlink(m_dir / "link.wav"));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), fs::directory_iterator()), 3);
}

TEST_F(ProcessFileTest, ProgressIsToldPerBufferAndEndsComplete)
{
    ASSERT_EQ(RenderBytes(PcmWav(Ramp(300000), 2)), 0);
    const std::vector<std::pair<uint64_t, uint64_t>>& reports = m_messages.m_progress;
    // The bounds tell reports per buffer from reports per sample: 600044 bytes in buffers of
    // 131072 take about five reads, against 300000 samples.
    ASSERT_GE(reports.size(), 3u);
    EXPECT_LT(reports.size(), 100u);
    // Progress counts bytes of sample data without the header: 300000 samples of 2 bytes make
    // 600000, and the last report has done and total equal.
    EXPECT_EQ(reports.back(), std::make_pair(uint64_t{600000}, uint64_t{600000}));
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
}
