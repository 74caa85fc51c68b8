#include "cli/CommandLine.h"

#include "catalogue/Catalogue.h"

#include <array>

namespace {

// Columns a text takes on a terminal: two for full-width characters, one for
// everything else, half-width katakana included.
size_t DisplayWidth(const std::string& strText)
{
    size_t nWidth = 0;
    for (size_t i = 0; i < strText.size();) {
        const auto nLead = static_cast<unsigned char>(strText[i]);
        char32_t nCode = nLead;
        size_t nLength = 1;
        if (nLead >= 0xF0)
            nCode = nLead & 0x07u, nLength = 4;
        else if (nLead >= 0xE0)
            nCode = nLead & 0x0Fu, nLength = 3;
        else if (nLead >= 0xC0)
            nCode = nLead & 0x1Fu, nLength = 2;
        for (size_t k = 1; k < nLength && i + k < strText.size(); ++k)
            nCode = (nCode << 6) | (static_cast<unsigned char>(strText[i + k]) & 0x3Fu);
        const bool bWide = (nCode >= 0x1100 && nCode <= 0x115F) || (nCode >= 0x2E80 && nCode <= 0xA4CF)
            || (nCode >= 0xAC00 && nCode <= 0xD7A3) || (nCode >= 0xF900 && nCode <= 0xFAFF)
            || (nCode >= 0xFE30 && nCode <= 0xFE4F) || (nCode >= 0xFF00 && nCode <= 0xFF60)
            || (nCode >= 0xFFE0 && nCode <= 0xFFE6);
        nWidth += bWide ? 2 : 1;
        i += nLength;
    }
    return nWidth;
}

std::string PadTo(const std::string& strText, size_t nColumns)
{
    const size_t nWidth = DisplayWidth(strText);
    return strText + std::string(nWidth < nColumns ? nColumns - nWidth : 1, ' ');
}

std::string SliderLabels(const CEffectInfo& info)
{
    std::string strLabels;
    for (const CSliderInfo& slider : info.aSliders) {
        if (slider.strLabel.empty())
            continue;
        strLabels += strLabels.empty() ? "" : " / ";
        strLabels += slider.strLabel;
    }
    return strLabels.empty() ? "-" : strLabels;
}

// What a slider does, headed by its label; a slider the dialog leaves
// unlabelled is named by its place.
std::string SliderHelp(const CSliderInfo& slider, size_t nSlider)
{
    static constexpr const char* PLACES[] = {"左のスライダー", "中央のスライダー", "右のスライダー"};
    const std::string strName = slider.strLabel.empty() ? PLACES[nSlider] : std::string(slider.strLabel);
    return strName + ": " + std::string(slider.strHelp);
}

bool ReadLevelOption(const std::string& strValue, const std::string& strOption, int& nLevel, std::string& strError)
{
    const std::optional<int> level = ParseLevel(strValue);
    if (!level) {
        strError = strOption + " のレベルは 0 から 100 の整数で指定してください: '" + strValue + "'";
        return false;
    }
    nLevel = *level;
    return true;
}

} // namespace

std::optional<int> ParseLevel(const std::string& strText)
{
    if (strText.empty() || strText.size() > 3)
        return std::nullopt;
    int nLevel = 0;
    for (char ch : strText) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        nLevel = nLevel * 10 + (ch - '0');
    }
    if (nLevel > 100)
        return std::nullopt;
    return nLevel;
}

std::optional<size_t> FindEffect(const std::string& strName)
{
    if (const std::optional<size_t> position = FindEffectById(strName))
        return position;
    const auto& catalogue = EffectCatalogue();
    for (size_t nPosition = 0; nPosition < catalogue.size(); ++nPosition) {
        if (strName == std::to_string(nPosition) || (!strName.empty() && strName == catalogue[nPosition].strName))
            return nPosition;
    }
    return std::nullopt;
}

