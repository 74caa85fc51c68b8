#pragma once

// The effect dialog's own messages, which the desktop program and the page
// both show, beside the effects' names and slider labels in the catalogue.
// Texts are UTF-8.

// No effect selected for a render.
inline constexpr char TEXT_NO_EFFECT[] = "「効果の種類」が選択されていません。";
// Why a preview cannot play.
inline constexpr char TEXT_UNDEFINED_ERROR[] = "未定義のエラーです";
inline constexpr char TEXT_NO_SOUND_OUTPUT[] = "音声の出力先がないため、再生できません。";
inline constexpr char TEXT_CANNOT_PLAY[] = "このファイルは再生できません。";
// A slider's tool tip is its level, then this, then the slider's help line.
inline constexpr char TEXT_LEVEL_HELP_SEPARATOR[] = "：";
// A chosen file whose samples a render narrows to 16 bits or takes out of the
// extensible format; the detail under it says what the file holds and what
// is written.
inline constexpr char TEXT_FORMAT_CONVERTED[] = "このファイルは、フォーマットタグ1のPCM波形にして効果をかけ、保存します。";
