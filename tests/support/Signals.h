#pragma once

// What the tests and the benchmarks play through the effects. Every signal is
// made from a seed or a formula alone, so it is the same on every run and
// every machine; samples are 16-bit values in int32_t, interleaved by frame
// where a signal has several channels.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace kilnmoor::test {

using Samples = std::vector<int32_t>;

// The 32-bit linear congruential step the noise of every signal takes.
inline uint32_t NextNoise(uint32_t nState)
{
    return nState * 1664525u + 1013904223u;
}

// nSamples of full-scale white noise, the same for the same seed.
inline Samples Noise(size_t nSamples, uint32_t nSeed)
{
    Samples samples;
    samples.reserve(nSamples);
    for (size_t i = 0; i < nSamples; ++i) {
        nSeed = NextNoise(nSeed);
        samples.push_back(static_cast<int32_t>(nSeed >> 16) - 32768);
    }
    return samples;
}

// A sine of dAmplitude at dCyclesPerSample, truncated toward zero.
inline Samples Sine(size_t nSamples, double dAmplitude, double dCyclesPerSample)
{
    Samples samples;
    samples.reserve(nSamples);
    for (size_t i = 0; i < nSamples; ++i)
        samples.push_back(static_cast<int32_t>(
            dAmplitude * std::sin(2.0 * std::numbers::pi * dCyclesPerSample * static_cast<double>(i))));
    return samples;
}

// nHalfPeriod samples of nFirst, nHalfPeriod of nSecond, and again.
inline Samples Square(size_t nSamples, size_t nHalfPeriod, int32_t nFirst, int32_t nSecond)
{
    Samples samples;
    samples.reserve(nSamples);
    for (size_t i = 0; i < nSamples; ++i)
        samples.push_back((i / nHalfPeriod) % 2 == 0 ? nFirst : nSecond);
    return samples;
}

// A sawtooth from nFrom up in steps of nStep, nPeriod samples long.
inline Samples Saw(size_t nSamples, size_t nPeriod, int32_t nFrom, int32_t nStep)
{
    Samples samples;
    samples.reserve(nSamples);
    for (size_t i = 0; i < nSamples; ++i)
        samples.push_back(nFrom + static_cast<int32_t>(i % nPeriod) * nStep);
    return samples;
}

// The values nFrom to nFrom + nSpan - 1 in an order that looks random to a
// filter: sample i is nFrom + (i * 7919) % nSpan.
inline Samples Scattered(size_t nSamples, int32_t nFrom, int32_t nSpan)
{
    Samples samples;
    samples.reserve(nSamples);
    for (size_t i = 0; i < nSamples; ++i)
        samples.push_back(nFrom + static_cast<int32_t>((i * 7919) % static_cast<size_t>(nSpan)));
    return samples;
}

// Full-scale noise in passages with long pauses between them, so that
// smoothers and filters decay into the smallest numbers a double holds before
// the sound comes back.
inline Samples Passages(uint32_t nSeed)
{
    Samples samples;
    const size_t aLengths[] = {3000, 40000, 500, 90000, 2000, 200};
    for (size_t nPassage = 0; nPassage < std::size(aLengths); ++nPassage) {
        const bool bPause = nPassage % 2 == 1;
        for (size_t i = 0; i < aLengths[nPassage]; ++i) {
            nSeed = NextNoise(nSeed);
            samples.push_back(bPause ? 0 : static_cast<int32_t>(nSeed >> 16) - 32768);
        }
    }
    return samples;
}

// Short music-like material for nChannels channels (the first two differ,
// more repeat the second): two tones with noise, and in every 15000 frames a
// pause of 3000 and then 3000 frames four times as loud, clipped at full scale.
inline Samples Music(size_t nFrames, uint32_t nChannels)
{
    Samples samples;
    samples.reserve(nFrames * nChannels);
    uint32_t nNoise = 2024;
    for (size_t i = 0; i < nFrames; ++i) {
        nNoise = NextNoise(nNoise);
        const double dNoise = static_cast<double>(nNoise >> 16) / 65536.0 - 0.5;
        const bool bPause = (i / 3000) % 5 == 3;
        const bool bLoud = (i / 3000) % 5 == 4;
        const double dLeft = 20000 * std::sin(static_cast<double>(i) * 0.031) + 9000 * dNoise;
        const double dRight = 15000 * std::sin(static_cast<double>(i) * 0.007) + 20000 * dNoise;
        for (uint32_t c = 0; c < nChannels; ++c) {
            const double dSample = bPause ? 0.0 : (c == 0 ? dLeft : dRight) * (bLoud ? 4.0 : 1.0);
            samples.push_back(static_cast<int32_t>(std::lround(std::clamp(dSample, -32768.0, 32767.0))));
        }
    }
    return samples;
}

