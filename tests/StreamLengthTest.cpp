// Streams whose length is not in their header: a data size that is only a
// placeholder is read to the end of the stream, and a destination whose
// sizes cannot be known up front gets them afterwards where it can seek, or
// the marks sox and ffmpeg read as "to the end" where it cannot.

#include "engine/MemoryStreams.h"
#include "engine/Render.h"
#include "engine/SampleLoop.h"
#include "engine/Texts.h"
#include "tests/support/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace kilnmoor::test;

namespace {

class CNegate : public CEffect {
public:
    void ProcessSample() override { m_nSample = -m_nSample; }
};

// A pipe: bytes in order, a few at a time, no seeking. As a file, it knows
// its length where bLength says so.
class CStreamSource final : public IByteSource {
public:
    CStreamSource(const Bytes& bytes, bool bStream, bool bLength = false)
        : m_bytes(bytes), m_bStream(bStream), m_bLength(bLength)
    {
    }

    size_t Read(uint8_t* pData, size_t nSize) override
    {
        const size_t nTake = std::min({nSize, size_t{333}, m_bytes.size() - m_nNext});
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_nNext), nTake, pData);
        m_nNext += nTake;
        return nTake;
    }
    bool Seek(uint64_t) override { return false; }
    void Close() override {}
    bool IsStream() const override { return m_bStream; }
    std::optional<uint64_t> Length() const override
    {
        return m_bLength ? std::optional<uint64_t>(m_bytes.size()) : std::nullopt;
    }
    std::string Name() const override { return "stdin"; }

private:
    Bytes m_bytes;
    bool m_bStream;
    bool m_bLength;
    size_t m_nNext = 0;
};

// A stream far longer than the test could hold: a header that gives sox's
// mark for "up to the end", then nDataBytes that are handed out without
// being made (the reader's buffer keeps whatever it held).
class CEndlessLookingStream final : public IByteSource {
public:
    CEndlessLookingStream(Bytes header, uint64_t nDataBytes) : m_header(std::move(header)), m_nLeft(nDataBytes) {}

    size_t Read(uint8_t* pData, size_t nSize) override
    {
        if (m_nNext < m_header.size()) {
            const size_t nTake = std::min(nSize, m_header.size() - m_nNext);
            std::copy_n(m_header.begin() + static_cast<std::ptrdiff_t>(m_nNext), nTake, pData);
            m_nNext += nTake;
            return nTake;
        }
        const size_t nTake = static_cast<size_t>(std::min<uint64_t>(nSize, m_nLeft));
        m_nLeft -= nTake;
        return nTake;
    }
    bool Seek(uint64_t) override { return false; }
    void Close() override {}
    bool IsStream() const override { return true; }
    std::string Name() const override { return "stdin"; }

private:
    Bytes m_header;
    size_t m_nNext = 0;
    uint64_t m_nLeft;
};

// Leaves the destination's buffer as it is: the render moves nothing but
// its bookkeeping, so gigabytes go through in moments.
class CUntouched : public CEffect {
public:
    void ProcessSample() override {}
    void ProcessBlock(const CSampleBlock&) override {}
};

// A pipe that counts what it is given and keeps none of it.
class CCountingPipe final : public IByteSink {
public:
    bool Write(const uint8_t*, size_t nSize) override
    {
        m_nBytes += nSize;
        return true;
    }
    bool Commit() override { return true; }
    void Discard() override {}
    std::string Name() const override { return "stdout"; }

    uint64_t m_nBytes = 0;
};

// A destination that cannot go back: a pipe.
class CPipeSink final : public IByteSink {
public:
    bool Write(const uint8_t* pData, size_t nSize) override
    {
        m_bytes.insert(m_bytes.end(), pData, pData + nSize);
        return true;
    }
    bool Commit() override { return true; }
    void Discard() override {}
    std::string Name() const override { return "stdout"; }

    Bytes m_bytes;
};

// "fmt ", a LIST chunk as ffmpeg puts before the samples, then "data" with
// the given size field and the samples, and a chunk after them.
Bytes StreamFile(const std::vector<int32_t>& samples, uint16_t nBits, uint32_t nSizeField, bool bTrailer)
{
    Bytes file = {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E'};
    const Bytes format = Chunk("fmt ", FormatBlock(2, 8000, nBits));
    const Bytes list = Chunk("LIST", Bytes(26, 'i'));
    file.insert(file.end(), format.begin(), format.end());
    file.insert(file.end(), list.begin(), list.end());
    const Bytes data = SampleBytes(samples, nBits);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    AppendU32(file, nSizeField);
    file.insert(file.end(), data.begin(), data.end());
    if (bTrailer) {
        const Bytes trailer = Chunk("id3 ", Bytes(10, 0));
        file.insert(file.end(), trailer.begin(), trailer.end());
    }
    return file;
}

std::vector<int32_t> Negated(std::vector<int32_t> samples)
{
    for (int32_t& nSample : samples)
        nSample = -nSample;
    return samples;
}

} // namespace

