#include "engine/Texts.h"

#include <array>

namespace {

struct CTextEntry {
    uint32_t nId;
    const char* pszJapanese;
    const char* pszEnglish;
};

constexpr CTextEntry g_aStringTable[] = {
    {IDS_ABOUTBOX, "ﾊﾞｰｼﾞｮﾝ情報(Quillmere) (&A)...", "Version information (Quillmere) (&A)..."},
    {ERROR_OPEN_SOURCE, "ｻｳﾝﾄﾞﾌｧｲﾙを開けませんでした。", "The sound file could not be opened."},
    {ERROR_CREATE_DEST, "ｴﾌｪｸﾄ用のｻｳﾝﾄﾞﾌｧｲﾙを作成できませんでした。",
     "The sound file for the effect could not be created."},
    {ERROR_NOT_WAVE, "このﾌｧｲﾙに波形ﾃﾞｰﾀはありません。", "This file holds no waveform data."},
    {ERROR_BAD_FORMAT_CHUNK, "不正なﾌｧｲﾙです。", "The file is not valid."},
    {ERROR_UNSUPPORTED_FORMAT,
     "この波形ﾃﾞｰﾀには対応していません。\n（８ビット又は16ビットのPCM波形にして下さい。）",
     "This waveform data is not supported (make it 8-bit or 16-bit PCM)."},
    {ERROR_PATH_TOO_LONG,
     "ファイル名が長過ぎます。\n（半角127文字以上のﾌｧｲﾙ名には対応していません。"
     "通常はパス名を省略する事で解決します。）",
     "The file name is too long (names longer than 127 bytes are not supported; "
     "leaving out the folder usually solves it)."},
    {ERROR_OUT_OF_MEMORY, "メモリが不足しているので、この操作は実行できませんでした。",
     "There is not enough memory to carry out this operation."},
    {ERROR_DATA_TOO_LARGE, "波形ﾃﾞｰﾀが大き過ぎます。\n（4GB以上のWAVﾌｧｲﾙには対応していません。）",
     "The waveform data is too large (WAV files of 4 GB or more are not supported)."},
    {ERROR_SAME_FILE, "m(__)m:入力ファイルの上書きには対応していません。",
     "Writing over the source file is not supported."},
};

constexpr uint32_t MMIOERR_BASE = 256;

constexpr std::array<const char*, 16> g_aMmioErrorNames = {
    "MMIOERR_FILENOTFOUND",  "MMIOERR_OUTOFMEMORY",      "MMIOERR_CANNOTOPEN",
    "MMIOERR_CANNOTCLOSE",   "MMIOERR_CANNOTREAD",       "MMIOERR_CANNOTWRITE",
    "MMIOERR_CANNOTSEEK",    "MMIOERR_CANNOTEXPAND",     "MMIOERR_CHUNKNOTFOUND",
    "MMIOERR_UNBUFFERED",    "MMIOERR_PATHNOTFOUND",     "MMIOERR_ACCESSDENIED",
    "MMIOERR_SHARINGVIOLATION", "MMIOERR_NETWORKERROR",  "MMIOERR_TOOMANYOPENFILES",
    "MMIOERR_INVALIDFILE",
};

} // namespace

const char* FindText(uint32_t nId, ELanguage language)
{
    for (const CTextEntry& entry : g_aStringTable) {
        if (entry.nId == nId)
            return language == ELanguage::Japanese ? entry.pszJapanese : entry.pszEnglish;
    }
    return nullptr;
}

std::string ErrorText(uint32_t nId, ELanguage language)
{
    if (const char* pszText = FindText(nId, language))
        return pszText;
    // The id is shown as the signed number it is in the message format.
    const std::string strId = std::to_string(static_cast<int32_t>(nId));
    return (language == ELanguage::Japanese ? "未定義のエラーです。 ErrorID = " : "Undefined error. ErrorID = ") + strId;
}

const char* MmioErrorName(uint32_t nId)
{
    if (nId <= MMIOERR_BASE || nId > MMIOERR_BASE + g_aMmioErrorNames.size())
        return nullptr;
    return g_aMmioErrorNames[nId - MMIOERR_BASE - 1];
}
