#pragma once

// What the command line says beside the program's fixed Japanese messages:
// their English lines, and what a source that is not a WAV file we read
// really is, with the command that converts it.

#include "cli/Locale.h"
#include "engine/WaveFile.h"

#include <cstdint>
#include <string>
#include <vector>

// The English line that follows the fixed text of error nId.
std::string EnglishErrorText(uint32_t nId);

// "this is a FLAC file: ffmpeg -i IN -c:a pcm_s16le OUT.wav" for a source
// whose first bytes show another format (FLAC, MP3, Ogg, AIFF, RF64, RIFX,
// or a WAV file of another sample size, float samples, compressed samples or
// the extensible format), with strSource as IN; empty for anything else.
std::string FormatHint(const std::vector<uint8_t>& head, const std::string& strSource, const CLocale& locale);

// A warning for a format block whose block align or byte rate does not match
// its channels, sample size and rate, naming the field; empty when they
// match. The output keeps the block as it is.
std::string HeaderWarning(const CFormatBlock& format, const std::string& strName, const CLocale& locale);

// A file name as a shell word: quoted unless it is plain, with what a
// terminal would not show as text (control characters, bytes that are not
// UTF-8) written as $'\n' or $'\033', as ls writes them.
std::string ShellWord(const std::string& strName);

// A file name as a message shows it: as it is, or, where it holds something
// a terminal would not show as text (a line feed, an escape sequence), as a
// shell word.
std::string DisplayName(const std::string& strName);
