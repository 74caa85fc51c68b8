#include "engine/FileStreams.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name for the unfinished destination, hidden, in the folder of the final one.
std::string TemporaryPathBeside(const std::filesystem::path& pathFinal, uint32_t nSalt)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string strName(1, '.');
    strName += pathFinal.filename().string();
    strName += '.';
    for (int i = 0; i < 8; ++i, nSalt >>= 4)
        strName += DIGITS[nSalt & 15];
    return (pathFinal.parent_path() / strName).string();
}

bool CloseFile(int& nFd)
{
    const int nResult = nFd < 0 ? 0 : close(nFd);
    nFd = -1;
    return nResult == 0;
}

} // namespace

bool CFileSource::Open(const std::string& strPath)
{
    Close();
    m_nFd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    return m_nFd >= 0;
}

size_t CFileSource::Read(uint8_t* pData, size_t nSize)
{
    ssize_t nRead;
    do
        nRead = read(m_nFd, pData, nSize);
    while (nRead < 0 && errno == EINTR);
    return nRead < 0 ? 0 : static_cast<size_t>(nRead);
}

bool CFileSource::Seek(uint64_t nSize)
{
    return nSize <= static_cast<uint64_t>(INT64_MAX) && lseek(m_nFd, static_cast<off_t>(nSize), SEEK_CUR) >= 0;
}

void CFileSource::Close()
{
    CloseFile(m_nFd);
}

bool CFileSink::Create(const std::string& strPath)
{
    Discard();
    m_strFinal = strPath;
    const std::filesystem::path pathFinal(strPath);
    if (!pathFinal.has_filename())
        return false;
    struct stat status {};
    if (stat(strPath.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        m_nFd = open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        return m_nFd >= 0;
    }
    return OpenTemporary();
}

bool CFileSink::OpenTemporary()
{
    std::random_device random;
    for (int nTry = 0; nTry < 64; ++nTry) {
        m_strTemp = TemporaryPathBeside(m_strFinal, random());
        // O_EXCL: never open a file that is already there, whoever made it.
        m_nFd = open(m_strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_nFd >= 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    m_strTemp.clear();
    return false;
}

bool CFileSink::Write(const uint8_t* pData, size_t nSize)
{
    while (nSize > 0) {
        const ssize_t nWritten = write(m_nFd, pData, nSize);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
            return false;
        pData += nWritten;
        nSize -= static_cast<size_t>(nWritten);
    }
    return true;
}

bool CFileSink::Commit()
{
    const bool bClosed = CloseFile(m_nFd);
    if (m_strTemp.empty())
        return bClosed;
    const bool bMoved = bClosed && std::rename(m_strTemp.c_str(), m_strFinal.c_str()) == 0;
    if (!bMoved)
        unlink(m_strTemp.c_str());
    m_strTemp.clear();
    return bMoved;
}

void CFileSink::Discard()
{
    CloseFile(m_nFd);
    if (!m_strTemp.empty())
        unlink(m_strTemp.c_str());
    m_strTemp.clear();
}