// Stereo edges at full scale: squares whose period grows, then random steps
// between the two ends beside full-scale noise.
inline Samples FullScaleEdges(size_t nFrames)
{
    Samples samples;
    samples.reserve(2 * nFrames);
    uint32_t nNoise = 1;
    for (size_t i = 0; i < nFrames; ++i) {
        nNoise = NextNoise(nNoise);
        const int32_t nSquare = (i / (1 + i / 500)) % 2 ? 32767 : -32768;
        const int32_t nEdge = (nNoise >> 31) ? 32767 : -32768;
        samples.push_back(i < nFrames / 2 ? nSquare : nEdge);
        samples.push_back(i < nFrames / 2 ? nEdge : static_cast<int32_t>(nNoise >> 16) - 32768);
    }
    return samples;
}

// The long music-like material of the speed comparisons, 44.1 kHz stereo,
// frame by frame: changing chords, percussive noise, quiet tails and pauses
// of true silence in 20-second phrases, so that effects meet every kind of
// passage a song has.
class CSong {
public:
    static constexpr uint32_t SAMPLE_RATE = 44100;

    // The next frame: left, right.
    std::array<int16_t, 2> NextFrame()
    {
        const double dTime = static_cast<double>(m_nFrame++) / SAMPLE_RATE;
        const double dBar = std::fmod(dTime, 20.0);
        double dLeft = 0.0;
        double dRight = 0.0;
        if (dBar < 17.0) {
            const double dRoot = ROOTS[static_cast<int>(dTime / 5.0) % 4];
            const double dSwell = dBar < 14.0 ? 1.0 : std::exp(-(dBar - 14.0) * 3.0); // a quiet tail
            const double dChord = std::sin(2 * PI * dRoot * dTime) + 0.7 * std::sin(2 * PI * dRoot * 1.26 * dTime)
                + 0.6 * std::sin(2 * PI * dRoot * 1.5 * dTime) + 0.3 * std::sin(2 * PI * dRoot * 4.0 * dTime);
            m_nNoise ^= m_nNoise << 13;
            m_nNoise ^= m_nNoise >> 17;
            m_nNoise ^= m_nNoise << 5;
            const double dNoise = static_cast<double>(m_nNoise) / 4294967296.0 - 0.5;
            const double dBeat = std::fmod(dTime, 0.5);
            const double dHit = dNoise * std::exp(-dBeat * 30.0);
            dLeft = dSwell * (5000.0 * dChord + 16000.0 * dHit);
            dRight = dSwell * (4000.0 * dChord - 12000.0 * dHit + 3000.0 * std::sin(2 * PI * 660.0 * dTime));
        }
        return {Clip(dLeft), Clip(dRight)};
    }

private:
    static constexpr double PI = 3.14159265358979323846;
    // Roots of a slow chord progression, in Hz; each chord is root, third, fifth.
    static constexpr double ROOTS[] = {130.81, 110.0, 87.31, 98.0};

    static int16_t Clip(double dValue)
    {
        return static_cast<int16_t>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, dValue))));
    }

    uint64_t m_nFrame = 0;
    uint32_t m_nNoise = 2463534242u;
};

// The first nFrames of the song: stereo, or its left channel alone.
inline Samples Song(size_t nFrames, uint32_t nChannels)
{
    Samples samples;
    samples.reserve(nFrames * nChannels);
    CSong song;
    for (size_t i = 0; i < nFrames; ++i) {
        const std::array<int16_t, 2> frame = song.NextFrame();
        for (uint32_t c = 0; c < nChannels; ++c)
            samples.push_back(frame[c]);
    }
    return samples;
}

// Per-channel sample lists interleaved into a stream, the first list first
// in each frame; as long as the shorter list.
inline Samples Interleave(const Samples& first, const Samples& second)
{
    Samples stream;
    stream.reserve(2 * std::min(first.size(), second.size()));
    for (size_t i = 0; i < first.size() && i < second.size(); ++i) {
        stream.push_back(first[i]);
        stream.push_back(second[i]);
    }
    return stream;
}

// Channel nChannel of an interleaved stream of nChannels channels.
inline Samples Channel(const Samples& stream, size_t nChannel, size_t nChannels = 2)
{
    Samples samples;
    for (size_t i = nChannel; i < stream.size(); i += nChannels)
        samples.push_back(stream[i]);
    return samples;
}

} // namespace kilnmoor::test
