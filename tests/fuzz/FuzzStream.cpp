// A WAV file arriving through a pipe: bytes in order, in reads of the
// fuzzer's sizes, no seeking, and a data size that may be a placeholder for
// "up to the end". Rendered into memory and into a real pipe, it must give
// what the same file gives with its true data size: the same result, the same
// messages and the same bytes, except that a pipe keeps the header's marks
// where a seekable destination gets the sizes.
//
// Input: effect, three levels, placeholder choice, four read sizes, then the
// file.

#include "catalogue/Catalogue.h"
#include "engine/FileStreams.h"
#include "engine/MemoryStreams.h"
#include "engine/Render.h"
#include "tests/fuzz/FuzzEffects.h"
#include "tests/fuzz/FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

using namespace kilnmoor::fuzz;

namespace {

// Larger sources teach the fuzzer nothing the buffer tests do not cover, and
// every pipe holds this much without a reader on its other end.
constexpr size_t MAX_FILE_BYTES = 48 * 1024;
constexpr int PIPE_BYTES = 256 * 1024;
constexpr size_t HEADER_BYTES = 44;

// What a writer that cannot seek back puts as the data size: ffmpeg's 0 and
// 0xFFFFFFFF, and sox's mark.
constexpr uint32_t PLACEHOLDERS[] = {0, UINT32_MAX, STREAM_DATA_MARK};

// Standard input that is a pipe: each read gives at most the next of the
// fuzzer's sizes, in turn.
class CChunkedStream final : public IByteSource {
public:
    CChunkedStream(const Bytes& bytes, const std::array<size_t, 4>& anReads) : m_bytes(bytes), m_anReads(anReads) {}

    size_t Read(uint8_t* pData, size_t nSize) override
    {
        const size_t nTake = std::min({nSize, m_anReads[m_nReads++ % m_anReads.size()], m_bytes.size() - m_nNext});
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_nNext), nTake, pData);
        m_nNext += nTake;
        return nTake;
    }
    bool Seek(uint64_t /*nSize*/) override { return false; }
    void Close() override { m_nNext = m_bytes.size(); }
    bool IsStream() const override { return true; }
    std::string Name() const override { return "stdin"; }

private:
    const Bytes& m_bytes;
    std::array<size_t, 4> m_anReads;
    size_t m_nNext = 0;
    size_t m_nReads = 0;
};

class CIdRecorder final : public IRenderObserver {
public:
    void OnMessage(uint32_t nId, const std::string& /*strText*/, const std::string& /*strDetail*/) override
    {
        m_ids.push_back(nId);
    }
    std::vector<uint32_t> m_ids;
};

struct COutcome {
    int32_t nResult = 0;
    std::vector<uint32_t> ids;
    Bytes file;
};

bool operator==(const COutcome& a, const COutcome& b)
{
    return a.nResult == b.nResult && a.ids == b.ids && a.file == b.file;
}

std::string Describe(const COutcome& outcome)
{
    std::string strText = "result " + std::to_string(outcome.nResult) + ", messages";
    for (const uint32_t nId : outcome.ids)
        strText += " " + std::to_string(nId);
    return strText + ", " + std::to_string(outcome.file.size()) + " bytes";
}

COutcome RenderInto(CEffect& effect, IByteSource& source, IByteSink& sink, const CMemorySink* pMemory)
{
    CIdRecorder observer;
    CWaveReader reader(source);
    CWaveWriter writer(sink);
    COutcome outcome;
    outcome.nResult = Render(effect, reader, writer, observer);
    outcome.ids = observer.m_ids;
    if (pMemory)
        outcome.file = pMemory->Bytes();
    return outcome;
}

// Where the reader finds the data size: the "data" chunk after the first
// "fmt " chunk, each chunk before them skipped with its pad byte. Nothing
// where the file is not a RIFF file of form WAVE, or either is missing.
std::optional<size_t> DataSizeAt(const Bytes& file)
{
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    uint64_t nPos = 12;
    bool bFormatFound = false;
    while (nPos + 8 <= file.size()) {
        const uint8_t* pHeader = file.data() + nPos;
        const uint32_t nSize = Load32(pHeader + 4);
        if (!bFormatFound && std::memcmp(pHeader, "fmt ", 4) == 0) {
            bFormatFound = true;
        } else if (bFormatFound && std::memcmp(pHeader, "data", 4) == 0) {
            return static_cast<size_t>(nPos + 4);
        }
        nPos += 8 + uint64_t{nSize} + (nSize & 1);
    }
    return std::nullopt;
}

