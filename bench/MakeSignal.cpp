// Writes a long 16-bit stereo WAV file of music-like material for the speed
// comparisons: changing chords, percussive noise, quiet tails and pauses of
// true silence, so that effects meet every kind of passage a song has.
// Usage: bench_make_signal OUT.wav MINUTES

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t SAMPLE_RATE = 44100;
constexpr double PI = 3.14159265358979323846;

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

int16_t Clip(double dValue)
{
    return static_cast<int16_t>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, dValue))));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_make_signal OUT.wav MINUTES\n");
        return 2;
    }
    const uint64_t nFrames = static_cast<uint64_t>(std::atof(argv[2]) * 60.0 * SAMPLE_RATE);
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
    PutU32(pFile, static_cast<uint32_t>(36 + nDataBytes));
    std::fwrite("WAVEfmt ", 1, 8, pFile);
    PutU32(pFile, 16);
    PutU16(pFile, 1);
    PutU16(pFile, 2);
    PutU32(pFile, SAMPLE_RATE);
    PutU32(pFile, SAMPLE_RATE * 4);
    PutU16(pFile, 4);
    PutU16(pFile, 16);
    std::fwrite("data", 1, 4, pFile);
    PutU32(pFile, static_cast<uint32_t>(nDataBytes));

    // Roots of a slow chord progression, in Hz; each chord is root, third, fifth.
    const double aRoots[] = {130.81, 110.0, 87.31, 98.0};
    uint32_t nNoise = 2463534242u;
    std::vector<int16_t> block;
    block.reserve(2 * SAMPLE_RATE);
    for (uint64_t nFrame = 0; nFrame < nFrames; ++nFrame) {
        const double dTime = static_cast<double>(nFrame) / SAMPLE_RATE;
        const double dBar = std::fmod(dTime, 20.0); // 20-second phrases
        double dLeft = 0.0;
        double dRight = 0.0;
        if (dBar < 17.0) {
            const double dRoot = aRoots[static_cast<int>(dTime / 5.0) % 4];
            const double dSwell = dBar < 14.0 ? 1.0 : std::exp(-(dBar - 14.0) * 3.0); // a quiet tail
            const double dChord = std::sin(2 * PI * dRoot * dTime) + 0.7 * std::sin(2 * PI * dRoot * 1.26 * dTime)
                + 0.6 * std::sin(2 * PI * dRoot * 1.5 * dTime) + 0.3 * std::sin(2 * PI * dRoot * 4.0 * dTime);
            nNoise ^= nNoise << 13;
            nNoise ^= nNoise >> 17;
            nNoise ^= nNoise << 5;
            const double dNoise = static_cast<double>(nNoise) / 4294967296.0 - 0.5;
            const double dBeat = std::fmod(dTime, 0.5);
            const double dHit = dNoise * std::exp(-dBeat * 30.0);
            dLeft = dSwell * (5000.0 * dChord + 16000.0 * dHit);
            dRight = dSwell * (4000.0 * dChord - 12000.0 * dHit + 3000.0 * std::sin(2 * PI * 660.0 * dTime));
        }
        block.push_back(Clip(dLeft));
        block.push_back(Clip(dRight));
        if (block.size() == block.capacity() || nFrame + 1 == nFrames) {
            for (int16_t nSample : block)
                PutU16(pFile, static_cast<uint16_t>(nSample));
            block.clear();
        }
    }
    return std::fclose(pFile) == 0 ? 0 : 1;
}
