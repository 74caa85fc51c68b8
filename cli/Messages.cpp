/*
 * Builds the text shown about errors, unreadable sources, odd headers and file names. The path to
 * a conversion hint runs from FormatHint through FormatName, which tests the leading bytes, to
 * WaveFormatName, which walks the chunks of a RIFF file, and CodecName, which names a compressed
 * tag. ShellWord and DisplayName both rest on PrintableAt, so they agree on which bytes count as
 * text. Nothing here keeps state or touches a file; callers get strings to print. Japanese wording
 * goes through the locale's converter, while file names are joined on afterwards as raw bytes.
 */
#include "cli/Messages.h"

#include "engine/Texts.h"

#include <cstdio>
#include <cstring>

namespace {

// Both bytes must exist: nothing here checks the range, so callers test the size first. The bytes
// 11 00 give 0x0011.
uint16_t LoadLe16(const std::vector<uint8_t>& bytes, size_t nOffset)
{
    return static_cast<uint16_t>(bytes[nOffset] | bytes[nOffset + 1] << 8);
}

uint32_t LoadLe32(const std::vector<uint8_t>& bytes, size_t nOffset)
{
    return LoadLe16(bytes, nOffset) | static_cast<uint32_t>(LoadLe16(bytes, nOffset + 2)) << 16;
}

// The size test comes before the comparison, so a head shorter than the tag gives false and is not
// read past its end.
bool StartsWith(const std::vector<uint8_t>& bytes, size_t nOffset, const char* pszTag)
{
    const size_t nLength = std::strlen(pszTag);
    return bytes.size() >= nOffset + nLength && std::memcmp(bytes.data() + nOffset, pszTag, nLength) == 0;
}

// A format's name in both languages. An empty strEnglish is the sign for "not recognised", which
// FormatHint tests.
struct CFormatName {
    std::string strEnglish;
    std::string strJapanese;
};

// The samples of a compressed WAV file, by format tag.
std::string CodecName(uint16_t nTag)
{
    switch (nTag) {
    case 0x0002:
        return "MS ADPCM";
    case 0x0006:
        return "A-law";
    case 0x0007:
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
        // The longest result, such as "format tag 0xFFFF", takes 17 characters and the terminator,
        // well within the buffer.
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
    // Chunks start at 12, after "RIFF", the size and "WAVE". Each has a four-byte tag and a
    // four-byte size, so the loop needs 8 bytes left before it reads them.
    for (size_t nOffset = 12; nOffset + 8 <= head.size();) {
        const uint32_t nSize = LoadLe32(head, nOffset + 4);
        if (StartsWith(head, nOffset, "fmt ")) {
            // The bit depth sits 14 bytes into the chunk's body and ends at offset 24 from its
            // tag. A block cut off before that names no format.
            if (nOffset + 24 > head.size())
                break;
            const uint16_t nTag = LoadLe16(head, nOffset + 8);
            const uint16_t nBits = LoadLe16(head, nOffset + 22);
            if (nTag == FLOAT)
                return {"a WAV file of float samples", "浮動小数点の WAV ファイル"};
            if (nTag == EXTENSIBLE)
                return {"a WAV file in the extensible format", "拡張形式 (EXTENSIBLE) の WAV ファイル"};
            // 8-bit and 16-bit PCM fall through to the empty result, since sample size is then no
            // reason for a hint; 24-bit PCM is named here.
            if (nTag == PCM && nBits != 8 && nBits != 16)
                return {"a " + std::to_string(nBits) + "-bit WAV file", std::to_string(nBits) + "ビットの WAV ファイル"};
            if (nTag != PCM) {
                const std::string strCodec = CodecName(nTag);
                return {"a compressed WAV file (" + strCodec + ")",
                        "圧縮された WAV ファイル (" + (nTag == 0x0007 ? std::string("μ-law") : strCodec) + ")"};
            }
            break;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14. The sum is
        // formed in 64 bits, so a size close to 4 GB does not wrap in it.
        nOffset += 8 + uint64_t{nSize} + (nSize & 1);
    }
    return {};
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
    return {};
}

// Whether the bytes from nAt on start a character a terminal shows as text:
// printable ASCII, or a whole UTF-8 sequence for a character past the C1
// controls. Gives its length, or 0.
size_t PrintableAt(const std::string& strText, size_t nAt)
{
    const auto byte = [&](size_t n) { return static_cast<unsigned char>(strText[n]); };
    const unsigned char nLead = byte(nAt);
    if (nLead >= 0x20 && nLead < 0x7F)
        return 1;
    // The lead byte sets the length. C0 and C1 are left out because they could only begin overlong
    // forms, and F5 and above because they lie past U+10FFFF; a stray continuation byte also gets
    // 0.
    const size_t nLength = nLead >= 0xC2 && nLead <= 0xDF ? 2 : nLead >= 0xE0 && nLead <= 0xEF ? 3
                         : nLead >= 0xF0 && nLead <= 0xF4 ? 4 : 0;
    if (nLength == 0 || nAt + nLength > strText.size())
        return 0;
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    uint32_t nCode = nLead & (0x7Fu >> nLength);
    for (size_t k = 1; k < nLength; ++k) {
        if ((byte(nAt + k) & 0xC0) != 0x80)
            return 0;
        nCode = nCode << 6 | (byte(nAt + k) & 0x3Fu);
    }
    // Overlong forms, surrogates, and the C1 controls (U+0080 to U+009F).
    const uint32_t anLeast[] = {0, 0, 0xA0, 0x800, 0x10000};
    // The table is indexed by length. C2 9B decodes to 0x9B, below 0xA0, and is refused; E2 82 AC
    // decodes to 0x20AC, above 0x800, and passes.
    if (nCode < anLeast[nLength] || (nCode >= 0xD800 && nCode <= 0xDFFF) || nCode > 0x10FFFF)
        return 0;
    return nLength;
}

// Steps by whole characters, so one bad byte anywhere makes the answer false. Empty text counts as
// shown.
bool IsShownAsText(const std::string& strText)
{
    for (size_t i = 0; i < strText.size();) {
        const size_t nLength = PrintableAt(strText, i);
        if (nLength == 0)
            return false;
        i += nLength;
    }
    return true;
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
        return "The file name is too long (names longer than 127 bytes are not supported; "
               "leaving out the folder usually solves it).";
    case ERROR_OUT_OF_MEMORY:
        return "There is not enough memory to carry out this operation.";
    case ERROR_DATA_TOO_LARGE:
        return "The waveform data is too large (WAV files of 4 GB or more are not supported).";
    case ERROR_SAME_FILE:
        return "Writing over the source file is not supported.";
    default:
        // Unknown ids print as signed numbers, so 0xFFFFFFFF appears as -1.
        return "Undefined error. ErrorID = " + std::to_string(static_cast<int32_t>(nId));
    }
}

std::string FormatHint(const std::vector<uint8_t>& head, const std::string& strSource, const CLocale& locale)
{
    const CFormatName name = FormatName(head);
    if (name.strEnglish.empty())
        return {};
    // The command is only text for the user to copy, so the source is quoted for a shell. It stays
    // outside Encode below, because converting it would change the bytes of the file's name.
    const std::string strCommand = "ffmpeg -i " + ShellWord(strSource) + " -c:a pcm_s16le OUT.wav";
    if (locale.IsJapanese())
        return locale.Encode(name.strJapanese + "です。変換するには: ") + strCommand;
    return "this is " + name.strEnglish + ": " + strCommand;
}

std::string HeaderWarning(const CFormatBlock& format, const std::string& strName, const CLocale& locale)
{
    // Both expected values derive from the other fields: 2 channels of 16 bits make a block of 4,
    // and at 44100 Hz a rate of 176400. The rate is multiplied in 64 bits because a large header
    // value could overflow 32.
    const uint32_t nBlockAlign = format.Channels() * (format.BitsPerSample() / 8u);
    const uint64_t nByteRate = uint64_t{format.SamplesPerSec()} * nBlockAlign;
    const char* pszField = nullptr;
    const char* pszJapaneseField = nullptr;
    uint64_t nFound = 0;
    uint64_t nExpected = 0;
    // Block align is tested first and only one field is reported, even when both differ.
    if (format.BlockAlign() != nBlockAlign) {
        pszField = "block align";
        pszJapaneseField = "ブロック境界 (block align)";
        nFound = format.BlockAlign();
        nExpected = nBlockAlign;
    } else if (format.AvgBytesPerSec() != nByteRate) {
        pszField = "byte rate";
        pszJapaneseField = "バイトレート (byte rate)";
        nFound = format.AvgBytesPerSec();
        nExpected = nByteRate;
    } else {
        return {};
    }
    const std::string strFound = std::to_string(nFound);
    const std::string strExpected = std::to_string(nExpected);
    if (locale.IsJapanese())
        return "kilnmoor-cli: " + locale.Encode("警告: ") + strName + ": "
            + locale.Encode(std::string("ヘッダーの") + pszJapaneseField + "が " + strFound + " です(チャンネル数、ビット数、"
                            "周波数からは " + strExpected + ")。出力のヘッダーも同じになるため、ほかのプログラムが読めないことがあります。")
            + "\n";
    return "kilnmoor-cli: warning: " + strName + ": the header's " + pszField + " is " + strFound + " where its channels, "
        + "bits and rate make " + strExpected + "; the output's header is the same, and other programs may refuse it.\n";
}

std::string ShellWord(const std::string& strName)
{
    static constexpr char PLAIN[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./+-=:,@%";
    // One byte outside PLAIN is enough to send the whole name through the quoting below; so is an
    // empty name, which would otherwise vanish from the command.
    if (!strName.empty() && strName.find_first_not_of(PLAIN) == std::string::npos)
        return strName;
    // Text in single quotes; anything else as $'...' escapes between them.
    std::string strWord;
    // True while a single-quoted stretch is open. The name a, line feed, b comes out as
    // 'a'$'\n''b'.
    bool bQuoted = false;
    for (size_t i = 0; i < strName.size();) {
        const size_t nLength = PrintableAt(strName, i);
        if (nLength > 0) {
            if (!bQuoted)
                strWord += '\'';
            bQuoted = true;
            // A single quote cannot be escaped inside single quotes, so the stretch is closed, a
            // \' added and the stretch reopened.
            strWord += strName[i] == '\'' ? std::string("'\\''") : strName.substr(i, nLength);
            i += nLength;
            continue;
        }
        if (bQuoted)
            strWord += '\'';
        bQuoted = false;
        strWord += "$'";
        // Consecutive unprintable bytes share one $'...' stretch. The first is known to be
        // unprintable, so the loop always moves on.
        for (; i < strName.size() && PrintableAt(strName, i) == 0; ++i) {
            const auto nByte = static_cast<unsigned char>(strName[i]);
            static constexpr char NAMED[] = "abtnvfr";
            // Bytes 7 to 13 have letter escapes in the order of NAMED: 10 picks index 3, n. Others
            // become three octal digits, 27 being \033.
            if (nByte >= 7 && nByte <= 13) {
                strWord += '\\';
                strWord += NAMED[nByte - 7];
            } else {
                char szOctal[8];
                std::snprintf(szOctal, sizeof szOctal, "\\%03o", nByte);
                strWord += szOctal;
            }
        }
        strWord += '\'';
    }
    // Closes a stretch still open at the end; a word still empty here means the name was empty.
    return bQuoted ? strWord + '\'' : strWord.empty() ? "''" : strWord;
}

// Spaces and quotes alone do not bring on quoting here, unlike in ShellWord: "my file.wav" is
// shown unchanged.
std::string DisplayName(const std::string& strName)
{
    return IsShownAsText(strName) ? strName : ShellWord(strName);
}
