#pragma once

// kilnmoor-cli's own messages, each in Japanese and in English, as the
// locale chooses (CLocale::Say). "%1", "%2" and so on stand for the words a
// message is given: file names, options and numbers, written out as they
// are. The engine's messages are in engine/Texts.h, the effects' names,
// labels and help lines in the catalogue.

#include "cli/Locale.h"

// The command line.
inline constexpr CCliText CLI_TEXT_USAGE{
    "使い方: kilnmoor-cli render 入力.wav 出力.wav --effect 効果 [--p1 レベル] [--p2 レベル] [--p3 レベル]\n"
    "                            [--mix 割合] [--effect 効果 [...]] [--quiet] [-v]\n"
    "        kilnmoor-cli render 入力.wav 出力.wav --preset 名前 [--p1 レベル] [...]\n"
    "        kilnmoor-cli render --out-dir フォルダ [-j 数] --effect 効果 [...] ファイル...\n"
    "        kilnmoor-cli list\n"
    "        kilnmoor-cli presets [--preset-file ファイル] | presets --check [ファイル]\n"
    "        kilnmoor-cli --help | --version\n",
    "usage: kilnmoor-cli render IN.wav OUT.wav --effect ID [--p1 N] [--p2 N] [--p3 N] [--mix P]\n"
    "                           [--effect ID [...]] [--quiet] [-v]\n"
    "       kilnmoor-cli render IN.wav OUT.wav --preset NAME [--p1 N] [...]\n"
    "       kilnmoor-cli render --out-dir DIR [-j N] --effect ID [...] FILE...\n"
    "       kilnmoor-cli list\n"
    "       kilnmoor-cli presets [--preset-file FILE] | presets --check [FILE]\n"
    "       kilnmoor-cli --help | --version\n"};
// --help: an introduction before the usage; the commands, the files and the
// options after it, each command and option from its row in cli/Options.h;
// then the effects and their sliders, then the exit status.
inline constexpr CCliText CLI_TEXT_HELP_INTRO{"Kilnmoor のコマンドライン版: WAVファイルに効果をかけて保存します。\n\n", "kilnmoor-cli renders WAV files through Kilnmoor's effects.\n\n"};
inline constexpr CCliText CLI_TEXT_HELP_COMMANDS{"\nコマンド:\n", "\nCommands:\n"};
inline constexpr CCliText CLI_TEXT_HELP_FILES{
    "\n"
    "ファイル:\n"
    "  -                入力なら標準入力、出力なら標準出力(端末は除きます)\n"
    "  --               これより後の語はすべてファイル名です\n",
    "\n"
    "Files:\n"
    "  -            standard input as the source, standard output as the destination\n"
    "               (not a terminal)\n"
    "  --           every word after it is a file name\n"};
inline constexpr CCliText CLI_TEXT_HELP_OPTIONS{"\nオプション:\n", "\nOptions:\n"};
inline constexpr CCliText CLI_TEXT_HELP_EFFECTS{"\n効果とスライダー:\n", "\nEffects and sliders:\n"};
inline constexpr CCliText CLI_TEXT_HELP_EXIT_STATUS{
    "\n終了コード: 0 成功、1 処理の失敗(理由を標準エラー出力に表示)、2 使い方の誤り\n",
    "\nExit status: 0 success, 1 a render failed (the reason is on stderr), 2 a usage mistake\n"};

// What the commands do, in --help; a line feed starts a further line.
inline constexpr CCliText CLI_TEXT_HELP_RENDER{
    "入力(非圧縮PCM、8ビットまたは16ビット)に効果をかけ、出力に保存します。\n"
    "失敗したときは出力先のファイルに触れません。",
    "runs the source (uncompressed PCM, 8 or 16 bits) through the effects and\n"
    "saves the result. A failed render leaves the destination as it was."};
inline constexpr CCliText CLI_TEXT_HELP_LIST{"効果の一覧(番号、ID、表示名、スライダー)を表示します。",
                                             "lists the effects: position, id, name, sliders."};
inline constexpr CCliText CLI_TEXT_HELP_PRESETS{
    "効果ごとのプリセットを、その行(効果のIDとスライダーのレベル)と一緒に\n"
    "表示します。自分のプリセットも続けて表示します。--check では各プリセットで\n"
    "見本の音(またはファイル)を処理し、結果の SHA-256 を表示します。",
    "lists each effect's presets with their lines (the effect's id and the\n"
    "sliders' levels), then yours. With --check, renders every factory preset\n"
    "over the bundled sample (or FILE) and prints the SHA-256 of each result."};

