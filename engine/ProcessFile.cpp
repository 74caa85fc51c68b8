// Renders one RIFF/WAVE file through an effect: validates the source, copies
// its 16-byte format block into a fresh 44-byte header, streams every sample
// through ProcessSample in file order and completes the destination.

#include "engine/Effect.h"
#include "engine/Host.h"
#include "engine/RenderFiles.h"
#include "engine/Texts.h"
#include "engine/SampleLoop.h"
#include "engine/WaveFile.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr size_t MAX_PATH_BYTES = 127;
constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr size_t FORMAT_BLOCK_SIZE = 16;
constexpr uint32_t RIFF_HEADER_SIZE = 36; // the RIFF size of a file with no samples
constexpr uint64_t DATA_SIZE_OFFSET = 40;
constexpr uint64_t RIFF_SIZE_OFFSET = 4;

struct CRenderFiles {
    CSourceFile source;
    CDestFile dest;
};

CRenderFiles g_renderFiles;

using FourCC = std::array<char, 4>;

struct CChunkHeader {
    FourCC id;
    uint32_t nSize;
};

uint16_t LoadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t LoadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8
        | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void StoreU32(uint8_t* p, uint32_t n)
{
    p[0] = static_cast<uint8_t>(n);
    p[1] = static_cast<uint8_t>(n >> 8);
    p[2] = static_cast<uint8_t>(n >> 16);
    p[3] = static_cast<uint8_t>(n >> 24);
}

bool ReadChunkHeader(CSourceFile& source, CChunkHeader& header)
{
    uint8_t aBytes[8];
    if (!source.Read(aBytes, sizeof aBytes))
        return false;
    std::memcpy(header.id.data(), aBytes, 4);
    header.nSize = LoadU32(aBytes + 4);
    return true;
}

// Reads chunk headers one after another, skipping other chunks with their pad
// byte, and stops inside the first chunk called id. False at the end of the file.
bool FindChunk(CSourceFile& source, const FourCC& id, CChunkHeader& header)
{
    while (ReadChunkHeader(source, header)) {
        if (header.id == id)
            return true;
        if (!source.Skip(uint64_t{header.nSize} + (header.nSize & 1)))
            return false;
    }
    return false;
}

// The format block as the source gives it, and the fields the render reads.
struct CFormatBlock {
    uint8_t aBytes[FORMAT_BLOCK_SIZE];

    uint16_t FormatTag() const { return LoadU16(aBytes); }
    uint16_t Channels() const { return LoadU16(aBytes + 2); }
    uint32_t SamplesPerSec() const { return LoadU32(aBytes + 4); }
    uint16_t BitsPerSample() const { return LoadU16(aBytes + 14); }
};

bool WriteHeader(CDestFile& dest, const CFormatBlock& format)
{
    uint8_t aHeader[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0};
    std::memcpy(aHeader + 20, format.aBytes, FORMAT_BLOCK_SIZE);
    std::memcpy(aHeader + 36, "data", 4);
    return dest.Write(aHeader, sizeof aHeader);
}

} // namespace

void CloseRenderFiles()
{
    g_renderFiles.source.Close();
    g_renderFiles.dest.Discard();
}

CSourceFile& RenderSource()
{
    return g_renderFiles.source;
}

CDestFile& RenderDest()
{
    return g_renderFiles.dest;
}

uint32_t CEffect::RunSamples(const CSampleStream& stream)
{
    return RunSampleLoop(*this, stream, [this] { ProcessSample(); });
}

