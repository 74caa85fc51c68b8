#pragma once

// A source that cannot seek and hands out at most nPiece bytes per read, as
// a pipe does; bStream says whether it tells the render so, as standard
// input does, or leaves it to find out by seeking.

#include "engine/ByteStream.h"
#include "tests/support/WavFixture.h"

#include <algorithm>
#include <cstddef>

class CPipeSource final : public IByteSource {
public:
    CPipeSource(const kilnmoor::test::Bytes& bytes, size_t nPiece, bool bStream = false)
        : m_bytes(bytes), m_nPiece(nPiece), m_bStream(bStream)
    {
    }

    size_t Read(uint8_t* pData, size_t nSize) override
    {
        const size_t nTake = std::min({nSize, m_nPiece, m_bytes.size() - m_nNext});
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_nNext), nTake, pData);
        m_nNext += nTake;
        return nTake;
    }
    bool Seek(uint64_t) override { return false; }
    void Close() override {}
    bool IsStream() const override { return m_bStream; }
    std::string Name() const override { return "pipe"; }

private:
    kilnmoor::test::Bytes m_bytes;
    size_t m_nPiece;
    bool m_bStream;
    size_t m_nNext = 0;
};
