#include "engine/WaveFile.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

bool CSourceFile::Open(const std::string& strPath)
{
    Close();
    m_pFile = std::fopen(strPath.c_str(), "rb");
    if (m_pFile == nullptr)
        return false;
    // The buffer here is the only one: reads go straight to the system.
    std::setvbuf(m_pFile, nullptr, _IONBF, 0);
    if (!m_pBuffer)
        m_pBuffer = std::make_unique<uint8_t[]>(BUFFER_SIZE);
    m_pNext = m_pEnd = m_pBuffer.get();
    return true;
}

void CSourceFile::Close()
{
    if (m_pFile != nullptr)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    m_pNext = m_pEnd = m_pBuffer.get();
}

bool CSourceFile::Refill()
{
    const size_t nKept = static_cast<size_t>(m_pEnd - m_pNext);
    uint8_t* pBuffer = m_pBuffer.get();
    std::memmove(pBuffer, m_pNext, nKept);
    const size_t nRead = std::fread(pBuffer + nKept, 1, BUFFER_SIZE - nKept, m_pFile);
    m_pNext = pBuffer;
    m_pEnd = pBuffer + nKept + nRead;
    return nRead > 0;
}

bool CSourceFile::Read(void* pData, size_t nSize)
{
    auto* pOut = static_cast<uint8_t*>(pData);
    while (nSize > 0) {
        if (m_pNext == m_pEnd && !Refill())
            return false;
        const size_t nTake = std::min(nSize, static_cast<size_t>(m_pEnd - m_pNext));
        std::memcpy(pOut, m_pNext, nTake);
        m_pNext += nTake;
        pOut += nTake;
        nSize -= nTake;
    }
    return true;
}

bool CSourceFile::Skip(uint64_t nSize)
{
    const uint64_t nBuffered = static_cast<uint64_t>(m_pEnd - m_pNext);
    if (nSize <= nBuffered) {
        m_pNext += nSize;
        return true;
    }
    m_pNext = m_pEnd = m_pBuffer.get();
    return std::fseek(m_pFile, static_cast<long>(nSize - nBuffered), SEEK_CUR) == 0;
}

namespace {

// A name for the unfinished destination, hidden, in the folder of the final one.
std::filesystem::path TemporaryPathBeside(const std::filesystem::path& pathFinal, uint32_t nSalt)
{
    static const char szDigits[] = "0123456789abcdef";
    std::string strName(1, '.');
    strName += pathFinal.filename().string();
    strName += '.';
    for (int i = 0; i < 8; ++i, nSalt >>= 4)
        strName += szDigits[nSalt & 15];
    return pathFinal.parent_path() / strName;
}

} // namespace

bool CDestFile::Create(const std::string& strPath)
{
    Discard();
    m_pathFinal = strPath;
    if (!m_pathFinal.has_filename())
        return false;
    std::error_code error;
    const auto status = std::filesystem::status(m_pathFinal, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        // A device or a pipe is written to as it is; renaming over it would
        // put a plain file in its place.
        m_pathTemp.clear();
        m_pFile = std::fopen(m_pathFinal.c_str(), "wb");
    } else {
        OpenTemporary();
    }
    if (m_pFile == nullptr)
        return false;
    std::setvbuf(m_pFile, nullptr, _IONBF, 0);
    if (!m_pBuffer)
        m_pBuffer = std::make_unique<uint8_t[]>(BUFFER_SIZE);
    m_pNext = m_pBuffer.get();
    m_pEnd = m_pNext + BUFFER_SIZE;
    return true;
}

void CDestFile::OpenTemporary()
{
    std::random_device random;
    for (int nTry = 0; nTry < 64; ++nTry) {
        m_pathTemp = TemporaryPathBeside(m_pathFinal, random());
        // "x": never open a file that is already there, whoever made it.
        m_pFile = std::fopen(m_pathTemp.c_str(), "wbx");
        if (m_pFile != nullptr || errno != EEXIST)
            return;
    }
}

bool CDestFile::Flush()
{
    const size_t nBuffered = static_cast<size_t>(m_pNext - m_pBuffer.get());
    m_pNext = m_pBuffer.get();
    return std::fwrite(m_pBuffer.get(), 1, nBuffered, m_pFile) == nBuffered;
}

bool CDestFile::Write(const void* pData, size_t nSize)
{
    const auto* pIn = static_cast<const uint8_t*>(pData);
    while (nSize > 0) {
        if (m_pNext == m_pEnd && !Flush())
            return false;
        const size_t nPut = std::min(nSize, static_cast<size_t>(m_pEnd - m_pNext));
        std::memcpy(m_pNext, pIn, nPut);
        m_pNext += nPut;
        pIn += nPut;
        nSize -= nPut;
    }
    return true;
}

bool CDestFile::Patch(uint64_t nOffset, const void* pData, size_t nSize)
{
    return std::fseek(m_pFile, static_cast<long>(nOffset), SEEK_SET) == 0
        && std::fwrite(pData, 1, nSize, m_pFile) == nSize;
}

bool CDestFile::Commit()
{
    const bool bClosed = std::fclose(m_pFile) == 0;
    m_pFile = nullptr;
    if (m_pathTemp.empty())
        return bClosed;
    std::error_code error;
    if (bClosed)
        std::filesystem::rename(m_pathTemp, m_pathFinal, error);
    if (!bClosed || error) {
        std::filesystem::remove(m_pathTemp, error);
        return false;
    }
    return true;
}

void CDestFile::Discard()
{
    if (m_pFile == nullptr)
        return;
    std::fclose(m_pFile);
    m_pFile = nullptr;
    std::error_code error;
    if (!m_pathTemp.empty())
        std::filesystem::remove(m_pathTemp, error);
}
