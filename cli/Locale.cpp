#include "cli/Locale.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iconv.h>

namespace {

// What the program says in Japanese, in every kind of character it uses:
// a set that converts this holds the program's text.
constexpr std::string_view JAPANESE_SAMPLE = "ｴﾌｪｸﾄ用のｻｳﾝﾄﾞﾌｧｲﾙ 入力 〜（）・";

bool IsUtf8(std::string strCharset)
{
    strCharset.erase(std::remove(strCharset.begin(), strCharset.end(), '-'), strCharset.end());
    std::transform(strCharset.begin(), strCharset.end(), strCharset.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return strCharset == "utf8";
}

// strUtf8 in strCharset; false when the set has no converter or cannot hold
// one of its characters, which then becomes '?'.
bool Convert(std::string_view strUtf8, const std::string& strCharset, std::string& strOut)
{
    strOut.clear();
    const iconv_t converter = iconv_open(strCharset.c_str(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        strOut = strUtf8;
        return false;
    }
    bool bWhole = true;
    char* pIn = const_cast<char*>(strUtf8.data());
    size_t nIn = strUtf8.size();
    char aOut[256];
    while (nIn > 0) {
        char* pOut = aOut;
        size_t nOut = sizeof aOut;
        const size_t nResult = iconv(converter, &pIn, &nIn, &pOut, &nOut);
        strOut.append(aOut, static_cast<size_t>(pOut - aOut));
        if (nResult == static_cast<size_t>(-1) && errno != E2BIG) {
            // One character the set cannot hold, or a broken sequence: a '?'
            // for it, and on after it.
            bWhole = false;
            strOut += '?';
            do {
                ++pIn;
                --nIn;
            } while (nIn > 0 && (static_cast<unsigned char>(*pIn) & 0xC0) == 0x80);
        }
    }
    iconv_close(converter);
    return bWhole;
}

} // namespace

std::string CLocale::Encode(std::string_view strUtf8) const
{
    if (strCharset.empty())
        return std::string(strUtf8);
    std::string strOut;
    Convert(strUtf8, strCharset, strOut);
    return strOut;
}

std::string CLocale::Say(std::string_view strJapanese, std::string_view strEnglish) const
{
    return IsJapanese() ? Encode(strJapanese) : std::string(strEnglish);
}

CLocale LocaleFromEnvironment()
{
    CLocale locale;
    for (const char* pszName : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* pszValue = std::getenv(pszName);
        if (pszValue == nullptr || *pszValue == '\0')
            continue;
        const std::string_view strValue(pszValue);
        if (strValue.rfind("ja", 0) != 0)
            return locale;
        const size_t nDot = strValue.find('.');
        const std::string strCharset(nDot == std::string_view::npos
                                         ? std::string_view()
                                         : strValue.substr(nDot + 1, strValue.find('@', nDot) - nDot - 1));
        std::string strSample;
        if (strCharset.empty() || IsUtf8(strCharset)) {
            locale.language = ELanguage::Japanese;
        } else if (Convert(JAPANESE_SAMPLE, strCharset, strSample)) {
            locale.language = ELanguage::Japanese;
            locale.strCharset = strCharset;
        }
        return locale;
    }
    return locale;
}
