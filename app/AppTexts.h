#pragma once

// The desktop program's own messages, in Japanese as the window speaks:
// those of its dialog, its player and its command line. The engine's
// messages are in engine/Texts.h; the effects' names and slider labels, and
// the dialog's messages that the page shows too, in the catalogue
// (catalogue/DialogTexts.h).
// Texts are UTF-8; a line feed breaks a message in two.

// The file dialogs' filter.
inline constexpr char APP_TEXT_SOUND_FILE_FILTER[] = "ｻｳﾝﾄﾞﾌｧｲﾙ(*.wav)";

// No preview file could be made.
inline constexpr char APP_TEXT_NO_TEMP_FILE[] = "一時ファイルを作成できないため、効果をかけた試聴はできません。"
                                                "BYPASS での試聴と保存はできます。\n"
                                                "一時フォルダ（TMPDIR、なければ /tmp）を確認してください。";

// Why the player cannot play a file, beside the texts it shares with the page.
inline constexpr char APP_TEXT_FILE_NOT_FOUND[] = "ファイルが見つからないため、再生できません。";
inline constexpr char APP_TEXT_CANNOT_OPEN[] = "ファイルを開けないため、再生できません。";
inline constexpr char APP_TEXT_CANNOT_READ[] = "ファイルを読み込めないため、再生できません。";

// The presets, in the window's context menu and the path's.
inline constexpr char APP_TEXT_PRESETS[] = "プリセット";
inline constexpr char APP_TEXT_COPY_LINE[] = "この音の行をコピー";
inline constexpr char APP_TEXT_PASTE_LINE[] = "行を貼り付け(効果とスライダー)";

// kilnmoor's command line.
inline constexpr char APP_TEXT_USAGE[] = "使い方: kilnmoor [--help] [--version] [--preset 行] [--] [ファイル.wav]\n";
inline constexpr char APP_TEXT_HELP_INTRO[] = "Kilnmoor: WAVファイルに効果をかけて試聴し、保存します。\n\n";
inline constexpr char APP_TEXT_HELP_OPTIONS[] =
    "\n"
    "  ファイル.wav   最初から選んでおくファイル(ウィンドウにドロップするのと同じ)。\n"
    "                 二つ以上あるときは最初のファイルを開きます。\n"
    "  --preset 行    最初に選んでおく効果とスライダー。プリセットの行(\"wow 80 20 50\")か\n"
    "                 プリセットの名前です(kilnmoor-cli presets で一覧を表示します)。\n"
    "  --help, -h     この説明を表示して終了します。\n"
    "  --version      バージョンを表示して終了します。\n"
    "  --             これより後ろはすべてファイル名として扱います。\n"
    "\n"
    "  --live         ライブ再生で始めます。\n"
    "\n"
    "ウィンドウで F1 キーを押すと、バージョン情報が開きます。\n"
    "F2 キー(右クリックのメニューの「ライブ再生」)で、ライブ再生の入と切を切り替えます。\n"
    "ライブ再生では、再生中もスライダー、効果の種類、BYPASS が効き、少しあとからは保存と同じ音になります。\n"
    "コマンドラインで効果をかけるには kilnmoor-cli を使います(kilnmoor-cli --help)。\n";
inline constexpr char APP_TEXT_UNKNOWN_OPTION[] = "不明なオプションです: ";
inline constexpr char APP_TEXT_PRESET_NEEDS_VALUE[] = "--preset に行がありません。";
inline constexpr char APP_TEXT_NOT_A_PRESET[] = "--preset: ";
inline constexpr char APP_TEXT_ONE_FILE_AT_A_TIME[] = "ファイルは一度に一つしか開けません。最初のファイルを開きます: ";
