// Writes the song of the test signals (CSong), a long 16-bit stereo WAV file
// of music-like material, for the speed comparisons.
// Usage: bench_make_signal OUT.wav MINUTES

#include "tests/support/Signals.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Writes the low byte first, as WAV files need, whatever the machine's own byte order: 0x1234 goes
// out as 34 12. PutU32 keeps the same order by sending its low half first.
void PutU16(std::FILE* pFile, uint16_t n)
{
    const uint8_t aBytes[2] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
    std::fwrite(aBytes, 1, 2, pFile);
}

void PutU32(std::FILE* pFile, uint32_t n)
{
    PutU16(pFile, static_cast<uint16_t>(n));
    PutU16(pFile, static_cast<uint16_t>(n >> 16));
}

} // namespace

int main(int argc, char** argv)
{
    using kilnmoor::test::CSong;
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_make_signal OUT.wav MINUTES\n");
        return 2;
    }
    const uint64_t nFrames = static_cast<uint64_t>(std::atof(argv[2]) * 60.0 * CSong::SAMPLE_RATE);
    const uint64_t nDataBytes = nFrames * 4;
    if (nDataBytes > 0xFFFFFFF0u) {
        std::fprintf(stderr, "bench_make_signal: too long for a WAV file\n");
        return 2;
    }
    std::FILE* pFile = std::fopen(argv[1], "wb");
    if (pFile == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fwrite("RIFF", 1, 4, pFile);
    // The size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for
    // the data chunk's header, then the samples.
    PutU32(pFile, static_cast<uint32_t>(36 + nDataBytes));
    std::fwrite("WAVEfmt ", 1, 8, pFile);
    // The format chunk's 16 bytes: PCM, two channels, frames per second, bytes per second, bytes
    // per frame, bits per sample.
    PutU32(pFile, 16);
    PutU16(pFile, 1);
    PutU16(pFile, 2);
    PutU32(pFile, CSong::SAMPLE_RATE);
    PutU32(pFile, CSong::SAMPLE_RATE * 4);
    PutU16(pFile, 4);
    PutU16(pFile, 16);
    std::fwrite("data", 1, 4, pFile);
    PutU32(pFile, static_cast<uint32_t>(nDataBytes));

    CSong song;
    std::vector<int16_t> block;
    // Room for one second of stereo. The capacity is also the mark at which the loop writes the
    // block out, and clear() keeps it.
    block.reserve(2 * CSong::SAMPLE_RATE);
    for (uint64_t nFrame = 0; nFrame < nFrames; ++nFrame) {
        for (const int16_t nSample : song.NextFrame())
            block.push_back(nSample);
        // The second test writes out the last block, which is seldom full.
        if (block.size() == block.capacity() || nFrame + 1 == nFrames) {
            for (int16_t nSample : block)
                PutU16(pFile, static_cast<uint16_t>(nSample));
            block.clear();
        }
    }
    return std::fclose(pFile) == 0 ? 0 : 1;
}
