#pragma once

// What the per-sample benchmarks play: a tone with a little noise, paused
// for a quarter of every second, the right channel at half the left's level.

#include <cmath>
#include <cstdint>
#include <vector>

inline std::vector<int32_t> BenchSignal(size_t nFrames, uint32_t nChannels)
{
    std::vector<int32_t> samples;
    uint32_t nNoise = 1;
    for (size_t i = 0; i < nFrames; ++i) {
        nNoise = nNoise * 1664525u + 1013904223u;
        const bool bPause = (i / 11025) % 4 == 3;
        const double dNoise = static_cast<double>(nNoise >> 20) - 2048.0;
        const double dTone = 12000.0 * std::sin(static_cast<double>(i) * 0.0627) + 4.0 * dNoise;
        samples.push_back(bPause ? 0 : static_cast<int32_t>(dTone));
        if (nChannels == 2)
            samples.push_back(bPause ? 0 : static_cast<int32_t>(dTone * 0.5));
    }
    return samples;
}
