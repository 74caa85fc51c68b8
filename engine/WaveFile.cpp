/*
 * Reads and writes WAV data through one buffer on each side, over a byte source and a byte sink.
 * The reader walks the chunks up to the sample data and stops at its first byte, from where the
 * render takes samples straight out of the buffer. The writer puts a 44-byte header into its
 * buffer ahead of the samples, and Commit then adds the pad byte, flushes, corrects the sizes
 * where needed and completes the sink. A header must therefore be written before any sample, and
 * Commit comes last.
 */
#include "engine/WaveFile.h"

#include "engine/Texts.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr size_t HEADER_SIZE = 44;
constexpr uint32_t RIFF_HEADER_SIZE = 36; // the RIFF size of a file with no samples

uint16_t LoadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t LoadU32(const uint8_t* p)
{
    // Each byte is widened before its shift, so a top byte of 128 or more does not shift into the
    // sign of an int.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}

void StoreU32(uint8_t* p, uint32_t n)
{
    p[0] = static_cast<uint8_t>(n);
    p[1] = static_cast<uint8_t>(n >> 8);
    p[2] = static_cast<uint8_t>(n >> 16);
    p[3] = static_cast<uint8_t>(n >> 24);
}

} // namespace

// The accessors decode the raw bytes at each call, low byte first on any machine. The block stays
// as it was read, so WriteHeader can copy it unchanged.
uint16_t CFormatBlock::FormatTag() const
{
    return LoadU16(aBytes);
}

uint16_t CFormatBlock::Channels() const
{
    return LoadU16(aBytes + 2);
}

uint32_t CFormatBlock::SamplesPerSec() const
{
    return LoadU32(aBytes + 4);
}

uint32_t CFormatBlock::AvgBytesPerSec() const
{
    return LoadU32(aBytes + 8);
}

uint16_t CFormatBlock::BlockAlign() const
{
    return LoadU16(aBytes + 12);
}

uint16_t CFormatBlock::BitsPerSample() const
{
    return LoadU16(aBytes + 14);
}

CWaveReader::CWaveReader(IByteSource& source)
    : m_source(source), m_pBuffer(std::make_unique<uint8_t[]>(BUFFER_SIZE))
{
    // An empty buffer: the first Read finds both pointers equal and refills.
    m_pNext = m_pEnd = m_pBuffer.get();
}

// Moves the unread bytes to the front and reads behind them, so a 16-bit sample split between two
// reads becomes whole. This invalidates pointers into the buffer taken earlier. False means that
// no byte was added, whether the source ended or failed.
bool CWaveReader::Refill()
{
    const size_t nKept = static_cast<size_t>(m_pEnd - m_pNext);
    uint8_t* pBuffer = m_pBuffer.get();
    std::memmove(pBuffer, m_pNext, nKept);
    const size_t nRead = m_source.Read(pBuffer + nKept, BUFFER_SIZE - nKept);
    m_nTaken += nRead;
    m_pNext = pBuffer;
    m_pEnd = pBuffer + nKept + nRead;
    return nRead > 0;
}

bool CWaveReader::Read(void* pData, size_t nSize)
{
    auto* pOut = static_cast<uint8_t*>(pData);
    while (nSize > 0) {
        if (m_pNext == m_pEnd && !Refill())
            return false;
        const size_t nTake = std::min(nSize, static_cast<size_t>(m_pEnd - m_pNext));
        std::memcpy(pOut, m_pNext, nTake);
        m_pNext += nTake;
        pOut += nTake;
        nSize -= nTake;
    }
    return true;
}

// Uses up the buffered bytes first, as the source already stands behind them: skipping 1000 bytes
// with 300 buffered seeks 700. If the source ends early nothing is reported here; the next Read
// fails.
void CWaveReader::Skip(uint64_t nSize)
{
    const uint64_t nBuffered = static_cast<uint64_t>(m_pEnd - m_pNext);
    if (nSize <= nBuffered) {
        m_pNext += nSize;
        return;
    }
    nSize -= nBuffered;
    m_pNext = m_pEnd = m_pBuffer.get();
    if (m_source.Seek(nSize)) {
        // Bytes passed over by a seek count as taken too, as ReadFormat derives its position in
        // the file from this total.
        m_nTaken += nSize;
        return;
    }
    // A pipe: read past the bytes instead.
    while (nSize > 0 && Refill()) {
        const uint64_t nTake = std::min<uint64_t>(nSize, static_cast<uint64_t>(m_pEnd - m_pNext));
        m_pNext += nTake;
        nSize -= nTake;
    }
}

