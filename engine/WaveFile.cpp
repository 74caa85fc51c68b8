#include "engine/WaveFile.h"

#include "engine/Texts.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr size_t HEADER_SIZE = 44;
constexpr size_t SAMPLE16_BYTES = 2;
// The extensible format's extension: its size, valid bits, channel mask and
// the sub-format's GUID; a "fmt " chunk that holds it has at least 40 bytes.
// The valid bits are the container's top ones, and the container is read.
constexpr uint16_t EXTENSION_SIZE = 22;
constexpr size_t EXTENSIBLE_CHUNK_SIZE = CFormatBlock::SIZE + 2 + EXTENSION_SIZE;
// The GUIDs made from a format tag: the tag in the first two bytes, then these.
constexpr uint8_t TAGGED_GUID_TAIL[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr uint32_t RIFF_HEADER_SIZE = 36; // the RIFF size of a file with no samples

uint16_t LoadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t LoadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}

void StoreU16(uint8_t* p, uint16_t n)
{
    p[0] = static_cast<uint8_t>(n);
    p[1] = static_cast<uint8_t>(n >> 8);
}

void StoreU32(uint8_t* p, uint32_t n)
{
    p[0] = static_cast<uint8_t>(n);
    p[1] = static_cast<uint8_t>(n >> 8);
    p[2] = static_cast<uint8_t>(n >> 16);
    p[3] = static_cast<uint8_t>(n >> 24);
}

// What the reader says of samples it does not read.
std::string UnreadableReason(const CSourceFormat& format)
{
    const std::string strBits = std::to_string(format.block.BitsPerSample()) + " bits per sample";
    if (!format.bExtensible) {
        if (format.block.FormatTag() == CSourceFormat::EXTENSIBLE)
            return "the extensible format without the sub-format it takes";
        return "format tag " + std::to_string(format.block.FormatTag()) + " with " + strBits;
    }
    if (!format.bTaggedSubFormat)
        return "the extensible format with a sub-format of no format tag";
    return "the extensible format with sub-format " + std::to_string(format.nSubFormat) + " and " + strBits;
}

} // namespace

CFormatBlock CFormatBlock::Pcm(uint16_t nChannels, uint32_t nSamplesPerSec, uint16_t nBits)
{
    CFormatBlock format;
    const auto nBlockAlign = static_cast<uint16_t>(nChannels * (nBits / 8u));
    StoreU16(format.aBytes, CSourceFormat::PCM);
    StoreU16(format.aBytes + 2, nChannels);
    StoreU32(format.aBytes + 4, nSamplesPerSec);
    StoreU32(format.aBytes + 8, static_cast<uint32_t>(uint64_t{nSamplesPerSec} * nBlockAlign));
    StoreU16(format.aBytes + 12, nBlockAlign);
    StoreU16(format.aBytes + 14, nBits);
    return format;
}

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

uint16_t CSourceFormat::Tag() const
{
    if (!bExtensible)
        return block.FormatTag();
    return bTaggedSubFormat ? nSubFormat : 0;
}

std::optional<EWaveSamples> CSourceFormat::Samples() const
{
    if (block.FormatTag() == EXTENSIBLE && !bExtensible)
        return std::nullopt;
    // In the extensible format the bits per sample are the container's.
    const uint16_t nTag = Tag();
    const uint16_t nBits = block.BitsPerSample();
    if (nTag == PCM) {
        switch (nBits) {
        case 8:
            return EWaveSamples::Unsigned8;
        case 16:
            return EWaveSamples::Signed16;
        case 24:
            return EWaveSamples::Signed24;
        case 32:
            return EWaveSamples::Signed32;
        default:
            break;
        }
    } else if (nTag == IEEE_FLOAT) {
        if (nBits == 32)
            return EWaveSamples::Float32;
        if (nBits == 64)
            return EWaveSamples::Float64;
    }
    return std::nullopt;
}

