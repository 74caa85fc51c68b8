/*
 * Keeps the name of the input being replayed so that a failure can report it, and converts
 * little-endian integers byte by byte, whatever the machine's byte order or the pointer's
 * alignment.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

namespace kilnmoor::fuzz {

namespace {

std::string g_strReplayedFile;

} // namespace

void SetReplayedFile(const std::string& strName)
{
    g_strReplayedFile = strName;
}

void Fail(const std::string& strWhat)
{
    if (g_strReplayedFile.empty())
        std::fprintf(stderr, "fuzz check failed: %s\n", strWhat.c_str());
    else
        std::fprintf(stderr, "fuzz check failed on %s: %s\n", g_strReplayedFile.c_str(), strWhat.c_str());
    std::abort();
}

uint16_t Load16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Load32(const uint8_t* p)
{
    // Widened before the shift: a uint16_t promotes to int, where a high half of 0x8000 or more
    // would reach the sign bit.
    return Load16(p) | static_cast<uint32_t>(Load16(p + 2)) << 16;
}

void Store32(uint8_t* p, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(n >> (8 * i));
}

} // namespace kilnmoor::fuzz
