#pragma once

// The program's string table: the About menu entry and the error messages,
// compiled in, each in Japanese, as the window and the page show it, and in
// English, which the command line adds after it. Texts are UTF-8; a line
// feed breaks a message in two. The effects' names and slider labels are in
// the catalogue; each host keeps its own messages in a table of its own.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

constexpr uint32_t IDS_ABOUTBOX = 101;

constexpr uint32_t ERROR_OPEN_SOURCE = 1000;
constexpr uint32_t ERROR_CREATE_DEST = 1001;
constexpr uint32_t ERROR_NOT_WAVE = 1002;
constexpr uint32_t ERROR_BAD_FORMAT_CHUNK = 1003;
constexpr uint32_t ERROR_UNSUPPORTED_FORMAT = 1004;
constexpr uint32_t ERROR_PATH_TOO_LONG = 1005;
constexpr uint32_t ERROR_OUT_OF_MEMORY = 1006;
// The destination's RIFF size would not fit in its 32 bits.
constexpr uint32_t ERROR_DATA_TOO_LARGE = 1007;
// The destination is the source, under whatever name.
constexpr uint32_t ERROR_SAME_FILE = 1008;

// The languages the program speaks: Japanese everywhere, English as well on
// the command line.
enum class ELanguage { Japanese, English };

// The entry with number nId, or nullptr when the table has none.
const char* FindText(uint32_t nId, ELanguage language = ELanguage::Japanese);

// The text shown for an error id: its entry, or the fallback that names the id.
std::string ErrorText(uint32_t nId, ELanguage language = ELanguage::Japanese);

// The symbolic name of a multimedia file I/O code (257 to 272), or nullptr.
const char* MmioErrorName(uint32_t nId);

// Messages of the effect dialog, which the desktop program and the page both
// show: no effect selected for a render, and why a preview cannot play.
inline constexpr char TEXT_NO_EFFECT[] = "「効果の種類」が選択されていません。";
inline constexpr char TEXT_UNDEFINED_ERROR[] = "未定義のエラーです";
inline constexpr char TEXT_NO_SOUND_OUTPUT[] = "音声の出力先がないため、再生できません。";
inline constexpr char TEXT_CANNOT_PLAY[] = "このファイルは再生できません。";
// A slider's tool tip is its level, then this, then the slider's help line.
inline constexpr char TEXT_LEVEL_HELP_SEPARATOR[] = "：";

// What a screen reader calls the dialog's controls that show no words of
// their own, in the window and the page alike: Play and Stop by what they do,
// the path field as the file. A slider is called by its label, or where the
// effect gives it none, by its place, which also names the field under it.
inline constexpr char TEXT_NAME_PLAY[] = "再生";
inline constexpr char TEXT_NAME_STOP[] = "停止";
inline constexpr char TEXT_NAME_PATH[] = "ファイル";
inline constexpr std::array<std::string_view, 3> TEXT_SLIDER_PLACES = {"左のスライダー", "中央のスライダー",
                                                                        "右のスライダー"};
