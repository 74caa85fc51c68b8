#pragma once

// What every fuzz target shares: reading the fuzzer's bytes as the choices
// of a test, and stopping on a broken promise.
//
// Each target defines LLVMFuzzerTestOneInput. A clang build with
// KILNMOOR_FUZZ links it to libFuzzer; every test build links it to
// ReplayMain.cpp, which runs it over the files of the target's corpus.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kilnmoor::fuzz {

using Bytes = std::vector<uint8_t>;

// Reports what went wrong, with the input's file name when replaying, and
// aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(const std::string& strWhat);

// The file being replayed, named by Fail; set by the replay.
void SetReplayedFile(const std::string& strName);

// Reads the bytes in order as numbers, picks and runs of bytes. Once the
// bytes run out every read gives zeros, so any input is a complete test.
class CFuzzInput {
public:
    CFuzzInput(const uint8_t* pData, size_t nSize) : m_pNext(pData), m_pEnd(pData + nSize) {}

    size_t Left() const { return static_cast<size_t>(m_pEnd - m_pNext); }

    uint8_t Byte() { return m_pNext < m_pEnd ? *m_pNext++ : 0; }

    // Little-endian, from as many bytes as the type has (at most 8), read
    // on a little-endian machine.
    template <typename T>
    T Raw()
    {
        static_assert(sizeof(T) <= sizeof(uint64_t));
        uint64_t nBits = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            nBits |= uint64_t{Byte()} << (8 * i);
        T value;
        std::memcpy(&value, &nBits, sizeof value);
        return value;
    }

    // 0 to nCount - 1; one byte for up to 256 choices, two for more.
    uint32_t Below(uint32_t nCount)
    {
        const uint32_t nValue = nCount <= 256 ? Byte() : Raw<uint16_t>();
        return nCount == 0 ? 0 : nValue % nCount;
    }

    bool Flag() { return (Byte() & 1) != 0; }

    template <typename T, size_t N>
    const T& Pick(const T (&aValues)[N])
    {
        return aValues[Below(N)];
    }

    // The next nSize bytes, or as many as are left.
    Bytes Take(size_t nSize)
    {
        const size_t nTake = nSize < Left() ? nSize : Left();
        Bytes bytes(m_pNext, m_pNext + nTake);
        m_pNext += nTake;
        return bytes;
    }

    Bytes Rest() { return Take(Left()); }

private:
    const uint8_t* m_pNext;
    const uint8_t* m_pEnd;
};

// A slider level, 0 to 100, from one byte; about one in five sits at an end,
// where the arithmetic is widest.
inline int32_t LevelFrom(uint8_t nByte)
{
    if (nByte < 202)
        return nByte % 101;
    return (nByte & 1) != 0 ? 100 : 0;
}

uint16_t Load16(const uint8_t* p);
uint32_t Load32(const uint8_t* p);
void Store32(uint8_t* p, uint32_t n);

} // namespace kilnmoor::fuzz