int32_t CEffect::ProcessFile(const std::string& strSource, const std::string& strDest)
{
    CSourceFile& source = g_renderFiles.source;
    CDestFile& dest = g_renderFiles.dest;
    CloseRenderFiles();
    try {
        if (strSource.size() > MAX_PATH_BYTES || strDest.size() > MAX_PATH_BYTES)
            return static_cast<int32_t>(ReportError(ERROR_PATH_TOO_LONG));
        if (!source.Open(strSource))
            return static_cast<int32_t>(ReportError(ERROR_OPEN_SOURCE));
        if (!dest.Create(strDest))
            return static_cast<int32_t>(ReportError(ERROR_CREATE_DEST));

        CChunkHeader riff;
        FourCC formType;
        if (!ReadChunkHeader(source, riff))
            return static_cast<int32_t>(ReportError(ERROR_OPEN_SOURCE));
        if (riff.id == FourCC{'R', 'I', 'F', 'F'} && !source.Read(formType.data(), formType.size()))
            return static_cast<int32_t>(ReportError(ERROR_OPEN_SOURCE));
        if (riff.id != FourCC{'R', 'I', 'F', 'F'} || formType != FourCC{'W', 'A', 'V', 'E'})
            return static_cast<int32_t>(ReportError(ERROR_NOT_WAVE));

        CChunkHeader fmt;
        CFormatBlock format;
        if (!FindChunk(source, {'f', 'm', 't', ' '}, fmt) || fmt.nSize < FORMAT_BLOCK_SIZE
            || !source.Read(format.aBytes, FORMAT_BLOCK_SIZE)
            || !source.Skip(uint64_t{fmt.nSize} - FORMAT_BLOCK_SIZE + (fmt.nSize & 1)))
            return static_cast<int32_t>(ReportError(ERROR_BAD_FORMAT_CHUNK));
        const uint16_t nBits = format.BitsPerSample();
        if (format.FormatTag() != WAVE_FORMAT_PCM || (nBits != 8 && nBits != 16))
            return static_cast<int32_t>(ReportError(ERROR_UNSUPPORTED_FORMAT));

        CChunkHeader data;
        if (!FindChunk(source, {'d', 'a', 't', 'a'}, data) || !WriteHeader(dest, format))
            return static_cast<int32_t>(ReportError(ERROR_CREATE_DEST));

        const uint16_t nChannels = format.Channels();
        if (nChannels == 0) {
            CloseRenderFiles();
            ReportError(ERROR_CREATE_DEST);
            return 1;
        }
        const uint32_t nBytesPerSample = nBits / 8u;
        m_nSampleRate = static_cast<int32_t>(format.SamplesPerSec());
        m_nBits = nBits;
        m_nChannels = nChannels;
        m_nFrames = static_cast<int32_t>(data.nSize / nChannels / nBytesPerSample);

        if (const uint32_t nId = Prepare())
            return static_cast<int32_t>(ReportError(nId));

        const uint64_t nSamples = data.nSize / nBytesPerSample;
        if (const uint32_t nId = RunSamples({nSamples, data.nSize, nBits, nChannels != 1}))
            return static_cast<int32_t>(nId);

        if (const uint32_t nId = Finish())
            return static_cast<int32_t>(ReportError(nId));

        // Complete the destination: the pad byte of an odd data size, then
        // the two size fields that the header left open.
        const uint32_t nDataOut = static_cast<uint32_t>(nSamples * nBytesPerSample);
        const uint8_t nPad = 0;
        uint8_t aSize[4];
        bool bDone = ((nDataOut & 1) == 0 || dest.Write(&nPad, 1)) && dest.Flush();
        StoreU32(aSize, nDataOut);
        bDone = bDone && dest.Patch(DATA_SIZE_OFFSET, aSize, sizeof aSize);
        StoreU32(aSize, RIFF_HEADER_SIZE + nDataOut + (nDataOut & 1));
        bDone = bDone && dest.Patch(RIFF_SIZE_OFFSET, aSize, sizeof aSize);
        source.Close();
        if (!bDone || !dest.Commit())
            return static_cast<int32_t>(ReportError(ERROR_CREATE_DEST));
        return 0;
    } catch (...) {
        CloseRenderFiles();
        ReportError(ERROR_CREATE_DEST);
        return 1;
    }
}
