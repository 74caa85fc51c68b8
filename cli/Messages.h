#pragma once

// What the command line says beside the engine's messages: what a source
// that is not a WAV file we read really is, with the command that converts
// it, and a warning for a header whose fields disagree.

#include "cli/Locale.h"
#include "engine/WaveFile.h"

#include <cstdint>
#include <string>
#include <vector>

// "this is a FLAC file: ffmpeg -i IN -c:a pcm_s16le OUT.wav" for a source
// whose first bytes show another format (FLAC, MP3, Ogg, AIFF, RF64, RIFX,
// or a WAV file of another sample size, float samples, compressed samples or
// the extensible format), with strSource as IN; empty for anything else.
std::string FormatHint(const std::vector<uint8_t>& head, const std::string& strSource, const CLocale& locale);

// A warning for a format block whose block align or byte rate does not match
// its channels, sample size and rate, naming the field; empty when they
// match. The output keeps the block as it is.
std::string HeaderWarning(const CFormatBlock& format, const std::string& strName, const CLocale& locale);
