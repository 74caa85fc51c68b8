#pragma once

// The page's own texts, beside those it shares with the desktop program
// (catalogue/DialogTexts.h): what a browser adds to the dialog.

#include <string_view>

// The caption icon's button, which opens the menu with the version box.
inline constexpr std::string_view PAGE_SYSTEM_MENU = "システム メニュー";
// The browser refuses to run the engine (a page policy without WebAssembly).
inline constexpr std::string_view PAGE_NO_WEBASSEMBLY =
    "このブラウザーではWebAssemblyを実行できないため、効果をかけられません。";
// The menu's heading over the selected effect's presets.
inline constexpr std::string_view PAGE_PRESETS = "プリセット";
// The note under the window when the address's fragment is no preset's
// line; the reason follows it.
inline constexpr std::string_view PAGE_BAD_FRAGMENT = "アドレスの「#」の後ろはプリセットの行ではないため、使いませんでした: ";
