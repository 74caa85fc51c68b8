#include "cli/Messages.h"

#include "engine/Texts.h"

#include <cstring>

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

struct CFormatName {
    const char* pszEnglish;
    const char* pszJapanese;
};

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
                return {"a WAV file of float samples", "浮動小数点の WAV ファイル"};
            if (nTag == EXTENSIBLE)
                return {"a WAV file in the extensible format", "拡張形式 (EXTENSIBLE) の WAV ファイル"};
            if (nTag == PCM && nBits == 24)
                return {"a 24-bit WAV file", "24ビットの WAV ファイル"};
            if (nTag == PCM && nBits == 32)
                return {"a 32-bit WAV file", "32ビットの WAV ファイル"};
            break;
        }
        nOffset += 8 + uint64_t{nSize} + (nSize & 1);
    }
    return {nullptr, nullptr};
}

CFormatName FormatName(const std::vector<uint8_t>& head)
{
    if (StartsWith(head, 0, "fLaC"))
        return {"a FLAC file", "FLAC ファイル"};
    // An ID3 tag, or an MPEG audio frame header of layer I to III.
    if (StartsWith(head, 0, "ID3")
        || (head.size() >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0))
        return {"an MP3 file", "MP3 ファイル"};
    if (StartsWith(head, 0, "OggS"))
        return {"an Ogg file", "Ogg ファイル"};
    if (StartsWith(head, 0, "FORM") && (StartsWith(head, 8, "AIFF") || StartsWith(head, 8, "AIFC")))
        return {"an AIFF file", "AIFF ファイル"};
    if (StartsWith(head, 0, "RF64") || StartsWith(head, 0, "BW64"))
        return {"an RF64 file", "RF64 ファイル"};
    if (StartsWith(head, 0, "RIFX"))
        return {"a big-endian RIFX file", "ビッグエンディアンの RIFX ファイル"};
    if (StartsWith(head, 0, "RIFF") && StartsWith(head, 8, "WAVE"))
        return WaveFormatName(head);
    return {nullptr, nullptr};
}

} // namespace

std::string EnglishErrorText(uint32_t nId)
{
    switch (nId) {
    case ERROR_OPEN_SOURCE:
        return "The sound file could not be opened.";
    case ERROR_CREATE_DEST:
        return "The sound file for the effect could not be created.";
    case ERROR_NOT_WAVE:
        return "This file holds no waveform data.";
    case ERROR_BAD_FORMAT_CHUNK:
        return "The file is not valid.";
    case ERROR_UNSUPPORTED_FORMAT:
        return "This waveform data is not supported (make it 8-bit or 16-bit PCM).";
    case ERROR_PATH_TOO_LONG:
        return "The file name is too long (names of 127 half-width characters or more are not supported; "
               "leaving out the folder usually solves it).";
    case ERROR_OUT_OF_MEMORY:
        return "There is not enough memory to carry out this operation.";
    case ERROR_DATA_TOO_LARGE:
        return "The waveform data is too large (WAV files of 4 GB or more are not supported).";
    default:
        return "Undefined error. ErrorID = " + std::to_string(static_cast<int32_t>(nId));
    }
}

std::string FormatHint(const std::vector<uint8_t>& head, const std::string& strSource, ELanguage language)
{
    const CFormatName name = FormatName(head);
    if (name.pszEnglish == nullptr)
        return {};
    const std::string strCommand = "ffmpeg -i " + ShellWord(strSource) + " -c:a pcm_s16le OUT.wav";
    if (language == ELanguage::Japanese)
        return std::string(name.pszJapanese) + "です。変換するには: " + strCommand;
    return std::string("this is ") + name.pszEnglish + ": " + strCommand;
}

std::string ShellWord(const std::string& strName)
{
    static constexpr char PLAIN[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./+-=:,@%";
    if (!strName.empty() && strName.find_first_not_of(PLAIN) == std::string::npos)
        return strName;
    std::string strWord = "'";
    for (char ch : strName)
        strWord += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return strWord + "'";
}
