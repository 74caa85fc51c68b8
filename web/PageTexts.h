#pragma once

// The page's own texts, beside those it shares with the desktop program
// (engine/Texts.h): what a browser adds to the dialog.

#include <string_view>

// The caption icon's button, which opens the menu with the version box.
inline constexpr std::string_view PAGE_SYSTEM_MENU = "システム メニュー";
// The browser refuses to run the engine (a page policy without WebAssembly).
inline constexpr std::string_view PAGE_NO_WEBASSEMBLY =
    "このブラウザーではWebAssemblyを実行できないため、効果をかけられません。";
