#pragma once

// The longest path a render takes: 127 bytes as the Japanese code page
// (CP932) counts them, whatever the file system's own encoding. Every way a
// path reaches a render passes through this one rule.

#include "engine/RenderObserver.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t MAX_PATH_BYTES = 127;

// The length of a path as the code page counts it: ASCII and half-width
// katakana one byte, other characters of the code page two; a character the
// code page cannot hold counts as its UTF-8 bytes. A name in the decomposed
// form macOS writes (カ and a combining voiced mark for ガ) counts as the
// composed form (NFC) the code page holds.
size_t CodePageLength(const std::string& strPath);

// Reports 1005 for a path longer than MAX_PATH_BYTES and returns it, else
// returns 0.
uint32_t CheckPathLength(const std::string& strPath, IRenderObserver& observer);
