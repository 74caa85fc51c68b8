#include "engine/WaveSamples.h"

#include <cstring>

namespace {

uint32_t LoadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t LoadU64(const uint8_t* p)
{
    return LoadU32(p) | static_cast<uint64_t>(LoadU32(p + 4)) << 32;
}

// The float whose bits these are (std::bit_cast, which not every standard
// library the engine is built with has yet).
template <typename TFloat, typename TBits>
TFloat FloatOfBits(TBits nBits)
{
    static_assert(sizeof(TFloat) == sizeof(TBits));
    TFloat value;
    std::memcpy(&value, &nBits, sizeof value);
    return value;
}

void Store16(uint8_t* p, int16_t n)
{
    p[0] = static_cast<uint8_t>(n);
    p[1] = static_cast<uint8_t>(static_cast<uint16_t>(n) >> 8);
}

// An integer sample of nBytes bytes keeps its top two: in two's complement
// they are the sample shifted right by the other bytes' bits, rounded toward
// minus infinity.
template <size_t BYTES>
void KeepTopBytes(const uint8_t* pIn, size_t nSamples, uint8_t* pOut)
{
    for (size_t i = 0; i < nSamples; ++i) {
        pOut[2 * i] = pIn[i * BYTES + BYTES - 2];
        pOut[2 * i + 1] = pIn[i * BYTES + BYTES - 1];
    }
}

} // namespace

int16_t FloatTo16(double dSample)
{
    // Scaling by a power of two is exact, also for a float's value.
    const double dScaled = dSample * 32768.0;
    if (!(dScaled > -32768.0))
        return dScaled != dScaled ? 0 : -32768;
    if (!(dScaled < 32767.0))
        return 32767;
    // Inside the range the integer part and the fraction are exact, and the
    // fraction decides: beyond a half away from zero, at a half to the even
    // neighbour.
    const auto nWhole = static_cast<int32_t>(dScaled);
    const double dFraction = dScaled - nWhole;
    const bool bOdd = (nWhole & 1) != 0;
    int32_t nRounded = nWhole;
    if (dFraction > 0.5 || (dFraction == 0.5 && bOdd))
        ++nRounded;
    else if (dFraction < -0.5 || (dFraction == -0.5 && bOdd))
        --nRounded;
    return static_cast<int16_t>(nRounded);
}

void NarrowTo16(EWaveSamples samples, const uint8_t* pIn, size_t nSamples, uint8_t* pOut)
{
    switch (samples) {
    case EWaveSamples::Unsigned8:
    case EWaveSamples::Signed16:
        // Not wide: the effects take these as they are.
        break;
    case EWaveSamples::Signed24:
        return KeepTopBytes<3>(pIn, nSamples, pOut);
    case EWaveSamples::Signed32:
        return KeepTopBytes<4>(pIn, nSamples, pOut);
    case EWaveSamples::Float32:
        for (size_t i = 0; i < nSamples; ++i)
            Store16(pOut + 2 * i, FloatTo16(FloatOfBits<float>(LoadU32(pIn + 4 * i))));
        return;
    case EWaveSamples::Float64:
        for (size_t i = 0; i < nSamples; ++i)
            Store16(pOut + 2 * i, FloatTo16(FloatOfBits<double>(LoadU64(pIn + 8 * i))));
        return;
    }
}
