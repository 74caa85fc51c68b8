/*
 * Serves reads by moving a pointer through borrowed bytes, and gathers writes in a buffer that
 * becomes the file only on commit.
 */
#include "engine/MemoryStreams.h"

#include <algorithm>
#include <cstring>

size_t CMemorySource::Read(uint8_t* pData, size_t nSize)
{
    const size_t nTake = std::min(nSize, static_cast<size_t>(m_pEnd - m_pNext));
    if (nTake > 0)
        std::memcpy(pData, m_pNext, nTake);
    m_pNext += nTake;
    return nTake;
}

bool CMemorySource::Seek(uint64_t nSize)
{
    m_pNext += std::min<uint64_t>(nSize, static_cast<uint64_t>(m_pEnd - m_pNext));
    return true;
}

bool CMemorySink::Write(const uint8_t* pData, size_t nSize)
{
    m_written.insert(m_written.end(), pData, pData + nSize);
    return true;
}

bool CMemorySink::Patch(uint64_t nOffset, const uint8_t* pData, size_t nSize)
{
    // Subtracting after the first test cannot wrap. With 10 bytes written, offset 8 takes 2 bytes
    // but refuses 4.
    if (nOffset > m_written.size() || nSize > m_written.size() - nOffset)
        return false;
    std::copy_n(pData, nSize, m_written.begin() + static_cast<std::ptrdiff_t>(nOffset));
    return true;
}

bool CMemorySink::Commit()
{
    m_file = std::move(m_written);
    // A moved-from vector has unspecified contents, so it is emptied explicitly.
    m_written.clear();
    return true;
}

void CMemorySink::Discard()
{
    m_written.clear();
}
