#pragma once

// What the live path's tests share: files held as the live stream holds
// them, the stream pulled in blocks, and the references it is held against.

#include "live/LiveStream.h"
#include "tests/support/WavFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace kilnmoor::test {

// A file's shape: channels, bits and rate.
struct CShape {
    uint16_t nChannels;
    uint16_t nBits;
    uint32_t nSampleRate;
};

// The shapes the live tests play: 16-bit stereo, 8-bit mono, and 16-bit with
// three channels, where a frame is not a whole number of channel pairs.
inline constexpr CShape LIVE_SHAPES[] = {{2, 16, 44100}, {1, 8, 22050}, {3, 16, 48000}};

std::string ShapeName(const CShape& shape);

// nFrames of music in shape, as a WAV file.
Bytes MusicWav(const CShape& shape, size_t nFrames);

// The file taken as a live source; fails the calling test if it is not.
std::unique_ptr<CLiveSource> HeldSource(const Bytes& wav);

// A stream prepared over source with settings, outlined in 64 columns.
std::unique_ptr<CLiveStream> PreparedStream(const CLiveSource& source, const CLiveSettings& settings);

// The next nFrames frames of the stream, pulled in blocks of the sizes given
// (repeated), as an audio output asks for them; fewer at the end.
Bytes Pull(CLiveStream& stream, size_t nFrames, const std::vector<size_t>& blocks = {1, 127, 128, 441, 1000});

// The sample bytes kilnmoor-cli writes for wav with settings.
Bytes CliSamples(const Bytes& wav, const CLiveSettings& settings);

// The samples of source from frame nFrom on through a new effect of the
// catalogue started there, with its sliders moved to the levels of each
// stretch at the stretch's first frame: the engine's block-wise reference.
struct CStretch {
    size_t nFrames;
    CLevels aLevels;
};
Bytes EngineSamples(const CLiveSource& source, size_t nEffect, size_t nFrom, const std::vector<CStretch>& stretches);

// The bytes of frames [nFrom, nFrom + nFrames) of samples held as source holds them.
Bytes FramesOf(const Bytes& samples, const CLiveSource& source, size_t nFrom, size_t nFrames);

} // namespace kilnmoor::test
