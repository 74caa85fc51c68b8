#pragma once

// The effect dialog's own messages, which the desktop program and the page
// both show, beside the effects' names and slider labels in the catalogue.
// Texts are UTF-8; %1, %2 and %3 are the places values go.

#include <array>
#include <string_view>

// No effect selected for a render.
inline constexpr char TEXT_NO_EFFECT[] = "「効果の種類」が選択されていません。";
// Why a preview cannot play.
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
// A chosen file whose samples a render narrows to 16 bits or takes out of the
// extensible format; the detail under it says what the file holds and what
// is written.
inline constexpr char TEXT_FORMAT_CONVERTED[] = "このファイルは、フォーマットタグ1のPCM波形にして効果をかけ、保存します。";

// Live mode's switch in the window's menu; its access key follows the ampersand.
inline constexpr char TEXT_LIVE_MODE[] = "ライブ再生(&L)";
// The strip under the controls in live mode: its name for screen readers, and
// what it says without a file.
inline constexpr char TEXT_STRIP_NAME[] = "ファイルの波形と再生位置";
inline constexpr char TEXT_STRIP_NO_FILE[] = "ファイルが選ばれていません";
// The file's format: samples per second, bits per sample, then the channels.
inline constexpr char TEXT_FORMAT[] = "%1 Hz・%2 ビット・%3";
inline constexpr char TEXT_MONO[] = "モノラル";
inline constexpr char TEXT_STEREO[] = "ステレオ";
inline constexpr char TEXT_CHANNELS[] = "%1 チャンネル";
// The render's loudness against the source's, in decibels with their sign
// ("--" while there is no figure, "-∞" for a silent render).
inline constexpr char TEXT_LEVEL[] = "音量 %1 dB";