// What the options do, in --help; a line feed starts a further line. The
// numbers come from the limits they are, as words every option's text is
// given: %1 the last list position, %2 a slider's top level, %3 the level
// the option's slider starts at, %4 that slider by its place, %5 the most
// renders at once, %6 a full mix.
inline constexpr CCliText CLI_TEXT_HELP_EFFECT{
    "効果のID、一覧の番号(0〜%1)、または日本語か英語の表示名(IDと英語名の\n"
    "大文字小文字は問いません)\n"
    "--effect を重ねると順にかけます(一度の処理で)。--effect の後の\n"
    "オプションはその効果のものです(最初の --effect の前のものは最初の効果へ)。",
    "the effect: its id, its position (0-%1) or its name, Japanese or\n"
    "English, as list shows it (ids and English names in any case).\n"
    "Several --effect options make a chain, run in one pass; the options\n"
    "after an --effect belong to it (those before the first, to the first)."};
inline constexpr CCliText CLI_TEXT_HELP_PRESET{
    "プリセットの名前(日本語か英語。英語は大文字小文字を問いません)か、\n"
    "プリセットの行(\"wow 80 20 50\")。--effect と同じく効果を選んでスライダーを\n"
    "置きます。その効果に --p1〜--p3 を指定すると、そちらが優先します。",
    "a preset by its name, Japanese or English (in any case), or a\n"
    "preset's line (\"wow 80 20 50\"): chooses the effect as --effect does\n"
    "and sets its sliders; --p1 to --p3 given for it take their place."};
inline constexpr CCliText CLI_TEXT_HELP_LEVEL{"%4の高さ 0〜%2(既定 %3)", "height of the %4, 0-%2 (default %3)"};
// After the last slider's option.
inline constexpr CCliText CLI_TEXT_HELP_LEVELS{
    "%2 が一番上、0 が一番下です(既定はデスクトップ版の起動時と同じ)。",
    "%2 is the top, 0 the bottom; the defaults are where the desktop\n"
    "program starts."};
inline constexpr CCliText CLI_TEXT_HELP_MIX{
    "効果音の割合 0〜%6(既定 %6)。残りは効果と同じだけ遅らせた原音です。",
    "percent of the effect's sound, 0-%6 (default %6); the rest is the\n"
    "source, delayed as the effect delays it"};
inline constexpr CCliText CLI_TEXT_HELP_PRESET_FILE{
    "自分のプリセットのファイル。一行に「名前 = 行」を一つずつ書きます\n"
    "(既定 $XDG_CONFIG_HOME/kilnmoor/presets、なければ ~/.config/kilnmoor/presets)。",
    "your own presets, a line \"NAME = LINE\" each (default\n"
    "$XDG_CONFIG_HOME/kilnmoor/presets, else ~/.config/kilnmoor/presets)"};
inline constexpr CCliText CLI_TEXT_HELP_CHECK{"presets で: 各プリセットで処理した結果の SHA-256 を表示します。",
                                              "with presets: the SHA-256 of each factory preset's render"};
inline constexpr CCliText CLI_TEXT_HELP_OUT_DIR{"各ファイルを同じ名前で既存のフォルダに並行して保存します。",
                                                "renders every FILE into DIR, a folder that is there, under its\n"
                                                "own name, in parallel"};
inline constexpr CCliText CLI_TEXT_HELP_JOBS{"一括処理で同時に処理する数 1〜%5(既定はコア数)",
                                             "renders at once in a batch, 1-%5 (default: one per core)"};
inline constexpr CCliText CLI_TEXT_HELP_QUIET{"端末に進行状況を表示しません。", "no progress bar"};
inline constexpr CCliText CLI_TEXT_HELP_VERBOSE{"効果、スライダー、入力の形式と長さ、かかった時間を表示します。",
                                                "tells the effects, sliders, source format, duration and time taken"};
inline constexpr CCliText CLI_TEXT_HELP_VERSION{"バージョンを表示します。", "prints the version"};

// The sliders by their places: in an option's help, and in the Japanese
// list of an effect's sliders for one the dialog leaves unlabelled.
inline constexpr CCliText CLI_TEXT_SLIDER_PLACES[] = {
    {"左のスライダー", "left slider"}, {"中央のスライダー", "middle slider"}, {"右のスライダー", "right slider"}};

