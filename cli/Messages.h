#pragma once

// What the command line says beside the program's fixed Japanese messages:
// their English lines, and what a source that is not a WAV file we read
// really is, with the command that converts it.

#include "cli/CommandLine.h"

#include <cstdint>
#include <string>
#include <vector>

// The English line that follows the fixed text of error nId.
std::string EnglishErrorText(uint32_t nId);

// "this is a FLAC file: ffmpeg -i IN -c:a pcm_s16le OUT.wav" for a source
// whose first bytes show another format (FLAC, MP3, Ogg, AIFF, RF64, RIFX,
// or a WAV file of 24 or 32 bits, float samples or the extensible format),
// with strSource as IN; empty for anything else.
std::string FormatHint(const std::vector<uint8_t>& head, const std::string& strSource, ELanguage language);

// A file name as a shell word: quoted unless it is plain.
std::string ShellWord(const std::string& strName);
