/*
 * Turns file names into text that a terminal can show and a shell reads back as the same bytes.
 * One decoder judges the characters: DisplayName uses it to decide whether a name may stand as it
 * is, and ShellWord to split a name into quoted text and escaped bytes. Nothing is kept between
 * calls.
 */
#include "cli/ShellWord.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

// Whether the bytes from nAt on start a character a terminal shows as text:
// printable ASCII, or a whole UTF-8 sequence for a character past the C1
// controls. Gives its length, or 0.
size_t PrintableAt(const std::string& strText, size_t nAt)
{
    const auto byte = [&](size_t n) { return static_cast<unsigned char>(strText[n]); };
    const unsigned char nLead = byte(nAt);
    if (nLead >= 0x20 && nLead < 0x7F)
        return 1;
    const size_t nLength = nLead >= 0xC2 && nLead <= 0xDF ? 2 : nLead >= 0xE0 && nLead <= 0xEF ? 3
                         : nLead >= 0xF0 && nLead <= 0xF4 ? 4 : 0;
    // A sequence cut off by the end of the name counts as not shown, which also keeps the loop
    // below inside the string.
    if (nLength == 0 || nAt + nLength > strText.size())
        return 0;
    // Keeps the lead byte's payload bits: five, four or three for lengths 2, 3 and 4.
    uint32_t nCode = nLead & (0x7Fu >> nLength);
    for (size_t k = 1; k < nLength; ++k) {
        if ((byte(nAt + k) & 0xC0) != 0x80)
            return 0;
        nCode = nCode << 6 | (byte(nAt + k) & 0x3Fu);
    }
    // Overlong forms, surrogates, and the C1 controls (U+0080 to U+009F).
    const uint32_t anLeast[] = {0, 0, 0xA0, 0x800, 0x10000};
    if (nCode < anLeast[nLength] || (nCode >= 0xD800 && nCode <= 0xDFFF) || nCode > 0x10FFFF)
        return 0;
    return nLength;
}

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

std::string ShellWord(const std::string& strName)
{
    static constexpr char PLAIN[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./+-=:,@%";
    if (!strName.empty() && strName.find_first_not_of(PLAIN) == std::string::npos)
        return strName;
    // Text in single quotes; anything else as $'...' escapes between them.
    std::string strWord;
    bool bQuoted = false;
    for (size_t i = 0; i < strName.size();) {
        const size_t nLength = PrintableAt(strName, i);
        if (nLength > 0) {
            if (!bQuoted)
                strWord += '\'';
            bQuoted = true;
            // A quote can't stand inside single quotes, so it closes them, adds an escaped one and
            // reopens: it's becomes 'it'\''s'.
            strWord += strName[i] == '\'' ? std::string("'\\''") : strName.substr(i, nLength);
            i += nLength;
            continue;
        }
        if (bQuoted)
            strWord += '\'';
        bQuoted = false;
        strWord += "$'";
        // Neighbouring unshown bytes share one $'...', so a, line feed, b gives 'a'$'\n''b'.
        for (; i < strName.size() && PrintableAt(strName, i) == 0; ++i) {
            const auto nByte = static_cast<unsigned char>(strName[i]);
            static constexpr char NAMED[] = "abtnvfr";
            if (nByte >= 7 && nByte <= 13) {
                strWord += '\\';
                // Byte 10 picks NAMED[3], the n of \n.
                strWord += NAMED[nByte - 7];
            } else {
                char szOctal[8];
                std::snprintf(szOctal, sizeof szOctal, "\\%03o", nByte);
                strWord += szOctal;
            }
        }
        strWord += '\'';
    }
    // Only an empty name leaves the word empty here.
    return bQuoted ? strWord + '\'' : strWord.empty() ? "''" : strWord;
}

std::string DisplayName(const std::string& strName)
{
    return IsShownAsText(strName) ? strName : ShellWord(strName);
}
