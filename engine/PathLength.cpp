#include "engine/PathLength.h"

#include "engine/Render.h"
#include "engine/Texts.h"

#include <algorithm>
#include <iconv.h>
#include <optional>

namespace {

// The canonical compositions, as Unicode's NFC makes them, of the decomposed
// forms macOS names files with: of every character the code page holds that
// has such a form (the kana with a voiced or semi-voiced mark, Ё, Й, ≠), and
// of the kana with a voiced mark that it does not hold (ゔ, ヷ to ヺ). Other
// decomposed characters (Latin letters with accents) are outside the code
// page either way, and are counted as they are written. Sorted by base, then
// mark.
struct CComposition {
    char32_t nBase;
    char32_t nMark;
    char32_t nComposed;
};
constexpr CComposition COMPOSITIONS[] = {
    {0x003D, 0x0338, 0x2260}, {0x0415, 0x0308, 0x0401}, {0x0418, 0x0306, 0x0419},
    {0x0435, 0x0308, 0x0451}, {0x0438, 0x0306, 0x0439}, {0x3046, 0x3099, 0x3094},
    {0x304B, 0x3099, 0x304C}, {0x304D, 0x3099, 0x304E}, {0x304F, 0x3099, 0x3050},
    {0x3051, 0x3099, 0x3052}, {0x3053, 0x3099, 0x3054}, {0x3055, 0x3099, 0x3056},
    {0x3057, 0x3099, 0x3058}, {0x3059, 0x3099, 0x305A}, {0x305B, 0x3099, 0x305C},
    {0x305D, 0x3099, 0x305E}, {0x305F, 0x3099, 0x3060}, {0x3061, 0x3099, 0x3062},
    {0x3064, 0x3099, 0x3065}, {0x3066, 0x3099, 0x3067}, {0x3068, 0x3099, 0x3069},
    {0x306F, 0x3099, 0x3070}, {0x306F, 0x309A, 0x3071}, {0x3072, 0x3099, 0x3073},
    {0x3072, 0x309A, 0x3074}, {0x3075, 0x3099, 0x3076}, {0x3075, 0x309A, 0x3077},
    {0x3078, 0x3099, 0x3079}, {0x3078, 0x309A, 0x307A}, {0x307B, 0x3099, 0x307C},
    {0x307B, 0x309A, 0x307D}, {0x309D, 0x3099, 0x309E}, {0x30A6, 0x3099, 0x30F4},
    {0x30AB, 0x3099, 0x30AC}, {0x30AD, 0x3099, 0x30AE}, {0x30AF, 0x3099, 0x30B0},
    {0x30B1, 0x3099, 0x30B2}, {0x30B3, 0x3099, 0x30B4}, {0x30B5, 0x3099, 0x30B6},
    {0x30B7, 0x3099, 0x30B8}, {0x30B9, 0x3099, 0x30BA}, {0x30BB, 0x3099, 0x30BC},
    {0x30BD, 0x3099, 0x30BE}, {0x30BF, 0x3099, 0x30C0}, {0x30C1, 0x3099, 0x30C2},
    {0x30C4, 0x3099, 0x30C5}, {0x30C6, 0x3099, 0x30C7}, {0x30C8, 0x3099, 0x30C9},
    {0x30CF, 0x3099, 0x30D0}, {0x30CF, 0x309A, 0x30D1}, {0x30D2, 0x3099, 0x30D3},
    {0x30D2, 0x309A, 0x30D4}, {0x30D5, 0x3099, 0x30D6}, {0x30D5, 0x309A, 0x30D7},
    {0x30D8, 0x3099, 0x30D9}, {0x30D8, 0x309A, 0x30DA}, {0x30DB, 0x3099, 0x30DC},
    {0x30DB, 0x309A, 0x30DD}, {0x30EF, 0x3099, 0x30F7}, {0x30F0, 0x3099, 0x30F8},
    {0x30F1, 0x3099, 0x30F9}, {0x30F2, 0x3099, 0x30FA}, {0x30FD, 0x3099, 0x30FE},
};

size_t Utf8SequenceLength(unsigned char nLead)
{
    if (nLead >= 0xF0 && nLead <= 0xF7)
        return 4;
    if (nLead >= 0xE0)
        return nLead <= 0xEF ? 3 : 1;
    if (nLead >= 0xC0)
        return 2;
    // ASCII, and a stray continuation byte, which advances the scan by one.
    return 1;
}

// The character of a whole, well-formed UTF-8 sequence of up to three bytes
// (all the table holds), or nullopt.
std::optional<char32_t> CodePoint(const std::string& strChar)
{
    const auto byte = [&](size_t n) { return static_cast<char32_t>(static_cast<unsigned char>(strChar[n])); };
    if (strChar.empty() || Utf8SequenceLength(static_cast<unsigned char>(strChar[0])) != strChar.size())
        return std::nullopt;
    for (size_t n = 1; n < strChar.size(); ++n) {
        if ((byte(n) & 0xC0) != 0x80)
            return std::nullopt;
    }
    switch (strChar.size()) {
    case 1:
        return byte(0) < 0x80 ? std::optional<char32_t>(byte(0)) : std::nullopt;
    case 2: {
        const char32_t nChar = (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
        return nChar >= 0x80 ? std::optional<char32_t>(nChar) : std::nullopt;
    }
    case 3: {
        const char32_t nChar = (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        return nChar >= 0x800 ? std::optional<char32_t>(nChar) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::string Utf8(char32_t nChar)
{
    if (nChar < 0x800)
        return {static_cast<char>(0xC0 | nChar >> 6), static_cast<char>(0x80 | (nChar & 0x3F))};
    return {static_cast<char>(0xE0 | nChar >> 12), static_cast<char>(0x80 | (nChar >> 6 & 0x3F)),
            static_cast<char>(0x80 | (nChar & 0x3F))};
}

// The composition of base and mark, or nullopt where they do not compose.
std::optional<char32_t> Composed(char32_t nBase, char32_t nMark)
{
    const auto* pEnd = std::end(COMPOSITIONS);
    const auto* pFound = std::lower_bound(std::begin(COMPOSITIONS), pEnd, CComposition{nBase, nMark, 0},
                                          [](const CComposition& first, const CComposition& second) {
                                              return first.nBase != second.nBase ? first.nBase < second.nBase
                                                                                 : first.nMark < second.nMark;
                                          });
    if (pFound == pEnd || pFound->nBase != nBase || pFound->nMark != nMark)
        return std::nullopt;
    return pFound->nComposed;
}

// The UTF-8 sequence at nAt: its length, cut short at the end of the path.
size_t SequenceAt(const std::string& strPath, size_t nAt)
{
    return std::min(Utf8SequenceLength(static_cast<unsigned char>(strPath[nAt])), strPath.size() - nAt);
}

} // namespace

size_t CodePageLength(const std::string& strPath)
{
    const iconv_t converter = iconv_open("CP932", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return strPath.size();
    size_t nLength = 0;
    for (size_t i = 0; i < strPath.size();) {
        const size_t nChar = SequenceAt(strPath, i);
        std::string strChar = strPath.substr(i, nChar);
        i += nChar;
        // A base and the combining mark after it are counted as the one
        // character they compose.
        if (i < strPath.size()) {
            const size_t nNext = SequenceAt(strPath, i);
            const std::optional<char32_t> base = CodePoint(strChar);
            const std::optional<char32_t> mark = CodePoint(strPath.substr(i, nNext));
            if (const std::optional<char32_t> composed = base && mark ? Composed(*base, *mark) : std::nullopt) {
                strChar = Utf8(*composed);
                i += nNext;
            }
        }
        char aOut[8];
        char* pIn = strChar.data();
        char* pOut = aOut;
        size_t nIn = strChar.size();
        size_t nOut = sizeof aOut;
        if (iconv(converter, &pIn, &nIn, &pOut, &nOut) != static_cast<size_t>(-1) && nIn == 0) {
            nLength += sizeof aOut - nOut;
        } else {
            nLength += strChar.size();
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(converter);
    return nLength;
}

uint32_t CheckPathLength(const std::string& strPath, IRenderObserver& observer)
{
    const size_t nLength = CodePageLength(strPath);
    if (nLength <= MAX_PATH_BYTES)
        return 0;
    return ReportError(observer, ERROR_PATH_TOO_LONG, observer.NameOf(strPath) + ": " + std::to_string(nLength) + " bytes");
}
