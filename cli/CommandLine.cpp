/*
 * Turns the program's arguments into a CRequest, or into an error message, and writes the usage,
 * help, list and version texts. ParseCommandLine has SplitWords pair options with their values,
 * settles help, version and list itself, and for a render passes the words to ReadRenderOptions
 * and then to CheckRender, which judges them as a whole. A step that fails fills strError and the
 * caller gets nullopt. The effect names, labels and help lines come from the catalogue, whose row
 * positions are also the numbers accepted for --effect. The long texts are built in one encoding
 * and converted by CLocale::Encode once, as they leave. Source and destination files are handled
 * here as names and are not opened.
 */
#include "cli/CommandLine.h"

#include "catalogue/Catalogue.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <string_view>

namespace {

// Columns a text takes on a terminal: two for full-width characters, one for
// everything else, half-width katakana included.
size_t DisplayWidth(const std::string& strText)
{
    // Decodes the UTF-8 by hand to get at the code points. The character 効, bytes E5 8A B9, has a
    // lead of the three-byte kind: E5 leaves 5, then 8A makes 0x14A and B9 makes 0x52B9, which
    // lies in 2E80-A4CF and so takes two columns.
    size_t nWidth = 0;
    // The loop header has no step, because i moves on by the length of the character just read.
    for (size_t i = 0; i < strText.size();) {
        const auto nLead = static_cast<unsigned char>(strText[i]);
        char32_t nCode = nLead;
        size_t nLength = 1;
        // The tests run from the highest lead byte down, since an F0 would also pass the tests for
        // E0 and C0. ASCII and a stray continuation byte pass none of them and count as one byte,
        // one column.
        if (nLead >= 0xF0)
            nCode = nLead & 0x07u, nLength = 4;
        else if (nLead >= 0xE0)
            nCode = nLead & 0x0Fu, nLength = 3;
        else if (nLead >= 0xC0)
            nCode = nLead & 0x1Fu, nLength = 2;
        // The second condition stops at the end of the text when its last character is cut short.
        for (size_t k = 1; k < nLength && i + k < strText.size(); ++k)
            nCode = (nCode << 6) | (static_cast<unsigned char>(strText[i + k]) & 0x3Fu);
        // These are the blocks of Hangul, CJK and full-width forms. The range from FF00 stops at
        // FF60 because half-width katakana begin at FF61.
        const bool bWide = (nCode >= 0x1100 && nCode <= 0x115F) || (nCode >= 0x2E80 && nCode <= 0xA4CF)
            || (nCode >= 0xAC00 && nCode <= 0xD7A3) || (nCode >= 0xF900 && nCode <= 0xFAFF)
            || (nCode >= 0xFE30 && nCode <= 0xFE4F) || (nCode >= 0xFF00 && nCode <= 0xFF60)
            || (nCode >= 0xFFE0 && nCode <= 0xFFE6);
        nWidth += bWide ? 2 : 1;
        i += nLength;
    }
    return nWidth;
}

// Pads by columns, not bytes: 効果 is six bytes but four columns, so PadTo(..., 12) adds eight
// spaces. A text that fills or exceeds its column still gets one space, which keeps it apart from
// the next.
std::string PadTo(const std::string& strText, size_t nColumns)
{
    const size_t nWidth = DisplayWidth(strText);
    return strText + std::string(nWidth < nColumns ? nColumns - nWidth : 1, ' ');
}

// Joins the labels in slider order and skips empty ones, so labels A, none and C give "A / C". An
// effect without labels in this language gives "-", so that the last column of the list is not
// blank.
std::string SliderLabels(const CEffectInfo& info, ELanguage language)
{
    std::string strLabels;
    for (const CSliderInfo& slider : info.aSliders) {
        const std::string_view strLabel = language == ELanguage::Japanese ? slider.strLabel : slider.strEnglishLabel;
        if (strLabel.empty())
            continue;
        strLabels += strLabels.empty() ? "" : " / ";
        strLabels += strLabel;
    }
    return strLabels.empty() ? "-" : strLabels;
}

// What a slider does, headed by its label; a slider the dialog leaves
// unlabelled is named by its place.
std::string SliderHelp(const CSliderInfo& slider, size_t nSlider, ELanguage language)
{
    // Both tables are indexed by nSlider, which must be below their three entries, the same count
    // as SLIDER_COUNT.
    static constexpr const char* PLACES[] = {"左のスライダー", "中央のスライダー", "右のスライダー"};
    static constexpr const char* OPTIONS[] = {"--p1", "--p2", "--p3"};
    // The English heading starts with the option, as in "--p1 Label: help", or "--p1: help"
    // without a label. The Japanese one shows the label alone and falls back to the place.
    if (language == ELanguage::English)
        return std::string(OPTIONS[nSlider]) + (slider.strEnglishLabel.empty() ? "" : " ")
            + std::string(slider.strEnglishLabel) + ": " + std::string(slider.strEnglishHelp);
    const std::string strName = slider.strLabel.empty() ? PLACES[nSlider] : std::string(slider.strLabel);
    return strName + ": " + std::string(slider.strHelp);
}

// Whether two texts are equal but for the case of ASCII letters.
bool EqualIgnoringCase(std::string_view strFirst, std::string_view strSecond)
{
    // Works on single bytes and changes nothing outside A-Z, so the bytes of a UTF-8 character
    // have to match exactly. Unlike std::tolower it does not depend on the C locale and takes
    // negative char values.
    const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; };
    // The sizes are compared first because this form of std::equal reads as many characters from
    // the second text as the first one has.
    return strFirst.size() == strSecond.size()
        && std::equal(strFirst.begin(), strFirst.end(), strSecond.begin(),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

// The words of a command line: options with their values, and the rest.
struct CWord {
    // Holds the bare option: "--p1=30" is kept as "--p1" and "-j8" as "-j".
    std::string strOption; // empty for a file name or command
    // The option's value, or the name itself where strOption is empty. Flags leave it empty.
    std::string strValue;
};

// ReadRenderOptions must have a branch for what is listed here. A new option without one would
// land in its last branch, which takes the word for --mix or a --p option and picks the slider
// from its fourth character.
bool TakesValue(const std::string& strOption)
{
    static constexpr const char* OPTIONS[] = {"--effect", "--p1", "--p2", "--p3", "--mix", "--out-dir", "-j", "--jobs"};
    return std::find(std::begin(OPTIONS), std::end(OPTIONS), strOption) != std::end(OPTIONS);
}

// Flags match as whole arguments, so "--quiet=1" is not one and ends as an unknown option. The
// help and version flags are dealt with in ParseCommandLine, before the options of a render are
// read.
bool IsFlag(const std::string& strOption)
{
    static constexpr const char* FLAGS[] = {"--help", "-h", "--version", "--quiet", "-q", "--verbose", "-v"};
    return std::find(std::begin(FLAGS), std::end(FLAGS), strOption) != std::end(FLAGS);
}

// Splits the arguments into words. An option's value is the next argument
// whatever it looks like, or follows "=" (or "-j" directly); after "--" every
// argument is a name.
std::optional<std::vector<CWord>> SplitWords(const std::vector<std::string>& args, const CLocale& locale,
                                             std::string& strError)
{
    std::vector<CWord> words;
    bool bOptionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& strArg = args[i];
        // A single "-" is shorter than two characters and so passes as a name, the one for
        // standard input or output. The test of bOptionsEnded comes first, so a second "--" is a
        // name as well.
        if (bOptionsEnded || strArg.size() < 2 || strArg[0] != '-') {
            words.push_back({{}, strArg});
            continue;
        }
        if (strArg == "--") {
            bOptionsEnded = true;
            continue;
        }
        if (IsFlag(strArg)) {
            words.push_back({strArg, {}});
            continue;
        }
        // The "=" form is for long options. "-j=4" is left whole here, becomes "-j" with the value
        // "=4" below, and is refused as a number later.
        const size_t nEquals = strArg.rfind("--", 0) == 0 ? strArg.find('=') : std::string::npos;
        std::string strOption = strArg.substr(0, nEquals);
        // "--jobs" is not caught here, as its second character is a dash. A plain "-j" is too
        // short and takes the next argument as its value.
        if (strOption.size() > 2 && strOption.rfind("-j", 0) == 0) {
            words.push_back({"-j", strOption.substr(2)});
            continue;
        }
        if (!TakesValue(strOption)) {
            strError = locale.Say("不明なオプションです: '", "unknown option: '") + strArg + "'";
            return std::nullopt;
        }
        // Splits at the first "=", so "--out-dir=a=b" gives "a=b". Nothing after the "=" gives an
        // empty value, which is judged where the option is read.
        if (nEquals != std::string::npos) {
            words.push_back({strOption, strArg.substr(nEquals + 1)});
        } else if (i + 1 < args.size()) {
            // The increment takes the value out of the loop, so a "--" in this place is a value
            // and does not end the options.
            words.push_back({strOption, args[++i]});
        } else {
            strError = strOption + locale.Say(" に値がありません。", " needs a value.");
            return std::nullopt;
        }
    }
    return words;
}

// Looks at options alone: a file called "--help" after "--", or "--help" given as a value, does
// not count.
bool HasFlag(const std::vector<CWord>& words, std::initializer_list<const char*> names)
{
    return std::any_of(words.begin(), words.end(), [&](const CWord& word) {
        return std::any_of(names.begin(), names.end(), [&](const char* pszName) { return word.strOption == pszName; });
    });
}

// Reads the options of a render into request; every option before the
// first --effect belongs to it, every one after an --effect to that one.
bool ReadRenderOptions(const std::vector<CWord>& words, const CLocale& locale, CRequest& request, std::string& strError)
{
    // Collects what is given before the first --effect. If no effect follows it is dropped, and
    // CheckRender then refuses the request.
    CStageRequest first;
    // Looks the stage up at each call, because adding a stage can move the others and leave an
    // older reference dangling.
    const auto stage = [&]() -> CStageRequest& { return request.stages.empty() ? first : request.stages.back(); };
    // Starts at 1, as word 0 is the command.
    for (size_t i = 1; i < words.size(); ++i) {
        const CWord& word = words[i];
        const std::string& strOption = word.strOption;
        if (strOption.empty()) {
            request.files.push_back(word.strValue);
        } else if (strOption == "--quiet" || strOption == "-q") {
            request.bQuiet = true;
        } else if (strOption == "--verbose" || strOption == "-v") {
            request.bVerbose = true;
        } else if (strOption == "--effect") {
            const std::optional<size_t> position = FindEffect(word.strValue, locale);
            if (!position) {
                strError = locale.Say("不明な効果です: '", "unknown effect: '") + word.strValue
                    + locale.Say("'(kilnmoor-cli list で一覧を表示します)", "' (kilnmoor-cli list shows them all)");
                return false;
            }
            // The first effect takes over the collected options together with their given marks.
            // "--p1 30 --effect 0 --p1 50" is therefore refused as a repeat, since the second --p1
            // meets the mark of the first. Later effects start from the defaults.
            if (request.stages.empty()) {
                request.stages.push_back(first);
            } else {
                request.stages.emplace_back();
            }
            request.stages.back().nEffect = *position;
        } else if (strOption == "--out-dir") {
            // An empty value is most likely a shell variable that is not set.
            if (word.strValue.empty() || request.outDir) {
                strError = word.strValue.empty()
                    ? locale.Say("--out-dir にフォルダを指定してください(空の値です)。",
                                 "--out-dir needs a folder (its value is empty).")
                    : locale.Say("--out-dir が二度指定されています。", "--out-dir is given twice.");
                return false;
            }
            request.outDir = word.strValue;
        } else if (strOption == "-j" || strOption == "--jobs") {
            // ParseLevel serves for the digits and allows 0 to 100, so the narrower range of jobs
            // is tested here. A repeated -j is accepted and the last one counts.
            const std::optional<int> jobs = ParseLevel(word.strValue);
            if (!jobs || *jobs < 1 || *jobs > static_cast<int>(MAX_JOBS)) {
                strError = strOption + locale.Say(" は 1 から 64 の整数で指定してください: '",
                                           " takes a whole number from 1 to 64: '")
                    + word.strValue + "'";
                return false;
            }
            request.nJobs = static_cast<unsigned>(*jobs);
        } else {
            // What is left is --mix and the three --p options, which share the range 0 to 100.
            const std::optional<int> level = ParseLevel(word.strValue);
            if (!level) {
                strError = strOption + locale.Say(" は 0 から 100 の整数で指定してください: '",
                                           " takes a whole number from 0 to 100: '")
                    + word.strValue + "'";
                return false;
            }
            CStageRequest& target = stage();
            // The digit of "--p1" is its character 3, so '1' - '1' picks element 0 and "--p3"
            // picks element 2.
            bool* pGiven = strOption == "--mix" ? &target.bMixGiven : &target.abLevelGiven[strOption[3] - '1'];
            // A mark is kept because the level cannot tell: "--p1 0" leaves the left slider at its
            // default and still counts as given.
            if (*pGiven) {
                strError = strOption
                    + locale.Say(" が同じ効果に二度指定されています(--effect ごとに一度ずつ指定します)。",
                          " is given twice for one effect (each --effect takes its own).");
                return false;
            }
            *pGiven = true;
            (strOption == "--mix" ? target.nMix : target.aLevels[strOption[3] - '1']) = *level;
        }
    }
    return true;
}

// The rules that join the options of a render.
bool CheckRender(const CRequest& request, const CLocale& locale, std::string& strError)
{
    // Runs after the whole line is read, since files, --out-dir and effects may come in any order.
    if (request.stages.empty()) {
        strError = locale.Say("--effect で効果を指定してください。", "choose an effect with --effect.");
        return false;
    }
    if (!request.outDir) {
        // The order of the two names matters: the first is the source and the second the
        // destination.
        if (request.files.size() == 2)
            return true;
        strError = locale.Say("入力ファイルと出力ファイルを一つずつ指定してください(--out-dir では入力ファイルだけ)。",
                       "give one source and one destination file (with --out-dir, the sources alone).");
        return false;
    }
    if (request.files.empty()) {
        strError = locale.Say("--out-dir には入力ファイルを一つ以上指定してください。",
                       "--out-dir needs one or more source files.");
        return false;
    }
    // The file names met so far. An output takes its source's name, so the same name from two
    // folders would meet in one file.
    std::vector<std::string> names;
    for (const std::string& strFile : request.files) {
        if (strFile == "-") {
            strError = locale.Say("--out-dir では標準入力 (-) は使えません。", "a batch cannot read standard input (-).");
            return false;
        }
        // Drops the folder: "a/kick.wav" and "b/kick.wav" both give "kick.wav", and the second is
        // refused.
        const std::string strName = std::filesystem::path(strFile).filename().string();
        if (std::find(names.begin(), names.end(), strName) != names.end()) {
            strError = locale.Say("二つの入力ファイルが同じ出力ファイルになります: '",
                           "two sources would both be written to '")
                + (std::filesystem::path(*request.outDir) / strName).string() + "'";
            return false;
        }
        names.push_back(strName);
    }
    return true;
}

} // namespace

