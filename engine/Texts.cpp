/*
 * Finds the program's texts by number in tables compiled into it. ErrorText asks FindText first
 * and formats a message around the number only when that finds nothing, so an error id without an
 * entry still gives a text. MmioErrorName works apart from both, on a table indexed by code
 * instead of searched.
 */
#include "engine/Texts.h"

#include <array>
#include <cstdio>

namespace {

struct CTextEntry {
    uint32_t nId;
    const char* pszText;
};

constexpr CTextEntry g_aStringTable[] = {
    {IDS_ABOUTBOX, "ﾊﾞｰｼﾞｮﾝ情報(Quillmere) (&A)..."},
    {ERROR_OPEN_SOURCE, "ｻｳﾝﾄﾞﾌｧｲﾙを開けませんでした。"},
    {ERROR_CREATE_DEST, "ｴﾌｪｸﾄ用のｻｳﾝﾄﾞﾌｧｲﾙを作成できませんでした。"},
    {ERROR_NOT_WAVE, "このﾌｧｲﾙに波形ﾃﾞｰﾀはありません。"},
    {ERROR_BAD_FORMAT_CHUNK, "不正なﾌｧｲﾙです。"},
    {ERROR_UNSUPPORTED_FORMAT,
     "この波形ﾃﾞｰﾀには対応していません。\n（８ビット又は16ビットのPCM波形にして下さい。）"},
    {ERROR_PATH_TOO_LONG,
     "ファイル名が長過ぎます。\n（半角127文字以上のﾌｧｲﾙ名には対応していません。"
     "通常はパス名を省略する事で解決します。）"},
    {ERROR_OUT_OF_MEMORY, "メモリが不足しているので、この操作は実行できませんでした。"},
    {ERROR_DATA_TOO_LARGE, "波形ﾃﾞｰﾀが大き過ぎます。\n（4GB以上のWAVﾌｧｲﾙには対応していません。）"},
    {ERROR_SAME_FILE, "m(__)m:入力ファイルの上書きには対応していません。"},
};

constexpr uint32_t MMIOERR_BASE = 256;

// Position is meaning here: entry 0 belongs to code 257 and entry 15 to 272, so a name put in or
// taken out shifts those after it.
constexpr std::array<const char*, 16> g_aMmioErrorNames = {
    "MMIOERR_FILENOTFOUND",  "MMIOERR_OUTOFMEMORY",      "MMIOERR_CANNOTOPEN",
    "MMIOERR_CANNOTCLOSE",   "MMIOERR_CANNOTREAD",       "MMIOERR_CANNOTWRITE",
    "MMIOERR_CANNOTSEEK",    "MMIOERR_CANNOTEXPAND",     "MMIOERR_CHUNKNOTFOUND",
    "MMIOERR_UNBUFFERED",    "MMIOERR_PATHNOTFOUND",     "MMIOERR_ACCESSDENIED",
    "MMIOERR_SHARINGVIOLATION", "MMIOERR_NETWORKERROR",  "MMIOERR_TOOMANYOPENFILES",
    "MMIOERR_INVALIDFILE",
};

} // namespace

const char* FindText(uint32_t nId)
{
    for (const CTextEntry& entry : g_aStringTable) {
        if (entry.nId == nId)
            return entry.pszText;
    }
    return nullptr;
}

std::string ErrorText(uint32_t nId)
{
    if (const char* pszText = FindText(nId))
        return pszText;
    // The id is shown as the signed number it is in the message format.
    char szText[64];
    // At most 53 of the 64 bytes are used: 30 for the Japanese text in UTF-8, 11 for the ASCII
    // part, 11 for a number such as -2147483648, and the terminator.
    std::snprintf(szText, sizeof szText, "未定義のエラーです。 ErrorID = %d", static_cast<int32_t>(nId));
    return szText;
}

const char* MmioErrorName(uint32_t nId)
{
    if (nId <= MMIOERR_BASE || nId > MMIOERR_BASE + g_aMmioErrorNames.size())
        return nullptr;
    return g_aMmioErrorNames[nId - MMIOERR_BASE - 1];
}