// Searches forward only, so chunks passed over cannot be found later. On success the reader stands
// at the first byte of the chunk's content.
bool CWaveReader::FindChunk(const char* pszId, uint32_t& nSize)
{
    uint8_t aHeader[8];
    while (Read(aHeader, sizeof aHeader)) {
        nSize = LoadU32(aHeader + 4);
        if (std::memcmp(aHeader, pszId, 4) == 0)
            return true;
        // Chunks are padded to an even length: a size of 5 skips 6 bytes. The sum is made in 64
        // bits because 4294967295 plus its pad byte would wrap to 0.
        Skip(uint64_t{nSize} + (nSize & 1));
    }
    return false;
}

// Each failure stores its reason for Failure() and returns the error id. On success the reader
// stands at the first sample, and nDataBytes is the size to expect unless the source is
// open-ended.
uint32_t CWaveReader::ReadFormat(CFormatBlock& format, uint32_t& nDataBytes)
{
    const auto fail = [this](uint32_t nId, std::string strReason) {
        m_strReason = std::move(strReason);
        return nId;
    };
    uint8_t aRiff[8];
    uint8_t aFormType[4];
    if (!Read(aRiff, sizeof aRiff))
        return fail(ERROR_OPEN_SOURCE, "the file ends before its first chunk");
    const bool bRiff = std::memcmp(aRiff, "RIFF", 4) == 0;
    if (bRiff && !Read(aFormType, sizeof aFormType))
        return fail(ERROR_OPEN_SOURCE, "the file ends inside its RIFF header");
    if (!bRiff || std::memcmp(aFormType, "WAVE", 4) != 0)
        return fail(ERROR_NOT_WAVE, "not a RIFF file of form WAVE");

    uint32_t nFormatSize = 0;
    if (!FindChunk("fmt ", nFormatSize))
        return fail(ERROR_BAD_FORMAT_CHUNK, "no \"fmt \" chunk");
    if (nFormatSize < CFormatBlock::SIZE)
        return fail(ERROR_BAD_FORMAT_CHUNK, "a \"fmt \" chunk of only " + std::to_string(nFormatSize) + " bytes");
    if (!Read(format.aBytes, CFormatBlock::SIZE))
        return fail(ERROR_BAD_FORMAT_CHUNK, "the file ends inside its \"fmt \" chunk");
    m_format = format;
    // Passes over any extension of the format and the pad byte: a chunk of 18 bytes leaves 2 to
    // skip.
    Skip(uint64_t{nFormatSize} - CFormatBlock::SIZE + (nFormatSize & 1));
    const uint16_t nBits = format.BitsPerSample();
    if (format.FormatTag() != WAVE_FORMAT_PCM || (nBits != 8 && nBits != 16))
        return fail(ERROR_UNSUPPORTED_FORMAT, "format tag " + std::to_string(format.FormatTag()) + " with "
                                                  + std::to_string(nBits) + " bits per sample");

    // Without sample data there is nothing to make a destination of.
    if (!FindChunk("data", nDataBytes))
        return fail(ERROR_CREATE_DEST, "no \"data\" chunk");
    const bool bPlaceholder = nDataBytes == UINT32_MAX || nDataBytes == STREAM_DATA_MARK;
    // Only a stream can be open-ended. In a file a size of 0 means no samples.
    m_bOpenEnded = m_source.IsStream() && (bPlaceholder || nDataBytes == 0);
    // A file saved from a pipe keeps the placeholder: its data is what it holds.
    const std::optional<uint64_t> length = m_source.Length();
    // The offset of the first sample: with 4096 bytes taken and 4052 of them unread it is 44.
    const uint64_t nAt = m_nTaken - static_cast<uint64_t>(m_pEnd - m_pNext);
    // A file of 1044 bytes with its data at 44 gets 1000. Only a placeholder is cut down this way;
    // an ordinary size that is too large stays, and the render reports the early end. The
    // difference fits in 32 bits, being smaller than the placeholder it replaces.
    if (!m_bOpenEnded && bPlaceholder && length && nAt + nDataBytes > *length)
        nDataBytes = static_cast<uint32_t>(*length > nAt ? *length - nAt : 0);
    m_strReason.clear();
    return 0;
}