// Takes bare digits: "075" becomes 0, 7, 75, while "+5", "-1", "5.0" and " 5" give nullopt. Job
// counts are read through it too, so raising their limit above 100 would need a change here.
std::optional<int> ParseLevel(const std::string& strText)
{
    // Three digits make 999 at most, so the sum below cannot overflow.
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


// Tries the ids of the whole catalogue first, so an id wins over a number or name of another row.
// After that the first matching row counts.
std::optional<size_t> FindEffect(const std::string& strName, const CLocale& locale)
{
    if (const std::optional<size_t> position = FindEffectById(strName))
        return position;
    // Without this an empty text would match a row that had an empty name.
    if (strName.empty())
        return std::nullopt;
    const auto& catalogue = EffectCatalogue();
    for (size_t nPosition = 0; nPosition < catalogue.size(); ++nPosition) {
        const CEffectInfo& info = catalogue[nPosition];
        // The number is compared as text, so "7" matches and "07" does not. The Japanese name is
        // tried both as the catalogue holds it and as the locale encodes it, the form in which
        // list prints it.
        if (strName == std::to_string(nPosition) || strName == info.strName || strName == locale.Encode(info.strName)
            || EqualIgnoringCase(strName, info.strEnglishName))
            return nPosition;
    }
    return std::nullopt;
}

std::optional<CRequest> ParseCommandLine(const std::vector<std::string>& args, const CLocale& locale,
                                         std::string& strError)
{
    // Splitting comes before the look for --help, so an unknown option is reported even when
    // --help stands beside it.
    const std::optional<std::vector<CWord>> words = SplitWords(args, locale, strError);
    if (!words)
        return std::nullopt;
    CRequest request;
    // An untouched request means help, here and for the word "help" below, so CRequest's default
    // command has to stay that one. Help is tested before version and wins when both are given.
    if (HasFlag(*words, {"--help", "-h"}))
        return request;
    if (HasFlag(*words, {"--version"})) {
        request.command = ECommand::Version;
        return request;
    }
    // The command must come first: "--quiet render ..." is refused, though --quiet is accepted
    // after render.
    if (words->empty() || !words->front().strOption.empty()) {
        strError = locale.Say("コマンドを指定してください。", "a command is needed: render, list or help.");
        return std::nullopt;
    }
    const std::string& strCommand = words->front().strValue;
    if (strCommand == "help")
        return request;
    if (strCommand == "list") {
        // Flags count as extra words too, so "list -v" is refused and the message names -v.
        if (words->size() > 1) {
            const CWord& extra = (*words)[1];
            strError = locale.Say("list に引数は要りません: '", "list takes no arguments: '")
                + (extra.strOption.empty() ? extra.strValue : extra.strOption) + "'";
            return std::nullopt;
        }
        request.command = ECommand::List;
        return request;
    }
    if (strCommand != "render") {
        strError = locale.Say("不明なコマンドです: '", "unknown command: '") + strCommand + "'";
        return std::nullopt;
    }
    request.command = ECommand::Render;
    // CheckRender runs only if the options were read, so strError keeps the message of the first
    // step that failed.
    if (!ReadRenderOptions(*words, locale, request, strError) || !CheckRender(request, locale, strError))
        return std::nullopt;
    return request;
}

namespace {

// Returns the text unconverted, because Help builds it into its own and the conversion must happen
// once, at the end.
std::string Usage(ELanguage language)
{
    if (language == ELanguage::English)
        return "usage: kilnmoor-cli render IN.wav OUT.wav --effect ID [--p1 N] [--p2 N] [--p3 N] [--mix P]\n"
               "                           [--effect ID [...]] [--quiet] [-v]\n"
               "       kilnmoor-cli render --out-dir DIR [-j N] --effect ID [...] FILE...\n"
               "       kilnmoor-cli list\n"
               "       kilnmoor-cli --help | --version\n";
    // The following lines are indented by eight spaces, as the heading takes eight columns: three
    // wide characters, a colon and a space. The English heading takes seven.
    return "使い方: kilnmoor-cli render 入力.wav 出力.wav --effect 効果 [--p1 レベル] [--p2 レベル] [--p3 レベル]\n"
           "                            [--mix 割合] [--effect 効果 [...]] [--quiet] [-v]\n"
           "        kilnmoor-cli render --out-dir フォルダ [-j 数] --effect 効果 [...] ファイル...\n"
           "        kilnmoor-cli list\n"
           "        kilnmoor-cli --help | --version\n";
}

std::string Help(ELanguage language)
{
    const bool bEnglish = language == ELanguage::English;
    std::string strHelp = bEnglish
        ? "kilnmoor-cli renders WAV files through Kilnmoor's effects.\n\n" + Usage(language)
            + "\n"
              "Commands:\n"
              "  render   runs the source (uncompressed PCM, 8 or 16 bits) through the effects and\n"
              "           saves the result. A failed render leaves the destination as it was.\n"
              "  list     lists the effects: position, id, name, sliders.\n"
              "\n"
              "Files:\n"
              "  -            standard input as the source, standard output as the destination\n"
              "               (not a terminal)\n"
              "  --           every word after it is a file name\n"
              "\n"
              "Options:\n"
              "  --effect ID  the effect: its id, its position (0-14) or its name, Japanese or\n"
              "               English, as list shows it (ids and English names in any case).\n"
              "               Several --effect options make a chain, run in one pass; the options\n"
              "               after an --effect belong to it (those before the first, to the first).\n"
              "  --p1 N       height of the left slider, 0-100 (default 0)\n"
              "  --p2 N       height of the middle slider, 0-100 (default 100)\n"
              "  --p3 N       height of the right slider, 0-100 (default 100)\n"
              "               100 is the top, 0 the bottom; the defaults are where the desktop\n"
              "               program starts.\n"
              "  --mix P      percent of the effect's sound, 0-100 (default 100); the rest is the\n"
              "               source, delayed as the effect delays it\n"
              "  --out-dir DIR  renders every FILE into DIR under its own name, in parallel\n"
              "  -j N         renders at once in a batch, 1-64 (default: one per core)\n"
              "  --quiet      no progress bar\n"
              "  -v           tells the effects, sliders, source format, duration and time taken\n"
              "  --version    prints the version\n"
              "\n"
              "Effects and sliders:\n"
        : "Kilnmoor のコマンドライン版: WAVファイルに効果をかけて保存します。\n\n" + Usage(language)
            + "\n"
              "コマンド:\n"
              "  render   入力(非圧縮PCM、8ビットまたは16ビット)に効果をかけ、出力に保存します。\n"
              "           失敗したときは出力先のファイルに触れません。\n"
              "  list     効果の一覧(番号、ID、表示名、スライダー)を表示します。\n"
              "\n"
              "ファイル:\n"
              "  -                入力なら標準入力、出力なら標準出力(端末は除きます)\n"
              "  --               これより後の語はすべてファイル名です\n"
              "\n"
              "オプション:\n"
              "  --effect 効果    効果のID、一覧の番号(0〜14)、または日本語か英語の表示名(IDと英語名の\n"
              "                   大文字小文字は問いません)\n"
              "                   --effect を重ねると順にかけます(一度の処理で)。--effect の後の\n"
              "                   オプションはその効果のものです(最初の --effect の前のものは最初の効果へ)。\n"
              "  --p1 レベル      左のスライダーの高さ 0〜100(既定 0)\n"
              "  --p2 レベル      中央のスライダーの高さ 0〜100(既定 100)\n"
              "  --p3 レベル      右のスライダーの高さ 0〜100(既定 100)\n"
              "                   100 が一番上、0 が一番下です(既定はデスクトップ版の起動時と同じ)。\n"
              "  --mix 割合       効果音の割合 0〜100(既定 100)。残りは効果と同じだけ遅らせた原音です。\n"
              "  --out-dir フォルダ  各ファイルを同じ名前でフォルダに並行して保存します。\n"
              "  -j 数            一括処理で同時に処理する数 1〜64(既定はコア数)\n"
              "  --quiet          端末に進行状況を表示しません。\n"
              "  -v               効果、スライダー、入力の形式と長さ、かかった時間を表示します。\n"
              "  --version        バージョンを表示します。\n"
              "\n"
              "効果とスライダー:\n";
    // The effects are read from the catalogue, so a new row appears here without a change to the
    // text above, apart from the range of positions written in it.
    const auto& catalogue = EffectCatalogue();
    for (size_t nPosition = 0; nPosition < catalogue.size(); ++nPosition) {
        const CEffectInfo& info = catalogue[nPosition];
        // Two spaces and an id column of 12 put the name at column 14, which is where the slider
        // lines below are indented to. An id of 12 characters or more pushes its name to the
        // right.
        strHelp += "  " + PadTo(info.pszId, 12) + std::string(bEnglish ? info.strEnglishName : info.strName) + "\n";
        for (size_t nSlider = 0; nSlider < info.aSliders.size(); ++nSlider) {
            const CSliderInfo& slider = info.aSliders[nSlider];
            // The help text decides, not the label: a slider without a label but with help is
            // shown and headed by its place or option, and one without help gets no line.
            if (!(bEnglish ? slider.strEnglishHelp : slider.strHelp).empty())
                strHelp += std::string(14, ' ') + SliderHelp(slider, nSlider, language) + "\n";
        }
    }
    strHelp += bEnglish ? "\nExit status: 0 success, 1 a render failed (the reason is on stderr), 2 a usage mistake\n"
                        : "\n終了コード: 0 成功、1 処理の失敗(理由を標準エラー出力に表示)、2 使い方の誤り\n";
    return strHelp;
}

// Prints one line per effect. The position in front is the number FindEffect accepts for --effect.
std::string List(ELanguage language)
{
    std::string strList;
    const auto& catalogue = EffectCatalogue();
    for (size_t nPosition = 0; nPosition < catalogue.size(); ++nPosition) {
        const CEffectInfo& info = catalogue[nPosition];
        const std::string strName(language == ELanguage::Japanese ? info.strName : info.strEnglishName);
        // The columns of 4, 12 and 20 start the names at column 16 and the labels at 36. A
        // Japanese name of eight wide characters takes 16 columns and gets four spaces.
        strList += PadTo(std::to_string(nPosition), 4) + PadTo(info.pszId, 12) + PadTo(strName, 20)
            + SliderLabels(info, language) + "\n";
    }
    return strList;
}

} // namespace

// This and the two functions after it are where the text meets the locale: the language picks the
// wording, then Encode converts the finished text.
std::string UsageText(const CLocale& locale)
{
    return locale.Encode(Usage(locale.language));
}

std::string HelpText(const CLocale& locale)
{
    return locale.Encode(Help(locale.language));
}

std::string ListText(const CLocale& locale)
{
    return locale.Encode(List(locale.language));
}

// Needs no locale, as the line is the same in both languages. KILNMOOR_VERSION must be a string
// literal, since the three pieces are joined at compile time.
std::string VersionText()
{
    return "kilnmoor-cli " KILNMOOR_VERSION "\n";
}