TEST(StreamLengthTest, PlaceholderSizesReadToTheEndOfAStreamAndOtherSizesKeepTheFileRules)
{
    std::vector<int32_t> samples;
    for (int i = 0; i < 3001; ++i)
        samples.push_back(i * 21 % 20000 - 10000);
    const uint32_t nRealSize = static_cast<uint32_t>(samples.size() * 2);
    struct Case {
        uint32_t nSizeField;
        bool bStream;
        bool bLength; // a source that knows its length, as a file does
        int32_t nResult;
        size_t nSamplesOut; // of the source's first
    };
    const Case aCases[] = {
        {0, true, false, 0, 3001},
        {0xFFFFFFFF, true, false, 0, 3001},
        {STREAM_DATA_MARK, true, false, 0, 3001},
        {nRealSize, true, false, 0, 3001},
        {2000, true, false, 0, 1000},                   // a real size: only that much
        {nRealSize + 2, true, false, 1000, 0},          // a real size the stream falls short of
        {0, false, false, 0, 0},                        // a file: an empty data chunk
        {0xFFFFFFFF, false, false, ERROR_DATA_TOO_LARGE, 0},
        // A file saved from a pipe: a placeholder that runs past its end is
        // read to its end; other sizes are what they say.
        {0xFFFFFFFF, false, true, 0, 3001},
        {STREAM_DATA_MARK, false, true, 0, 3001},
        {0, false, true, 0, 0},
        {2000, false, true, 0, 1000},
        {nRealSize + 2, false, true, 1000, 0},
    };
    for (const Case& c : aCases) {
        CStreamSource source(StreamFile(samples, 16, c.nSizeField, false), c.bStream, c.bLength);
        CMemorySink sink;
        CWaveReader reader(source);
        CWaveWriter writer(sink);
        CNegate effect;
        CMessageRecorder messages;
        EXPECT_EQ(Render(effect, reader, writer, messages), c.nResult) << c.nSizeField << " " << c.bStream << c.bLength;
        if (c.nResult != 0)
            continue;
        // The memory destination can go back: its header has the real sizes.
        const std::vector<int32_t> head(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(c.nSamplesOut));
        EXPECT_EQ(sink.Bytes(), PcmWav(Negated(head), 2, 16, 8000)) << c.nSizeField << " " << c.bStream << c.bLength;
    }
}

TEST(StreamLengthTest, AnOpenEndedStreamIntoAPipeCarriesTheMarksAndEndsWithAWholeSample)
{
    // 8-bit with an odd count: the pad byte follows; a trailing chunk is read
    // as samples, as nothing in the stream says where they end.
    const std::vector<int32_t> samples = {256, -512, 768, 1024, -1280};
    for (const bool bTrailer : {false, true}) {
        const Bytes file = StreamFile(samples, 8, 0, bTrailer);
        CStreamSource source(file, true);
        CPipeSink sink;
        CWaveReader reader(source);
        CWaveWriter writer(sink);
        CNegate effect;
        CMessageRecorder messages;
        ASSERT_EQ(Render(effect, reader, writer, messages), 0);
        EXPECT_EQ(LoadU32(sink.m_bytes, 4), STREAM_DATA_MARK + 36);
        EXPECT_EQ(LoadU32(sink.m_bytes, 40), STREAM_DATA_MARK);
        const size_t nDataIn = file.size() - (12 + 24 + 34 + 8);
        EXPECT_EQ(sink.m_bytes.size(), 44 + nDataIn + (nDataIn & 1)) << bTrailer;
        EXPECT_EQ(writer.DataBytes(), nDataIn);
        for (size_t i = 0; i < samples.size(); ++i)
            EXPECT_EQ((sink.m_bytes[44 + i] - 128) * 256, -samples[i]);
    }
}

TEST(StreamLengthTest, AStreamMarkedWithSoxsPlaceholderIsReadPastTwoGigabytes)
{
    // 2.5 GiB of samples behind sox's mark, which is itself just under 2 GiB.
    constexpr uint64_t DATA_BYTES = 5ull << 29;
    Bytes header = StreamFile({}, 16, STREAM_DATA_MARK, false);
    CEndlessLookingStream source(header, DATA_BYTES);
    CCountingPipe sink;
    CWaveReader reader(source);
    CWaveWriter writer(sink);
    CUntouched effect;
    CMessageRecorder messages;
    ASSERT_EQ(Render(effect, reader, writer, messages), 0);
    EXPECT_EQ(writer.DataBytes(), DATA_BYTES);
    EXPECT_EQ(sink.m_nBytes, 44 + DATA_BYTES);
    EXPECT_TRUE(messages.m_messages.empty());
}
