#include "cli/Messages.h"

#include "cli/CliTexts.h"
#include "cli/ShellWord.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

uint16_t LoadLe16(const std::vector<uint8_t>& bytes, size_t nOffset)
{
    return static_cast<uint16_t>(bytes[nOffset] | bytes[nOffset + 1] << 8);
}

uint32_t LoadLe32(const std::vector<uint8_t>& bytes, size_t nOffset)
{
    return LoadLe16(bytes, nOffset) | static_cast<uint32_t>(LoadLe16(bytes, nOffset + 2)) << 16;
}

bool StartsWith(const std::vector<uint8_t>& bytes, size_t nOffset, const char* pszTag)
{
    const size_t nLength = std::strlen(pszTag);
    return bytes.size() >= nOffset + nLength && std::memcmp(bytes.data() + nOffset, pszTag, nLength) == 0;
}

// What a source is, said with what it takes: its sample size or codec.
struct CFormatName {
    CFormatName() = default;
    CFormatName(const CCliText* pWhat, std::string strWhatWord = {}, const CCliText* pWhatWord = nullptr)
        : pText(pWhat), strWord(std::move(strWhatWord)), pWord(pWhatWord)
    {
    }

    const CCliText* pText = nullptr;
    std::string strWord;
    const CCliText* pWord = nullptr;

    std::string Say(const CLocale& locale) const
    {
        return locale.Say(*pText, {pWord != nullptr ? locale.Say(*pWord) : strWord});
    }
};

constexpr uint16_t MU_LAW = 0x0007;

// The samples of a compressed WAV file, by format tag.
std::string CodecName(uint16_t nTag)
{
    switch (nTag) {
    case 0x0002:
        return "MS ADPCM";
    case 0x0006:
        return "A-law";
    case MU_LAW:
        return "mu-law";
    case 0x0011:
        return "IMA ADPCM";
    case 0x0031:
        return "GSM 6.10";
    case 0x0050:
        return "MPEG";
    case 0x0055:
        return "MP3";
    case 0x0161:
        return "WMA";
    default: {
        char szTag[32];
        std::snprintf(szTag, sizeof szTag, "format tag 0x%04X", nTag);
        return szTag;
    }
    }
}

// What a RIFF/WAVE file's format block says, where it is one we do not read.
CFormatName WaveFormatName(const std::vector<uint8_t>& head)
{
    constexpr uint16_t PCM = 1;
    constexpr uint16_t FLOAT = 3;
    constexpr uint16_t EXTENSIBLE = 0xFFFE;
    for (size_t nOffset = 12; nOffset + 8 <= head.size();) {
        const uint32_t nSize = LoadLe32(head, nOffset + 4);
        if (StartsWith(head, nOffset, "fmt ")) {
            if (nOffset + 24 > head.size())
                break;
            const uint16_t nTag = LoadLe16(head, nOffset + 8);
            const uint16_t nBits = LoadLe16(head, nOffset + 22);
            if (nTag == FLOAT)
                return {&CLI_TEXT_FLOAT_WAV};
            if (nTag == EXTENSIBLE)
                return {&CLI_TEXT_EXTENSIBLE_WAV};
            if (nTag == PCM && nBits != 8 && nBits != 16)
                return {&CLI_TEXT_BITS_WAV, std::to_string(nBits)};
            if (nTag != PCM)
                return {&CLI_TEXT_COMPRESSED_WAV, CodecName(nTag), nTag == MU_LAW ? &CLI_TEXT_MU_LAW : nullptr};
            break;
        }
        nOffset += 8 + uint64_t{nSize} + (nSize & 1);
    }
    return {};
}

CFormatName FormatName(const std::vector<uint8_t>& head)
{
    if (StartsWith(head, 0, "fLaC"))
        return {&CLI_TEXT_FLAC};
    // An ID3 tag, or an MPEG audio frame header of layer I to III.
    if (StartsWith(head, 0, "ID3")
        || (head.size() >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0))
        return {&CLI_TEXT_MP3};
    if (StartsWith(head, 0, "OggS"))
        return {&CLI_TEXT_OGG};
    if (StartsWith(head, 0, "FORM") && (StartsWith(head, 8, "AIFF") || StartsWith(head, 8, "AIFC")))
        return {&CLI_TEXT_AIFF};
    if (StartsWith(head, 0, "RF64") || StartsWith(head, 0, "BW64"))
        return {&CLI_TEXT_RF64};
    if (StartsWith(head, 0, "RIFX"))
        return {&CLI_TEXT_RIFX};
    if (StartsWith(head, 0, "RIFF") && StartsWith(head, 8, "WAVE"))
        return WaveFormatName(head);
    return {};
}

} // namespace

std::string FormatHint(const std::vector<uint8_t>& head, const std::string& strSource, const CLocale& locale)
{
    const CFormatName name = FormatName(head);
    if (name.pText == nullptr)
        return {};
    return locale.Say(CLI_TEXT_FORMAT_HINT,
                      {name.Say(locale), "ffmpeg -i " + ShellWord(strSource) + " -c:a pcm_s16le OUT.wav"});
}

std::string HeaderWarning(const CFormatBlock& format, const std::string& strName, const CLocale& locale)
{
    const uint32_t nBlockAlign = format.Channels() * (format.BitsPerSample() / 8u);
    const uint64_t nByteRate = uint64_t{format.SamplesPerSec()} * nBlockAlign;
    const CCliText* pField = nullptr;
    uint64_t nFound = 0;
    uint64_t nExpected = 0;
    if (format.BlockAlign() != nBlockAlign) {
        pField = &CLI_TEXT_BLOCK_ALIGN;
        nFound = format.BlockAlign();
        nExpected = nBlockAlign;
    } else if (format.AvgBytesPerSec() != nByteRate) {
        pField = &CLI_TEXT_BYTE_RATE;
        nFound = format.AvgBytesPerSec();
        nExpected = nByteRate;
    } else {
        return {};
    }
    return locale.Say(CLI_TEXT_HEADER_MISMATCH,
                      {strName, locale.Say(*pField), std::to_string(nFound), std::to_string(nExpected)});
}
