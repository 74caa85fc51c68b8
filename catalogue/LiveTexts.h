#pragma once

// The texts of live mode that the desktop program and the page both show:
// the menu entry that turns it on and off, and the strip under the dialog's
// controls. Texts are UTF-8; %1, %2 and %3 are the places the values go.

// The menu entry; its access key follows the ampersand.
inline constexpr char TEXT_LIVE_MODE[] = "ライブ再生(&L)";
// The strip, as a screen reader names it, and with no file to show.
inline constexpr char TEXT_STRIP_NAME[] = "ファイルの波形と再生位置";
inline constexpr char TEXT_STRIP_NO_FILE[] = "ファイルが選ばれていません";
inline constexpr char TEXT_MONO[] = "モノラル";
inline constexpr char TEXT_STEREO[] = "ステレオ";
inline constexpr char TEXT_CHANNELS[] = "%1 チャンネル";
// Samples per second, bits per sample, channels.
inline constexpr char TEXT_FORMAT[] = "%1 Hz・%2 ビット・%3";
// The render's loudness against the file's: sign, then decibels; unknown
// while nothing of the render is there, and for a render that is silent.
inline constexpr char TEXT_LEVEL[] = "音量 %1%2 dB";
inline constexpr char TEXT_LEVEL_UNKNOWN[] = "音量 -- dB";
inline constexpr char TEXT_LEVEL_SILENT[] = "音量 -∞ dB";
