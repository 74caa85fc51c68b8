#pragma once

// The program's string table: the About menu entry and the error messages,
// compiled in, each in Japanese, as the window and the page show it, and in
// English, which the command line adds after it. Texts are UTF-8; a line
// feed breaks a message in two. The effects' names and slider labels are in
// the catalogue, with the dialog's messages that the desktop program and the
// page share (catalogue/DialogTexts.h); each host keeps its own messages in a
// table of its own.

#include <cstdint>
#include <string>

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
