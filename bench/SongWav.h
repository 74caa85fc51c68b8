#pragma once

// The song of the test signals as a whole 16-bit WAV file in memory, for the
// benchmarks that hand a file to the live path.

#include "tests/support/Signals.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> SongWav(size_t nFrames, uint16_t nChannels)
{
    constexpr uint32_t RATE = kilnmoor::test::CSong::SAMPLE_RATE;
    std::vector<uint8_t> wav;
    const auto u32 = [&wav](uint32_t n) {
        for (int i = 0; i < 4; ++i)
            wav.push_back(static_cast<uint8_t>(n >> (8 * i)));
    };
    const auto u16 = [&wav](uint16_t n) {
        wav.push_back(static_cast<uint8_t>(n));
        wav.push_back(static_cast<uint8_t>(n >> 8));
    };
    const auto nBytes = static_cast<uint32_t>(nFrames * nChannels * 2);
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    u32(36 + nBytes);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(nChannels);
    u32(RATE);
    u32(RATE * 2 * nChannels);
    u16(static_cast<uint16_t>(2 * nChannels));
    u16(16);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    u32(nBytes);
    for (const int32_t nSample : kilnmoor::test::Song(nFrames, nChannels))
        u16(static_cast<uint16_t>(nSample));
    return wav;
}
