#pragma once

// What the command line says beside the engine's messages: what a source
// that is not a WAV file we read really is, with the command that converts
// it, and a warning for a header whose fields disagree.

#include "cli/Locale.h"
#include "engine/WaveFile.h"

#include <cstdint>
#include <string>
#include <vector>

// What a source the engine does not read really is, with the command that
// converts it into a file it reads: "this is a FLAC file: ffmpeg -i IN -c:a
// pcm_s16le OUT.wav", with strSource as IN and an OUT.wav that is not the
// source. The first bytes (head) tell FLAC, MP3, Ogg, AIFF, MP4 and AAC
// files, RF64 and RIFX; a WAV file is told by pWaveFormat, its "fmt " chunk
// where the reader found one (compressed samples, another sample size). A
// format that ffmpeg does not convert either is named with the advice to
// export it as PCM. Empty for anything else.
std::string FormatHint(const std::vector<uint8_t>& head, const CSourceFormat* pWaveFormat,
                       const std::string& strSource, const CLocale& locale);

// The note for a source whose samples the output does not keep as they are
// (wider than 16 bits, or in the extensible format), strName as messages
// name it: the output is 16-bit PCM of format tag 1, or 8-bit for an 8-bit
// source. Empty for a source that is written in its own format.
std::string ConversionNote(const CSourceFormat& format, const std::string& strName, const CLocale& locale);

// A warning for a format block whose block align or byte rate does not match
// its channels, sample size and rate, naming the field; empty when they
// match. The output keeps the block as it is.
std::string HeaderWarning(const CFormatBlock& format, const std::string& strName, const CLocale& locale);
