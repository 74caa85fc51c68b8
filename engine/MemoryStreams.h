#pragma once

// Renders held in memory: a source over bytes someone else owns, and a
// destination that collects the file.

#include "engine/ByteStream.h"

#include <utility>
#include <vector>

class CMemorySource final : public IByteSource {
public:
    CMemorySource(const uint8_t* pData, size_t nSize) : m_pNext(pData), m_pEnd(pData + nSize) {}

    size_t Read(uint8_t* pData, size_t nSize) override;
    bool Seek(uint64_t nSize) override;
    void Close() override { m_pNext = m_pEnd; }
    std::string Name() const override { return "memory"; }

private:
    const uint8_t* m_pNext;
    const uint8_t* m_pEnd;
};

class CMemorySink final : public IByteSink {
public:
    bool Write(const uint8_t* pData, size_t nSize) override;
    // Keeps the bytes written until now as the file.
    bool Commit() override;
    void Discard() override;
    bool CanPatch() const override { return true; }
    bool Patch(uint64_t nOffset, const uint8_t* pData, size_t nSize) override;
    std::string Name() const override { return "memory"; }

    // The complete file once committed, else empty.
    const std::vector<uint8_t>& Bytes() const { return m_file; }
    // The same, handed over; the sink is empty then.
    std::vector<uint8_t> TakeBytes() { return std::move(m_file); }

private:
    std::vector<uint8_t> m_written;
    std::vector<uint8_t> m_file;
};
