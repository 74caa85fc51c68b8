/*
 * Measures a path by converting it from UTF-8 to CP932 one character at a time, so that a
 * character that fails to convert affects only its own count, then holds the total against the
 * limit.
 */
#include "engine/PathLength.h"

#include "engine/Render.h"
#include "engine/Texts.h"

#include <algorithm>
#include <iconv.h>

namespace {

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

} // namespace

size_t CodePageLength(const std::string& strPath)
{
    const iconv_t converter = iconv_open("CP932", "UTF-8");
    // Without a converter the UTF-8 byte count stands in.
    if (converter == reinterpret_cast<iconv_t>(-1))
        return strPath.size();
    size_t nLength = 0;
    for (size_t i = 0; i < strPath.size();) {
        // A sequence cut off by the end of the string is clipped to the bytes left, so the copy
        // stays inside the path.
        const size_t nChar = std::min(Utf8SequenceLength(static_cast<unsigned char>(strPath[i])), strPath.size() - i);
        char aIn[4];
        char aOut[8];
        std::copy_n(strPath.begin() + static_cast<std::ptrdiff_t>(i), nChar, aIn);
        char* pIn = aIn;
        char* pOut = aOut;
        size_t nIn = nChar;
        size_t nOut = sizeof aOut;
        if (iconv(converter, &pIn, &nIn, &pOut, &nOut) != static_cast<size_t>(-1) && nIn == 0) {
            nLength += sizeof aOut - nOut;
        } else {
            nLength += nChar;
            // Resets the converter so a failed character leaves no state for the next one.
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
        i += nChar;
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
