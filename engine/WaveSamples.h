#pragma once

// How a WAV file stores its samples, and the one rule that takes a sample
// wider than 16 bits to the 16 bits the effects work in. The rule is the one
// ffmpeg's `-c:a pcm_s16le` applies, without dither, so that anyone can
// reproduce what Kilnmoor hears of a file:
//   - integers keep their top 16 bits: a 24-bit sample shifted right by 8, a
//     32-bit one by 16, rounding toward minus infinity;
//   - floats, with full scale at 1.0, are multiplied by 32768, rounded to the
//     nearest integer (halves to the even one) and held to -32768..32767.
// Where ffmpeg's own result is an accident of the machine it runs on (a
// float at or beyond 65536 times full scale, an infinity or NaN, which it
// turns into -32768, 0 or 32767 depending on the sample's type and where it
// lies in the file), the rule goes on holding to full scale: an infinity is
// full scale of its sign, and NaN, which has no sign to keep, is silence.

#include <cstddef>
#include <cstdint>

enum class EWaveSamples : uint8_t {
    Unsigned8, // the effects take these two as they are
    Signed16,
    Signed24,  // these four are narrowed to 16 bits
    Signed32,
    Float32,
    Float64,
};

// The bytes of one sample in the file.
constexpr uint32_t BytesPerSample(EWaveSamples samples)
{
    switch (samples) {
    case EWaveSamples::Unsigned8:
        return 1;
    case EWaveSamples::Signed16:
        return 2;
    case EWaveSamples::Signed24:
        return 3;
    case EWaveSamples::Signed32:
    case EWaveSamples::Float32:
        return 4;
    case EWaveSamples::Float64:
        break;
    }
    return 8;
}

// Whether the samples are narrowed to 16 bits before the effects hear them.
constexpr bool IsWide(EWaveSamples samples)
{
    return samples != EWaveSamples::Unsigned8 && samples != EWaveSamples::Signed16;
}

// A float sample, full scale at 1.0, as the rule takes it to 16 bits.
int16_t FloatTo16(double dSample);

// nSamples samples of a wide kind from pIn, little-endian as a WAV file holds
// them, to 16-bit samples at pOut, low byte first.
void NarrowTo16(EWaveSamples samples, const uint8_t* pIn, size_t nSamples, uint8_t* pOut);