// A pipe that holds a whole render, so one thread writes and reads both ends.
class CPipe {
public:
    CPipe()
    {
        if (pipe2(m_anFd, O_CLOEXEC) != 0 || fcntl(m_anFd[1], F_SETPIPE_SZ, PIPE_BYTES) < PIPE_BYTES)
            Fail("no pipe of " + std::to_string(PIPE_BYTES) + " bytes");
    }
    ~CPipe()
    {
        CloseWriteEnd();
        close(m_anFd[0]);
    }
    CPipe(const CPipe&) = delete;
    CPipe& operator=(const CPipe&) = delete;

    int ReadEnd() const { return m_anFd[0]; }
    int WriteEnd() const { return m_anFd[1]; }

    void Write(const Bytes& bytes)
    {
        if (!bytes.empty() && write(m_anFd[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            Fail("a pipe did not take the whole file");
    }

    void CloseWriteEnd()
    {
        if (m_anFd[1] >= 0)
            close(m_anFd[1]);
        m_anFd[1] = -1;
    }

    Bytes ReadAll()
    {
        CloseWriteEnd();
        Bytes bytes;
        uint8_t aChunk[16384];
        ssize_t nRead;
        while ((nRead = read(m_anFd[0], aChunk, sizeof aChunk)) > 0)
            bytes.insert(bytes.end(), aChunk, aChunk + nRead);
        return bytes;
    }

private:
    int m_anFd[2] = {-1, -1};
};

// The read sizes of the stream: single bytes up to whole buffers.
size_t ReadSizeFrom(uint8_t nByte)
{
    return nByte < 128 ? size_t{nByte} + 1u : size_t{nByte - 127u} * 1024u;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    CFuzzInput input(pData, nSize);
    const size_t nEffect = input.Below(EFFECT_COUNT);
    const CEffectInfo& info = EffectCatalogue()[nEffect];
    const std::unique_ptr<CEffect> pEffect = MakeEffect(nEffect);
    for (int32_t nSlider = 0; nSlider < 3; ++nSlider)
        SetLevel(*pEffect, nSlider, LevelFrom(input.Byte()));
    const uint32_t nPlaceholder = input.Below(1 + std::size(PLACEHOLDERS));
    std::array<size_t, 4> anReads;
    for (size_t& nRead : anReads)
        nRead = ReadSizeFrom(input.Byte());
    Bytes file = input.Rest();
    if (file.size() > MAX_FILE_BYTES)
        return 0;

    // The file as it comes down the pipe, and as it would be with its length
    // known: the data size counts every byte that follows its field.
    const std::optional<size_t> nSizeAt = DataSizeAt(file);
    if (nSizeAt && nPlaceholder > 0)
        Store32(file.data() + *nSizeAt, PLACEHOLDERS[nPlaceholder - 1]);
    Bytes known = file;
    const bool bOpenEnded =
        nSizeAt && std::find(std::begin(PLACEHOLDERS), std::end(PLACEHOLDERS), Load32(file.data() + *nSizeAt))
            != std::end(PLACEHOLDERS);
    if (bOpenEnded)
        Store32(known.data() + *nSizeAt, static_cast<uint32_t>(file.size() - *nSizeAt - 4));

    // One effect object for every render: each starts afresh.
    CMemorySource knownSource(known.data(), known.size());
    CMemorySink knownSink;
    const COutcome expected = RenderInto(*pEffect, knownSource, knownSink, &knownSink);

    CChunkedStream stream(file, anReads);
    CMemorySink memory;
    const COutcome streamed = RenderInto(*pEffect, stream, memory, &memory);
    if (!(streamed == expected))
        Fail(std::string(info.pszId) + " from a stream into memory gave " + Describe(streamed) + ", the file with its "
             + "length " + Describe(expected));

    // Standard input and output that are pipes: the header keeps its marks.
    CPipe in;
    CPipe out;
    in.Write(file);
    in.CloseWriteEnd();
    CDescriptorSource stdinSource(in.ReadEnd(), "stdin");
    CDescriptorSink stdoutSink(out.WriteEnd(), "stdout");
    COutcome piped = RenderInto(*pEffect, stdinSource, stdoutSink, nullptr);
    piped.file = out.ReadAll();
    COutcome pipeExpected = expected;
    if (expected.nResult == 0 && bOpenEnded && expected.file.size() >= HEADER_BYTES) {
        Store32(pipeExpected.file.data() + 4, HEADER_BYTES - 8 + STREAM_DATA_MARK);
        Store32(pipeExpected.file.data() + HEADER_BYTES - 4, STREAM_DATA_MARK);
    }
    // A failed render into a pipe leaves what it had written: no more than
    // the header and the samples read.
    if (expected.nResult != 0 && piped.file.size() <= HEADER_BYTES + file.size())
        piped.file.clear();
    if (!(piped == pipeExpected))
        Fail(std::string(info.pszId) + " from a pipe into a pipe gave " + Describe(piped) + ", the file with its "
             + "length " + Describe(pipeExpected));
    return 0;
}