std::optional<CRequest> ParseCommandLine(const std::vector<std::string>& args, std::string& strError)
{
    CRequest request;
    for (const std::string& strArg : args) {
        if (strArg == "--help" || strArg == "-h")
            return request;
    }
    if (args.empty()) {
        strError = "コマンドを指定してください。";
        return std::nullopt;
    }
    if (args[0] == "help")
        return request;
    if (args[0] == "list") {
        if (args.size() > 1) {
            strError = "list に引数は要りません: '" + args[1] + "'";
            return std::nullopt;
        }
        request.command = ECommand::List;
        return request;
    }
    if (args[0] != "render") {
        strError = "不明なコマンドです: '" + args[0] + "'";
        return std::nullopt;
    }

    request.command = ECommand::Render;
    std::vector<std::string> files;
    std::optional<std::string> effectName;
    bool bOptionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& strArg = args[i];
        if (bOptionsEnded || strArg.size() < 2 || strArg[0] != '-') {
            files.push_back(strArg);
            continue;
        }
        if (strArg == "--") {
            bOptionsEnded = true;
            continue;
        }
        if (strArg == "--quiet") {
            request.bQuiet = true;
            continue;
        }
        // --name VALUE or --name=VALUE
        const size_t nEquals = strArg.find('=');
        const std::string strOption = strArg.substr(0, nEquals);
        std::string strValue;
        if (strOption != "--effect" && strOption != "--p1" && strOption != "--p2" && strOption != "--p3") {
            strError = "不明なオプションです: '" + strArg + "'";
            return std::nullopt;
        }
        if (nEquals != std::string::npos) {
            strValue = strArg.substr(nEquals + 1);
        } else if (i + 1 < args.size()) {
            strValue = args[++i];
        } else {
            strError = strOption + " に値がありません。";
            return std::nullopt;
        }
        if (strOption == "--effect")
            effectName = strValue;
        else if (!ReadLevelOption(strValue, strOption, request.aLevels[strOption[3] - '1'], strError))
            return std::nullopt;
    }
    if (files.size() != 2) {
        strError = "入力ファイルと出力ファイルを一つずつ指定してください。";
        return std::nullopt;
    }
    if (!effectName) {
        strError = "--effect で効果を指定してください。";
        return std::nullopt;
    }
    const std::optional<size_t> position = FindEffect(*effectName);
    if (!position) {
        strError = "不明な効果です: '" + *effectName + "'(kilnmoor-cli list で一覧を表示します)";
        return std::nullopt;
    }
    request.strSource = files[0];
    request.strDest = files[1];
    request.nEffect = *position;
    return request;
}

std::string UsageText()
{
    return "使い方: kilnmoor-cli render 入力.wav 出力.wav --effect 効果 [--p1 レベル] [--p2 レベル] [--p3 レベル] "
           "[--quiet]\n"
           "        kilnmoor-cli list\n"
           "        kilnmoor-cli --help\n";
}

std::string HelpText()
{
    std::string strHelp = "Kilnmoor のコマンドライン版: WAVファイルに効果をかけて保存します。\n\n" + UsageText()
        + "\n"
          "コマンド:\n"
          "  render   入力(非圧縮PCM、8ビットまたは16ビット)に効果をかけ、出力に保存します。\n"
          "           失敗したときは出力先のファイルに触れません。\n"
          "  list     効果の一覧(番号、ID、表示名、スライダー)を表示します。\n"
          "\n"
          "オプション:\n"
          "  --effect 効果    効果のID、一覧の番号(0〜14)、または表示名\n"
          "  --p1 レベル      左のスライダーの高さ 0〜100(既定 0)\n"
          "  --p2 レベル      中央のスライダーの高さ 0〜100(既定 100)\n"
          "  --p3 レベル      右のスライダーの高さ 0〜100(既定 100)\n"
          "                   100 が一番上、0 が一番下です(既定はデスクトップ版の起動時と同じ)。\n"
          "  --quiet          端末に進行状況を表示しません。\n"
          "\n"
          "効果とスライダー:\n";
    const auto& catalogue = EffectCatalogue();
    for (size_t nPosition = 0; nPosition < catalogue.size(); ++nPosition) {
        const CEffectInfo& info = catalogue[nPosition];
        strHelp += "  " + PadTo(info.pszId, 12) + std::string(info.strName) + "\n";
        for (size_t nSlider = 0; nSlider < info.aSliders.size(); ++nSlider) {
            const CSliderInfo& slider = info.aSliders[nSlider];
            if (!slider.strHelp.empty())
                strHelp += std::string(14, ' ') + SliderHelp(slider, nSlider) + "\n";
        }
    }
    strHelp += "\n終了コード: 0 成功、1 処理の失敗(理由を標準エラー出力に表示)、2 使い方の誤り\n";
    return strHelp;
}

std::string ListText()
{
    std::string strList;
    const auto& catalogue = EffectCatalogue();
    for (size_t nPosition = 0; nPosition < catalogue.size(); ++nPosition) {
        const CEffectInfo& info = catalogue[nPosition];
        strList += PadTo(std::to_string(nPosition), 4) + PadTo(info.pszId, 12) + PadTo(std::string(info.strName), 20)
            + SliderLabels(info) + "\n";
    }
    return strList;
}
