#include "cli/Messages.h"

#include "cli/CliTexts.h"
#include "cli/ShellWord.h"
#include "engine/SameFile.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// The size test comes before the comparison, so a head shorter than the tag gives false and is not
// read past its end.
bool StartsWith(const std::vector<uint8_t>& bytes, size_t nOffset, const char* pszTag)
{
    const size_t nLength = std::strlen(pszTag);
    return bytes.size() >= nOffset + nLength && std::memcmp(bytes.data() + nOffset, pszTag, nLength) == 0;
}

// What a source is, said with what it takes: its sample size or codec; and
// whether ffmpeg makes a file of it that the engine reads.
struct CFormatName {
    CFormatName() = default;
    CFormatName(const CCliText* pWhat, bool bConverts = true, std::string strWhatWord = {},
                const CCliText* pWhatWord = nullptr)
        : pText(pWhat), bConvertible(bConverts), strWord(std::move(strWhatWord)), pWord(pWhatWord)
    {
    }

    const CCliText* pText = nullptr;
    bool bConvertible = true;
    std::string strWord;
    const CCliText* pWord = nullptr;

    std::string Say(const CLocale& locale) const
    {
        return locale.Say(*pText, {pWord != nullptr ? locale.Say(*pWord) : strWord});
    }
};

constexpr uint16_t MU_LAW = 0x0007;

// The samples of a compressed WAV file that ffmpeg decodes, by format tag;
// nullptr for any other tag.
const char* CodecName(uint16_t nTag)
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
    default:
        return nullptr;
    }
}

// What a WAV file's "fmt " chunk says, where the engine does not read it.
// ffmpeg reads PCM of 1 to 32 bits and of 64, and no float samples that the
// engine does not read too.
CFormatName WaveFormatName(const CSourceFormat& format)
{
    const uint16_t nBits = format.block.BitsPerSample();
    if (format.block.FormatTag() == CSourceFormat::EXTENSIBLE && !format.bExtensible)
        return {&CLI_TEXT_EXTENSIBLE_WAV, false};
    if (format.bExtensible && !format.bTaggedSubFormat)
        return {&CLI_TEXT_UNKNOWN_SUBFORMAT_WAV, false};
    const uint16_t nTag = format.Tag();
    if (nTag == CSourceFormat::PCM)
        return {&CLI_TEXT_BITS_WAV, (nBits >= 1 && nBits <= 32) || nBits == 64, std::to_string(nBits)};
    if (nTag == CSourceFormat::IEEE_FLOAT)
        return {&CLI_TEXT_FLOAT_BITS_WAV, false, std::to_string(nBits)};
    if (const char* pszCodec = CodecName(nTag))
        return {&CLI_TEXT_COMPRESSED_WAV, true, pszCodec, nTag == MU_LAW ? &CLI_TEXT_MU_LAW : nullptr};
    char szTag[32];
    std::snprintf(szTag, sizeof szTag, "format tag 0x%04X", nTag);
    return {&CLI_TEXT_COMPRESSED_WAV, false, szTag};
}

CFormatName FormatName(const std::vector<uint8_t>& head, const CSourceFormat* pWaveFormat)
{
    if (StartsWith(head, 0, "fLaC"))
        return {&CLI_TEXT_FLAC};
    // An ID3 tag, or an MPEG audio frame header of layer I to III.
    if (StartsWith(head, 0, "ID3")
        || (head.size() >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0))
        return {&CLI_TEXT_MP3};
    // An ADTS frame header: MPEG audio of layer "0".
    if (head.size() >= 2 && head[0] == 0xFF && (head[1] & 0xF6) == 0xF0)
        return {&CLI_TEXT_AAC};
    if (StartsWith(head, 0, "OggS"))
        return {&CLI_TEXT_OGG};
    if (StartsWith(head, 0, "FORM") && (StartsWith(head, 8, "AIFF") || StartsWith(head, 8, "AIFC")))
        return {&CLI_TEXT_AIFF};
    if (StartsWith(head, 4, "ftyp"))
        return {&CLI_TEXT_MP4};
    if (StartsWith(head, 0, "RF64") || StartsWith(head, 0, "BW64"))
        return {&CLI_TEXT_RF64};
    if (StartsWith(head, 0, "RIFX"))
        return {&CLI_TEXT_RIFX};
    if (pWaveFormat != nullptr && StartsWith(head, 0, "RIFF") && StartsWith(head, 8, "WAVE"))
        return WaveFormatName(*pWaveFormat);
    return {};
}

// Where the hint's command writes: OUT.wav, unless that is the source.
std::string HintOutput(const std::string& strSource)
{
    return strSource != "-" && IsSameFile(strSource, "OUT.wav") ? "OUT2.wav" : "OUT.wav";
}

} // namespace

std::string FormatHint(const std::vector<uint8_t>& head, const CSourceFormat* pWaveFormat,
                       const std::string& strSource, const CLocale& locale)
{
    const CFormatName name = FormatName(head, pWaveFormat);
    if (name.pText == nullptr)
        return {};
    if (!name.bConvertible)
        return locale.Say(CLI_TEXT_FORMAT_NO_COMMAND, {name.Say(locale)});
    return locale.Say(CLI_TEXT_FORMAT_HINT, {name.Say(locale), "ffmpeg -i " + ShellWord(strSource)
                                                                   + " -c:a pcm_s16le " + HintOutput(strSource)});
}

std::string ConversionNote(const CSourceFormat& format, const std::string& strName, const CLocale& locale)
{
    if (!format.IsConverted())
        return {};
    const ELanguage language = locale.IsJapanese() ? ELanguage::Japanese : ELanguage::English;
    return locale.Say(CLI_TEXT_CONVERSION_NOTE, {strName, locale.Encode(DescribeSamples(format, language)),
                                                 std::to_string(format.OutputFormat().BitsPerSample())});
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