// Mistakes on the command line.
inline constexpr CCliText CLI_TEXT_NO_COMMAND{"コマンドを指定してください。", "a command is needed: render, list, presets or help."};
inline constexpr CCliText CLI_TEXT_UNKNOWN_COMMAND{"不明なコマンドです: '%1'", "unknown command: '%1'"};
inline constexpr CCliText CLI_TEXT_LIST_TAKES_NO_ARGUMENTS{"list に引数は要りません: '%1'", "list takes no arguments: '%1'"};
inline constexpr CCliText CLI_TEXT_UNKNOWN_OPTION{"不明なオプションです: '%1'", "unknown option: '%1'"};
inline constexpr CCliText CLI_TEXT_NEEDS_VALUE{"%1 に値がありません。", "%1 needs a value."};
inline constexpr CCliText CLI_TEXT_UNKNOWN_EFFECT{"不明な効果です: '%1'(kilnmoor-cli list で一覧を表示します)",
                                                  "unknown effect: '%1' (kilnmoor-cli list shows them all)"};
inline constexpr CCliText CLI_TEXT_OUT_DIR_EMPTY{"--out-dir にフォルダを指定してください(空の値です)。",
                                                 "--out-dir needs a folder (its value is empty)."};
inline constexpr CCliText CLI_TEXT_OUT_DIR_TWICE{"--out-dir が二度指定されています。", "--out-dir is given twice."};
// %1 the option, %2 its value, %3 the largest it takes.
inline constexpr CCliText CLI_TEXT_JOBS_RANGE{"%1 は 1 から %3 の整数で指定してください: '%2'",
                                              "%1 takes a whole number from 1 to %3: '%2'"};
inline constexpr CCliText CLI_TEXT_LEVEL_RANGE{"%1 は 0 から %3 の整数で指定してください: '%2'",
                                               "%1 takes a whole number from 0 to %3: '%2'"};
inline constexpr CCliText CLI_TEXT_GIVEN_TWICE{"%1 が同じ効果に二度指定されています(--effect ごとに一度ずつ指定します)。",
                                               "%1 is given twice for one effect (each --effect takes its own)."};
inline constexpr CCliText CLI_TEXT_NOT_AN_OPTION_OF{"%2 に %1 は使えません。", "%2 does not take %1."};
inline constexpr CCliText CLI_TEXT_PRESETS_ARGUMENT{"presets にファイルを指定できるのは --check のときに一つだけです: '%1'",
                                                    "presets takes a file only with --check, and one: '%1'"};
inline constexpr CCliText CLI_TEXT_PRESET_FILE_TWICE{"--preset-file が二度指定されています。",
                                                     "--preset-file is given twice."};
inline constexpr CCliText CLI_TEXT_UNKNOWN_PRESET{"不明なプリセットです: '%1'(kilnmoor-cli presets で一覧を表示します)",
                                                  "unknown preset: '%1' (kilnmoor-cli presets lists them)"};
// A preset file that cannot be read (%1 the file, %2 the system's reason),
// and a line of it that is no preset (%1 the file, %2 the line's number,
// %3 what is wrong).
inline constexpr CCliText CLI_TEXT_PRESET_FILE_UNREADABLE{"%1: プリセットのファイルを読めません: %2",
                                                          "%1: cannot read the preset file: %2"};
inline constexpr CCliText CLI_TEXT_PRESET_FILE_LINE{"%1:%2: %3", "%1:%2: %3"};
inline constexpr CCliText CLI_TEXT_PRESET_NOT_NAMED{"「名前 = 行」の形ではありません。", "not a line \"NAME = LINE\"."};
inline constexpr CCliText CLI_TEXT_PRESET_NO_NAME{"「=」の前に名前がありません。", "no name before \"=\"."};
inline constexpr CCliText CLI_TEXT_PRESET_NAME_TWICE{"'%1' は %2 行目にもあります。", "'%1' is the name on line %2 already."};
inline constexpr CCliText CLI_TEXT_NO_BUNDLED_SAMPLE{
    "見本の音 (share/kilnmoor/demo.wav) が見つかりません。処理するファイルを指定してください。",
    "the bundled sample (share/kilnmoor/demo.wav) is not installed: name the file to render."};
inline constexpr CCliText CLI_TEXT_NO_EFFECT{"--effect で効果を指定してください。", "choose an effect with --effect."};
inline constexpr CCliText CLI_TEXT_TWO_FILES{
    "入力ファイルと出力ファイルを一つずつ指定してください(--out-dir では入力ファイルだけ)。",
    "give one source and one destination file (with --out-dir, the sources alone)."};