std::string CWaveReader::Failure() const
{
    return Failure(m_strReason);
}

std::string CWaveReader::Failure(const std::string& strReason) const
{
    // A failed read says why; otherwise what is missing in the file does.
    const int nError = m_source.LastError();
    return m_source.Name() + ": " + (nError != 0 ? std::strerror(nError) : strReason);
}

std::string CWaveWriter::Failure() const
{
    return m_sink.Failure();
}

CWaveWriter::CWaveWriter(IByteSink& sink) : m_sink(sink), m_pBuffer(std::make_unique<uint8_t[]>(BUFFER_SIZE))
{
    m_pNext = m_pBuffer.get();
    // Here m_pEnd marks the end of the room and stays put, while the reader's marks the end of its
    // data.
    m_pEnd = m_pNext + BUFFER_SIZE;
}

// Empties the buffer whether or not the sink accepts the bytes, so after a failure they cannot be
// sent again and the writer should be given up.
bool CWaveWriter::Flush()
{
    const size_t nBuffered = static_cast<size_t>(m_pNext - m_pBuffer.get());
    m_pNext = m_pBuffer.get();
    m_nFlushed += nBuffered;
    return m_sink.Write(m_pBuffer.get(), nBuffered);
}

bool CWaveWriter::Write(const void* pData, size_t nSize)
{
    const auto* pIn = static_cast<const uint8_t*>(pData);
    while (nSize > 0) {
        if (m_pNext == m_pEnd && !Flush())
            return false;
        const size_t nPut = std::min(nSize, static_cast<size_t>(m_pEnd - m_pNext));
        std::memcpy(m_pNext, pIn, nPut);
        m_pNext += nPut;
        pIn += nPut;
        nSize -= nPut;
    }
    return true;
}

bool CWaveWriter::WriteHeader(const CFormatBlock& format, uint32_t nDataBytes)
{
    m_nDataBytes = nDataBytes;
    m_bOpenEnded = false;
    // The bytes not listed are zero, which also completes the 32-bit format size 16. The sizes,
    // the format and the data tag are filled in below.
    uint8_t aHeader[HEADER_SIZE] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16};
    // The pad byte counts in the RIFF size but not in the data size: 1001 data bytes give 1038
    // here and 1001 at offset 40.
    StoreU32(aHeader + 4, RIFF_HEADER_SIZE + nDataBytes + (nDataBytes & 1));
    std::memcpy(aHeader + 20, format.aBytes, CFormatBlock::SIZE);
    std::memcpy(aHeader + 36, "data", 4);
    StoreU32(aHeader + 40, nDataBytes);
    return Write(aHeader, sizeof aHeader);
}

bool CWaveWriter::WriteOpenHeader(const CFormatBlock& format)
{
    const bool bWritten = WriteHeader(format, STREAM_DATA_MARK);
    // Set after the call, since WriteHeader clears it.
    m_bOpenEnded = true;
    return bWritten;
}

bool CWaveWriter::Commit()
{
    // An open-ended render learns its size only now: 4096 bytes flushed and 100 buffered, less the
    // header, make 4152. This must come before the pad byte is written, or that would be counted
    // as data.
    if (m_bOpenEnded)
        m_nDataBytes = m_nFlushed + static_cast<uint64_t>(m_pNext - m_pBuffer.get()) - HEADER_SIZE;
    const uint8_t nPad = 0;
    if (!((m_nDataBytes & 1) == 0 || Write(&nPad, 1)) || !Flush())
        return false;
    // The patches follow the flush, so the header they change has already gone to the sink. The
    // casts rely on the caller having checked that the RIFF size fits in 32 bits, as Render does.
    if (PatchesSizes()) {
        uint8_t aSize[4];
        StoreU32(aSize, static_cast<uint32_t>(RIFF_HEADER_SIZE + m_nDataBytes + (m_nDataBytes & 1)));
        if (!m_sink.Patch(4, aSize, sizeof aSize))
            return false;
        StoreU32(aSize, static_cast<uint32_t>(m_nDataBytes));
        if (!m_sink.Patch(HEADER_SIZE - 4, aSize, sizeof aSize))
            return false;
    }
    return m_sink.Commit();
}
