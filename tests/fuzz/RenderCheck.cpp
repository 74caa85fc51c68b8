#include "tests/fuzz/RenderCheck.h"
#include "tests/fuzz/FuzzEffects.h"
#include "tests/fuzz/FuzzSupport.h"

#include "catalogue/Catalogue.h"
#include "engine/Effect.h"
#include "engine/RenderObserver.h"
#include "engine/Texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace kilnmoor::fuzz {

namespace {

namespace fs = std::filesystem;

constexpr uint32_t RESULT_UNEXPECTED = 1;
constexpr size_t HEADER_SIZE = 44;

// What an earlier file at the destination holds; a failed render must keep it.
const Bytes g_previousDest = {'e', 'a', 'r', 'l', 'i', 'e', 'r', '\n'};

// How the source's samples reach the destination.
enum class ESamples { AsTheyAre, Integer, Float };

// The outcome the bytes call for, read from them without the engine's code.
struct CExpected {
    uint32_t nResult = 0;    // 0, or the id of the failure
    bool bPrepared = false;  // the render gets as far as the effect's Prepare
    Bytes header;            // of a successful render
    uint64_t nSamplesAt = 0; // where the source's sample bytes start
    uint32_t nDataOut = 0;   // sample bytes in the destination
    ESamples samples = ESamples::AsTheyAre;
    uint32_t nSourceBytes = 2; // of one sample in the source
};

// A wide source sample at p as the destination holds it: an integer's top
// 16 bits; a float times 32768, to the nearest (halves to even), held to 16
// bits, NaN as 0.
int16_t Narrowed(ESamples samples, uint32_t nBytes, const uint8_t* p)
{
    uint64_t nBits = 0;
    for (uint32_t i = 0; i < nBytes; ++i)
        nBits |= uint64_t{p[i]} << (8 * i);
    if (samples == ESamples::Integer)
        return static_cast<int16_t>(nBits >> (8 * (nBytes - 2)));
    double dValue = 0;
    if (nBytes == 4) {
        float fValue;
        const auto nBits32 = static_cast<uint32_t>(nBits);
        std::memcpy(&fValue, &nBits32, sizeof fValue);
        dValue = fValue;
    } else {
        std::memcpy(&dValue, &nBits, sizeof dValue);
    }
    if (std::isnan(dValue))
        return 0;
    return static_cast<int16_t>(std::clamp(std::nearbyint(dValue * 32768.0), -32768.0, 32767.0));
}

CExpected Predict(const uint8_t* pData, size_t nSize)
{
    CExpected expected;
    const auto fail = [&expected](uint32_t nId) {
        expected.nResult = nId;
        return expected;
    };
    if (nSize < 8)
        return fail(ERROR_OPEN_SOURCE);
    const bool bRiff = std::memcmp(pData, "RIFF", 4) == 0;
    if (bRiff && nSize < 12)
        return fail(ERROR_OPEN_SOURCE);
    if (!bRiff || std::memcmp(pData + 8, "WAVE", 4) != 0)
        return fail(ERROR_NOT_WAVE);

    // Chunks follow one another, each with a pad byte when its size is odd,
    // up to the end of the file; the RIFF size is not looked at.
    uint64_t nPos = 12;
    const auto find = [&](const char* pszId) -> std::optional<uint32_t> {
        while (nPos + 8 <= nSize) {
            const uint32_t nChunkSize = Load32(pData + nPos + 4);
            const bool bFound = std::memcmp(pData + nPos, pszId, 4) == 0;
            nPos += 8;
            if (bFound)
                return nChunkSize;
            nPos += uint64_t{nChunkSize} + (nChunkSize & 1);
        }
        return std::nullopt;
    };

    const std::optional<uint32_t> nFormatSize = find("fmt ");
    if (!nFormatSize || *nFormatSize < 16 || nPos + 16 > nSize)
        return fail(ERROR_BAD_FORMAT_CHUNK);
    const uint8_t* pFormat = pData + nPos;
    nPos += uint64_t{*nFormatSize} + (*nFormatSize & 1);
    // PCM of 8 to 32 bits or float of 32 and 64 bits, also as the sub-format
    // of the extensible format (its GUID: the tag, then a fixed tail).
    static constexpr uint8_t GUID_TAIL[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    const uint16_t nBits = Load16(pFormat + 14);
    uint16_t nTag = Load16(pFormat);
    if (nTag == 0xFFFE) {
        const uint8_t* pGuid = pFormat + 24;
        const bool bExtension = *nFormatSize >= 40 && Load16(pFormat + 16) >= 22 && pGuid + 16 <= pData + nSize
            && std::memcmp(pGuid + 2, GUID_TAIL, sizeof GUID_TAIL) == 0;
        if (*nFormatSize >= 40 && pFormat + 40 > pData + nSize)
            return fail(ERROR_BAD_FORMAT_CHUNK);
        nTag = bExtension ? Load16(pGuid) : 0;
    }
    const bool bPcm = nTag == 1 && (nBits == 8 || nBits == 16 || nBits == 24 || nBits == 32);
    const bool bFloat = nTag == 3 && (nBits == 32 || nBits == 64);
    if (!bPcm && !bFloat)
        return fail(ERROR_UNSUPPORTED_FORMAT);
    expected.nSourceBytes = nBits / 8u;
    if (bFloat)
        expected.samples = ESamples::Float;
    else if (nBits > 16)
        expected.samples = ESamples::Integer;
    const bool bWide = expected.samples != ESamples::AsTheyAre;

    std::optional<uint32_t> nDataSize = find("data");
    if (!nDataSize)
        return fail(ERROR_CREATE_DEST);
    // A placeholder for "up to the end", as a file saved from a pipe keeps,
    // gives what the file holds where it runs past the end.
    if ((*nDataSize == 0xFFFFFFFFu || *nDataSize == 0x7FFFF000u) && nPos + *nDataSize > nSize)
        nDataSize = static_cast<uint32_t>(nSize - nPos);
    // The destination's RIFF size must fit in its 32 bits.
    const uint32_t nSamples = *nDataSize / expected.nSourceBytes;
    expected.nDataOut = nSamples * (nBits == 8 ? 1 : 2);
    const uint32_t nPad = expected.nDataOut & 1;
    if (36 + uint64_t{expected.nDataOut} + nPad > UINT32_MAX)
        return fail(ERROR_DATA_TOO_LARGE);
    const uint16_t nChannels = Load16(pFormat + 2);
    if (nChannels == 0)
        return fail(RESULT_UNEXPECTED);

    expected.bPrepared = true;
    expected.nSamplesAt = nPos;
    expected.header.assign(HEADER_SIZE, 0);
    uint8_t* pHeader = expected.header.data();
    std::memcpy(pHeader, "RIFF", 4);
    Store32(pHeader + 4, 36 + expected.nDataOut + nPad);
    std::memcpy(pHeader + 8, "WAVEfmt ", 8);
    Store32(pHeader + 16, 16);
    // Format tag 1; a wide source becomes 16-bit PCM.
    std::memcpy(pHeader + 20, pFormat, 16);
    pHeader[20] = 1;
    pHeader[21] = 0;
    if (bWide) {
        Store32(pHeader + 28, static_cast<uint32_t>(uint64_t{Load32(pFormat + 4)} * nChannels * 2));
        pHeader[32] = static_cast<uint8_t>(nChannels * 2);
        pHeader[33] = static_cast<uint8_t>((nChannels * 2) >> 8);
        pHeader[34] = 16;
        pHeader[35] = 0;
    }
    std::memcpy(pHeader + 36, "data", 4);
    Store32(pHeader + 40, expected.nDataOut);
    if (nPos + uint64_t{nSamples} * expected.nSourceBytes > nSize)
        return fail(ERROR_OPEN_SOURCE);
    return expected;
}

// Leaves every sample as it is, so the whole destination can be foretold.
class CPassThrough final : public CEffect {
public:
    void ProcessSample() override {}
};

// A folder of this process's own on a memory file system where there is one.
class CWorkFolder {
public:
    CWorkFolder()
    {
        std::error_code error;
        const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
        m_path = base / ("kilnmoor-fuzz-" + std::to_string(getpid()));
        fs::create_directories(m_path);
    }

    ~CWorkFolder()
    {
        std::error_code error;
        fs::remove_all(m_path, error);
    }

    CWorkFolder(const CWorkFolder&) = delete;
    CWorkFolder& operator=(const CWorkFolder&) = delete;

    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

const CWorkFolder& WorkFolder()
{
    static const CWorkFolder folder;
    return folder;
}

// Plain stdio: the fuzzer reads and writes these files thousands of times a second.
Bytes ReadAll(const fs::path& path)
{
    Bytes bytes;
    if (std::FILE* pFile = std::fopen(path.c_str(), "rb")) {
        uint8_t aChunk[16384];
        size_t nRead;
        while ((nRead = std::fread(aChunk, 1, sizeof aChunk, pFile)) > 0)
            bytes.insert(bytes.end(), aChunk, aChunk + nRead);
        std::fclose(pFile);
    }
    return bytes;
}

void WriteAll(const fs::path& path, const uint8_t* pData, size_t nSize)
{
    if (std::FILE* pFile = std::fopen(path.c_str(), "wb")) {
        if (nSize > 0) // an empty input may come without a buffer
            std::fwrite(pData, 1, nSize, pFile);
        std::fclose(pFile);
    }
}

// The descriptor the next open gets: a file a render left open takes it.
int LowestFreeDescriptor()
{
    const int nFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nFd >= 0)
        close(nFd);
    return nFd;
}

struct CLevels {
    int32_t n1, n2, n3; // slider heights, 100 at the top
};

uint32_t HashOf(const uint8_t* pData, size_t nSize)
{
    uint32_t nHash = 2166136261u;
    for (size_t i = 0; i < nSize; ++i)
        nHash = (nHash ^ pData[i]) * 16777619u;
    return nHash;
}

// Slider heights that follow the bytes and differ from effect to effect, so
// the fuzzer reaches every setting; about one slider in five sits at an end,
// where the arithmetic is widest.
CLevels LevelsFor(uint32_t nHash, uint32_t nEffect)
{
    uint32_t nMixed = nHash ^ (nEffect * 0x9E3779B9u);
    nMixed = (nMixed ^ nMixed >> 15) * 0x2C1B3C6Du;
    nMixed ^= nMixed >> 12;
    const auto level = [nMixed](int nByte) {
        const int32_t nValue = static_cast<int32_t>(nMixed >> (8 * nByte) & 127);
        return nValue <= 100 ? nValue : (nValue & 1) * 100;
    };
    return {level(0), level(1), level(2)};
}

// Renders and judges; hears the render's messages itself.
class CRenderCheck final : public IRenderObserver {
public:
    CRenderCheck(const uint8_t* pData, size_t nSize)
        : m_pData(pData), m_expected(Predict(pData, nSize)), m_source(WorkFolder().Path() / "in.wav"),
          m_dest(WorkFolder().Path() / "out.wav")
    {
        WriteAll(m_source, pData, nSize);
    }

    ~CRenderCheck() override
    {
        std::error_code error;
        fs::remove(m_source, error);
        fs::remove(m_dest, error);
    }

    CRenderCheck(const CRenderCheck&) = delete;
    CRenderCheck& operator=(const CRenderCheck&) = delete;

    // Renders once, with the destination absent or holding an earlier file.
    std::string Run(CEffect& effect, const char* pszName, const CLevels& levels, bool bDestExists,
                    bool bWholeFileKnown)
    {
        SetLevels(effect, {levels.n1, levels.n2, levels.n3});
        std::error_code error;
        fs::remove(m_dest, error);
        if (bDestExists)
            WriteAll(m_dest, g_previousDest.data(), g_previousDest.size());
        m_messages.clear();

        const int32_t nResult = effect.ProcessFile(m_source.string(), m_dest.string(), *this);
        const std::string strFault = Judge(static_cast<uint32_t>(nResult), bDestExists, bWholeFileKnown);
        if (strFault.empty())
            return {};
        std::ostringstream out;
        out << pszName << " at slider heights " << levels.n1 << "/" << levels.n2 << "/" << levels.n3
            << (bDestExists ? ", over an earlier file" : ", to a new file") << ": result " << nResult
            << ", expected " << m_expected.nResult << ": " << strFault;
        return out.str();
    }

    void OnMessage(uint32_t nId, const std::string& /*strText*/, const std::string& /*strDetail*/) override
    {
        m_messages.push_back(nId);
    }

private:
    std::string Judge(uint32_t nResult, bool bDestExists, bool bWholeFileKnown) const
    {
        // Past the parsing, the effect's Prepare may be out of memory.
        if (nResult != m_expected.nResult && !(m_expected.bPrepared && nResult == ERROR_OUT_OF_MEMORY))
            return "wrong result";

        std::string strNames;
        size_t nFiles = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(WorkFolder().Path())) {
            strNames += " " + entry.path().filename().string();
            ++nFiles;
        }
        const bool bDestThere = nResult == 0 || bDestExists;
        if (nFiles != (bDestThere ? 2u : 1u))
            return "the folder holds" + strNames;

        if (nResult != 0) {
            if (m_messages != std::vector<uint32_t>{nResult == RESULT_UNEXPECTED ? ERROR_CREATE_DEST : nResult})
                return "not one message with the id";
            if (bDestExists && ReadAll(m_dest) != g_previousDest)
                return "the earlier destination changed";
            return {};
        }

        if (!m_messages.empty())
            return "a message on success";
        const Bytes dest = ReadAll(m_dest);
        const size_t nPad = m_expected.nDataOut & 1;
        if (dest.size() != HEADER_SIZE + m_expected.nDataOut + nPad)
            return "destination of " + std::to_string(dest.size()) + " bytes";
        if (!std::equal(m_expected.header.begin(), m_expected.header.end(), dest.begin()))
            return "wrong destination header";
        if (nPad != 0 && dest.back() != 0)
            return "pad byte not zero";
        if (bWholeFileKnown) {
            const uint8_t* pSamples = m_pData + m_expected.nSamplesAt;
            if (m_expected.samples == ESamples::AsTheyAre) {
                if (!std::equal(pSamples, pSamples + m_expected.nDataOut, dest.begin() + HEADER_SIZE))
                    return "samples changed on the way through";
            } else {
                for (size_t i = 0; i < m_expected.nDataOut / 2; ++i) {
                    const auto nSample = static_cast<uint16_t>(
                        Narrowed(m_expected.samples, m_expected.nSourceBytes, pSamples + i * m_expected.nSourceBytes));
                    if (dest[HEADER_SIZE + 2 * i] != (nSample & 0xFF) || dest[HEADER_SIZE + 2 * i + 1] != nSample >> 8)
                        return "sample " + std::to_string(i) + " not narrowed as a wide sample is";
                }
            }
        }
        return {};
    }

    const uint8_t* m_pData;
    const CExpected m_expected;
    const fs::path m_source;
    const fs::path m_dest;
    std::vector<uint32_t> m_messages;
};

} // namespace

std::string CheckRender(const uint8_t* pData, size_t nSize)
{
    if (nSize > MAX_SOURCE_BYTES)
        return {};
    const int nFreeBefore = LowestFreeDescriptor();
    std::string strFault;
    {
        CRenderCheck check(pData, nSize);
        const uint32_t nHash = HashOf(pData, nSize);
        CPassThrough passThrough;
        strFault = check.Run(passThrough, "pass-through", LevelsFor(nHash, 0), false, true);
        // A fresh object for every input, so a finding depends on the bytes alone.
        for (uint32_t nEffect = 0; nEffect < EFFECT_COUNT && strFault.empty(); ++nEffect) {
            const CEffectInfo& info = EffectCatalogue()[nEffect];
            const std::unique_ptr<CEffect> pEffect = MakeEffect(nEffect);
            const bool bDestExists = ((nHash >> 24) + nEffect) % 2 != 0;
            strFault = check.Run(*pEffect, info.pszId, LevelsFor(nHash, nEffect + 1), bDestExists, false);
        }
    }
    if (strFault.empty() && LowestFreeDescriptor() != nFreeBefore)
        strFault = "a render left a file open";
    return strFault;
}

} // namespace kilnmoor::fuzz