// An empty file name is most likely a shell variable that is not set.
inline constexpr CCliText CLI_TEXT_SOURCE_EMPTY{"入力ファイルの名前が空です。", "the source's name is empty."};
inline constexpr CCliText CLI_TEXT_DEST_EMPTY{"出力ファイルの名前が空です。", "the destination's name is empty."};
inline constexpr CCliText CLI_TEXT_SOURCE_NO_NAME{"'%1' にはファイル名がないため、--out-dir に保存する名前がありません。",
                                                  "'%1' ends in no file name to write it under in --out-dir."};
inline constexpr CCliText CLI_TEXT_OUT_DIR_NEEDS_SOURCES{"--out-dir には入力ファイルを一つ以上指定してください。",
                                                         "--out-dir needs one or more source files."};
inline constexpr CCliText CLI_TEXT_BATCH_FROM_STDIN{"--out-dir では標準入力 (-) は使えません。",
                                                    "a batch cannot read standard input (-)."};
inline constexpr CCliText CLI_TEXT_SAME_OUTPUT{"二つの入力ファイルが同じ出力ファイルになります: '%1'",
                                               "two sources would both be written to '%1'"};
// Two outputs of a batch that one file would take, through a link or a hard
// link: %1 and %2 the two outputs.
inline constexpr CCliText CLI_TEXT_SAME_OUTPUT_FILE{
    "二つの入力ファイルが同じ出力ファイルになります: %1 と %2 は同じファイルです",
    "two sources would both be written to one file: %1 and %2 are the same file"};
inline constexpr CCliText CLI_TEXT_STDIN_TERMINAL{
    "標準入力が端末です。入力ファイルを指定するか、パイプやリダイレクトで渡してください。",
    "standard input is a terminal: name the source file, or pipe or redirect the sound in."};
inline constexpr CCliText CLI_TEXT_STDOUT_TERMINAL{
    "標準出力が端末です。出力ファイルを指定するか、パイプやリダイレクトで渡してください。",
    "standard output is a terminal: name the destination file, or pipe or redirect the sound out."};

// A batch's folder that is not there, or not a folder: %1 the folder, %2
// the system's reason. Nothing has been rendered.
inline constexpr CCliText CLI_TEXT_OUT_DIR_UNUSABLE{"kilnmoor-cli: --out-dir %1: %2(何も処理していません)\n",
                                                    "kilnmoor-cli: --out-dir %1: %2; nothing was rendered.\n"};

// A batch on fewer threads than it asked for: %1 the renders at once it
// goes on with, %2 those asked for, %3 the system's reason. Then renders that
// ran out of memory side by side, rendered again one by one (%1 of them).
inline constexpr CCliText CLI_TEXT_FEWER_THREADS{
    "kilnmoor-cli: 警告: スレッドを %2 個のうち %1 個しか起動できませんでした(%3)。同時に %1 件ずつ処理を続けます。\n",
    "kilnmoor-cli: warning: only %1 of the %2 threads asked for could be started (%3); the batch goes on with %1.\n"};
inline constexpr CCliText CLI_TEXT_RENDERED_AGAIN_ALONE{
    "kilnmoor-cli: 警告: 同時に処理してメモリが足りなくなった %1 件を、一つずつ処理し直します。\n",
    "kilnmoor-cli: warning: memory ran short for %1 renders running side by side; they are rendered again one at "
    "a time.\n"};

// The list of presets: the heading of the user's own, %1 their file.
inline constexpr CCliText CLI_TEXT_YOUR_PRESETS{"\n自分のプリセット (%1):\n", "\nYour presets (%1):\n"};

// Warnings: a slider the effect does not read, and a header whose fields
// disagree (%1 the file, %2 the field, %3 its value, %4 the value its
// channels, bits and rate make).
inline constexpr CCliText CLI_TEXT_SLIDER_NOT_READ{"kilnmoor-cli: 警告: %1 は %2 を使いません。そのまま処理します。\n",
                                                   "kilnmoor-cli: warning: %1 does not read %2; the render goes on without it.\n"};