bool CSourceFormat::IsConverted() const
{
    const uint16_t nBits = block.BitsPerSample();
    return block.FormatTag() != PCM || (nBits != 8 && nBits != 16);
}

CFormatBlock CSourceFormat::OutputFormat() const
{
    const std::optional<EWaveSamples> samples = Samples();
    if (samples && IsWide(*samples))
        return CFormatBlock::Pcm(block.Channels(), block.SamplesPerSec(), 16);
    CFormatBlock output = block;
    StoreU16(output.aBytes, PCM);
    return output;
}

std::string DescribeSamples(const CSourceFormat& format, ELanguage language)
{
    const std::optional<EWaveSamples> samples = format.Samples();
    if (!samples)
        return {};
    const bool bFloat = *samples == EWaveSamples::Float32 || *samples == EWaveSamples::Float64;
    const std::string strBits = std::to_string(format.block.BitsPerSample());
    if (language == ELanguage::Japanese)
        return strBits + (bFloat ? "ビット浮動小数点" : "ビット整数") + (format.bExtensible ? "（拡張形式）" : "");
    return strBits + (bFloat ? "-bit float" : "-bit integer") + (format.bExtensible ? " in the extensible format" : "");
}

std::string ConversionDetail(const std::string& strName, const CSourceFormat& format)
{
    return strName + ": " + DescribeSamples(format) + ", written as "
        + std::to_string(format.OutputFormat().BitsPerSample()) + "-bit PCM (format tag 1)";
}

CWaveReader::CWaveReader(IByteSource& source)
    : m_source(source), m_pBuffer(std::make_unique<uint8_t[]>(BUFFER_SIZE))
{
    m_pNext = m_pEnd = m_pBuffer.get();
}

bool CWaveReader::Refill()
{
    if (m_narrowed)
        return RefillNarrowed();
    return Fill(m_pBuffer.get(), m_pNext, m_pEnd);
}

bool CWaveReader::Fill(uint8_t* pBuffer, const uint8_t*& pNext, const uint8_t*& pEnd)
{
    const size_t nKept = static_cast<size_t>(pEnd - pNext);
    std::memmove(pBuffer, pNext, nKept);
    const size_t nRead = m_source.Read(pBuffer + nKept, BUFFER_SIZE - nKept);
    m_nTaken += nRead;
    pNext = pBuffer;
    pEnd = pBuffer + nKept + nRead;
    return nRead > 0;
}