// For example, 2 channels of 16 bits at 44100 Hz make a block align of 2 * 16 / 8 = 4 and a byte
// rate of 4 * 44100 = 176400; a header that says 2 for the block align gives %3 = 2 and %4 = 4.
// This is a warning and the render goes on, hence the sentence about the output.
inline constexpr CCliText CLI_TEXT_HEADER_MISMATCH{
    "kilnmoor-cli: 警告: %1: ヘッダーの%2が %3 です(チャンネル数、ビット数、周波数からは %4)。"
    "出力のヘッダーも同じになるため、ほかのプログラムが読めないことがあります。\n",
    "kilnmoor-cli: warning: %1: the header's %2 is %3 where its channels, bits and rate make %4; "
    "the output's header is the same, and other programs may refuse it.\n"};
// This and the next text are the field names for %2 of CLI_TEXT_HEADER_MISMATCH. The Japanese
// keeps the English term in brackets, so that it can be matched with format descriptions.
inline constexpr CCliText CLI_TEXT_BLOCK_ALIGN{"ブロック境界 (block align)", "block align"};
inline constexpr CCliText CLI_TEXT_BYTE_RATE{"バイトレート (byte rate)", "byte rate"};

// A source in a format the engine does not read: what it is (%1), and the
// command that converts it (%2).
inline constexpr CCliText CLI_TEXT_FORMAT_HINT{"%1です。変換するには: %2", "this is %1: %2"};
// The names from here to the compressed WAV file fill %1 of CLI_TEXT_FORMAT_HINT. The English ones
// carry their article, because the sentence around them is "this is %1".
inline constexpr CCliText CLI_TEXT_FLAC{"FLAC ファイル", "a FLAC file"};
inline constexpr CCliText CLI_TEXT_MP3{"MP3 ファイル", "an MP3 file"};
inline constexpr CCliText CLI_TEXT_OGG{"Ogg ファイル", "an Ogg file"};
inline constexpr CCliText CLI_TEXT_AIFF{"AIFF ファイル", "an AIFF file"};
// RF64 is the relative of RIFF with 64-bit sizes, for files too long for RIFF's 32-bit size
// fields.
inline constexpr CCliText CLI_TEXT_RF64{"RF64 ファイル", "an RF64 file"};
inline constexpr CCliText CLI_TEXT_RIFX{"ビッグエンディアンの RIFX ファイル", "a big-endian RIFX file"};
inline constexpr CCliText CLI_TEXT_FLOAT_WAV{"浮動小数点の WAV ファイル", "a WAV file of float samples"};
// The extensible format names its sample type in a sub-format field, so such a file can hold plain
// PCM and still carry a different format tag.
inline constexpr CCliText CLI_TEXT_EXTENSIBLE_WAV{"拡張形式 (EXTENSIBLE) の WAV ファイル", "a WAV file in the extensible format"};
// Has a place of its own, the number of bits, which must be filled before the result goes into the
// hint: 24 gives "a 24-bit WAV file", then "this is a 24-bit WAV file: ...".
inline constexpr CCliText CLI_TEXT_BITS_WAV{"%1ビットの WAV ファイル", "a %1-bit WAV file"};
// %1 is the name of the compression, such as CLI_TEXT_MU_LAW; like the bits above, it is filled
// before the hint is.
inline constexpr CCliText CLI_TEXT_COMPRESSED_WAV{"圧縮された WAV ファイル (%1)", "a compressed WAV file (%1)"};
inline constexpr CCliText CLI_TEXT_MU_LAW{"μ-law", "mu-law"};

// What -v tells.
inline constexpr CCliText CLI_TEXT_VERBOSE_EFFECT{"  効果 %1: %2 (%3)\n", "  effect %1: %2 (%3)\n"};
inline constexpr CCliText CLI_TEXT_VERBOSE_LINE{"    行: %1\n", "    line: %1\n"};
inline constexpr CCliText CLI_TEXT_VERBOSE_NOT_READ{" (使われません)", " (not read)"};
inline constexpr CCliText CLI_TEXT_VERBOSE_SOURCE{"  入力: %1ビット %2チャンネル %3 Hz, %4 s\n",
                                                  "  source: %1-bit %2 channels %3 Hz, %4 s\n"};
inline constexpr CCliText CLI_TEXT_VERBOSE_SOURCE_MONO{"  入力: %1ビット %2チャンネル %3 Hz, %4 s\n",
                                                       "  source: %1-bit %2 channel %3 Hz, %4 s\n"};
inline constexpr CCliText CLI_TEXT_VERBOSE_TIME{"  処理時間: %1 s\n", "  time: %1 s\n"};