bool CWaveReader::RefillNarrowed()
{
    uint8_t* pOut = m_pBuffer.get();
    const size_t nKept = static_cast<size_t>(m_pEnd - m_pNext);
    std::memmove(pOut, m_pNext, nKept);
    m_pNext = pOut;
    m_pEnd = pOut + nKept;
    // Only whole samples are narrowed; the rest of one waits for its bytes.
    while (static_cast<size_t>(m_pRawEnd - m_pRawNext) < m_nSourceBytes) {
        if (!Fill(m_pRaw.get(), m_pRawNext, m_pRawEnd))
            return false;
    }
    const size_t nSamples = std::min(static_cast<size_t>(m_pRawEnd - m_pRawNext) / m_nSourceBytes,
                                     (BUFFER_SIZE - nKept) / SAMPLE16_BYTES);
    NarrowTo16(*m_narrowed, m_pRawNext, nSamples, pOut + nKept);
    m_pRawNext += nSamples * m_nSourceBytes;
    m_pEnd += nSamples * SAMPLE16_BYTES;
    return nSamples > 0;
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

bool CWaveReader::ReadFormatChunk(uint32_t nSize)
{
    CSourceFormat& format = m_sourceFormat;
    format = {};
    if (!Read(format.block.aBytes, CFormatBlock::SIZE))
        return false;
    uint64_t nLeft = nSize - CFormatBlock::SIZE;
    if (format.block.FormatTag() == CSourceFormat::EXTENSIBLE && nSize >= EXTENSIBLE_CHUNK_SIZE) {
        uint8_t aExtension[2 + EXTENSION_SIZE];
        if (!Read(aExtension, sizeof aExtension))
            return false;
        nLeft -= sizeof aExtension;
        const uint8_t* pGuid = aExtension + 8;
        format.bExtensible = LoadU16(aExtension) >= EXTENSION_SIZE;
        format.bTaggedSubFormat = std::memcmp(pGuid + 2, TAGGED_GUID_TAIL, sizeof TAGGED_GUID_TAIL) == 0;
        format.nSubFormat = LoadU16(pGuid);
    }
    Skip(nLeft + (nSize & 1));
    return true;
}

bool CWaveReader::FindChunk(const char* pszId, uint32_t& nSize)
{
    uint8_t aHeader[8];
    while (Read(aHeader, sizeof aHeader)) {
        nSize = LoadU32(aHeader + 4);
        if (std::memcmp(aHeader, pszId, 4) == 0)
            return true;
        Skip(uint64_t{nSize} + (nSize & 1));
    }
    return false;
}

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
    if (!ReadFormatChunk(nFormatSize))
        return fail(ERROR_BAD_FORMAT_CHUNK, "the file ends inside its \"fmt \" chunk");
    m_bFoundFormat = true;
    const std::optional<EWaveSamples> samples = m_sourceFormat.Samples();
    if (!samples)
        return fail(ERROR_UNSUPPORTED_FORMAT, UnreadableReason(m_sourceFormat));
    format = m_format = m_sourceFormat.OutputFormat();
    m_nSourceBytes = BytesPerSample(*samples);

    // Without sample data there is nothing to make a destination of.
    if (!FindChunk("data", nDataBytes))
        return fail(ERROR_CREATE_DEST, "no \"data\" chunk");
    const bool bPlaceholder = nDataBytes == UINT32_MAX || nDataBytes == STREAM_DATA_MARK;
    m_bOpenEnded = m_source.IsStream() && (bPlaceholder || nDataBytes == 0);
    // A file saved from a pipe keeps the placeholder: its data is what it holds.
    const std::optional<uint64_t> length = m_source.Length();
    const uint64_t nAt = m_nTaken - static_cast<uint64_t>(m_pEnd - m_pNext);
    if (!m_bOpenEnded && bPlaceholder && length && nAt + nDataBytes > *length)
        nDataBytes = static_cast<uint32_t>(*length > nAt ? *length - nAt : 0);
    m_nDataOffset = nAt;
    if (IsWide(*samples)) {
        // The bytes read so far go on in a buffer of their own, and the
        // sample loop's buffer fills with them narrowed.
        m_narrowed = samples;
        m_pRawNext = m_pNext;
        m_pRawEnd = m_pEnd;
        m_pRaw = std::exchange(m_pBuffer, std::make_unique<uint8_t[]>(BUFFER_SIZE));
        m_pNext = m_pEnd = m_pBuffer.get();
    }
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
    m_pEnd = m_pNext + BUFFER_SIZE;
}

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
    uint8_t aHeader[HEADER_SIZE] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16};
    StoreU32(aHeader + 4, RIFF_HEADER_SIZE + nDataBytes + (nDataBytes & 1));
    std::memcpy(aHeader + 20, format.aBytes, CFormatBlock::SIZE);
    std::memcpy(aHeader + 36, "data", 4);
    StoreU32(aHeader + 40, nDataBytes);
    return Write(aHeader, sizeof aHeader);
}

bool CWaveWriter::WriteOpenHeader(const CFormatBlock& format)
{
    const bool bWritten = WriteHeader(format, STREAM_DATA_MARK);
    m_bOpenEnded = true;
    return bWritten;
}

bool CWaveWriter::Commit()
{
    if (m_bOpenEnded)
        m_nDataBytes = m_nFlushed + static_cast<uint64_t>(m_pNext - m_pBuffer.get()) - HEADER_SIZE;
    const uint8_t nPad = 0;
    if (!((m_nDataBytes & 1) == 0 || Write(&nPad, 1)) || !Flush())
        return false;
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
