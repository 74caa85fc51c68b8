#include "engine/FileStreams.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iconv.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links in a row that are followed before a destination is taken as it is
// written; the system refuses more.
constexpr int MAX_LINKS = 40;
constexpr size_t COPY_BUFFER_SIZE = 128 * 1024;

size_t Utf8SequenceLength(unsigned char nLead)
{
    if (nLead >= 0xF0 && nLead <= 0xF7)
        return 4;
    if (nLead >= 0xE0)
        return nLead <= 0xEF ? 3 : 1;
    if (nLead >= 0xC0)
        return 2;
    return 1;
}

// The file a path names once every symbolic link on its last component is
// followed; a link's relative target counts from the link's folder.
std::string FollowLinks(std::string strPath)
{
    for (int nLinks = 0; nLinks < MAX_LINKS; ++nLinks) {
        struct stat status {};
        if (lstat(strPath.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return strPath;
        std::string strTarget(static_cast<size_t>(status.st_size > 0 ? status.st_size : 4096), '\0');
        const ssize_t nLength = readlink(strPath.c_str(), strTarget.data(), strTarget.size());
        if (nLength < 0 || static_cast<size_t>(nLength) > strTarget.size())
            return strPath;
        strTarget.resize(static_cast<size_t>(nLength));
        const std::filesystem::path target(strTarget);
        strPath = target.is_absolute() ? strTarget
                                       : (std::filesystem::path(strPath).parent_path() / target).string();
    }
    return strPath;
}

std::string FolderOf(const std::string& strPath)
{
    const std::filesystem::path folder = std::filesystem::path(strPath).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

std::string TemporaryFolder()
{
    const char* pszFolder = std::getenv("TMPDIR");
    return pszFolder != nullptr && *pszFolder != '\0' ? pszFolder : "/tmp";
}

// A hidden name for the unfinished destination in strFolder.
std::string TemporaryName(const std::string& strFolder, const std::string& strTarget, uint32_t nSalt)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string strName(1, '.');
    strName += std::filesystem::path(strTarget).filename().string();
    strName += '.';
    for (int i = 0; i < 8; ++i, nSalt >>= 4)
        strName += DIGITS[nSalt & 15];
    return (std::filesystem::path(strFolder) / strName).string();
}

bool CloseFile(int& nFd)
{
    const int nResult = nFd < 0 ? 0 : close(nFd);
    nFd = -1;
    return nResult == 0;
}

bool PatchAll(int nFd, const uint8_t* pData, size_t nSize, off_t nOffset)
{
    while (nSize > 0) {
        const ssize_t nWritten = pwrite(nFd, pData, nSize, nOffset);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
            return false;
        pData += nWritten;
        nOffset += nWritten;
        nSize -= static_cast<size_t>(nWritten);
    }
    return true;
}

// Up to nSize bytes; 0 at the end or on a failure, whose errno goes to nError.
size_t ReadSome(int nFd, uint8_t* pData, size_t nSize, int& nError)
{
    ssize_t nRead;
    do
        nRead = read(nFd, pData, nSize);
    while (nRead < 0 && errno == EINTR);
    if (nRead < 0) {
        nError = errno;
        return 0;
    }
    return static_cast<size_t>(nRead);
}

bool WriteAll(int nFd, const uint8_t* pData, size_t nSize)
{
    while (nSize > 0) {
        const ssize_t nWritten = write(nFd, pData, nSize);
        if (nWritten < 0 && errno == EINTR)
            continue;
        if (nWritten <= 0)
            return false;
        pData += nWritten;
        nSize -= static_cast<size_t>(nWritten);
    }
    return true;
}

// The owner and group of a file, where the user may set them: only root may
// give a file away, but a user may give it any group of the user's own.
bool CopyOwner(int nFd, const struct stat& status)
{
    return fchown(nFd, status.st_uid, status.st_gid) == 0 || fchown(nFd, static_cast<uid_t>(-1), status.st_gid) == 0;
}

// A rename is on the disk only once its folder is.
void SyncFolder(const std::string& strPath)
{
    const int nFd = open(FolderOf(strPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nFd >= 0) {
        fsync(nFd);
        close(nFd);
    }
}

} // namespace

size_t CodePageLength(const std::string& strPath)
{
    const iconv_t converter = iconv_open("CP932", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return strPath.size();
    size_t nLength = 0;
    for (size_t i = 0; i < strPath.size();) {
        const size_t nChar = std::min(Utf8SequenceLength(static_cast<unsigned char>(strPath[i])), strPath.size() - i);
        char aIn[4];
        char aOut[8];
        std::copy_n(strPath.begin() + static_cast<std::ptrdiff_t>(i), nChar, aIn);
        char* pIn = aIn;
        char* pOut = aOut;
        size_t nIn = nChar;
        size_t nOut = sizeof aOut;
        if (iconv(converter, &pIn, &nIn, &pOut, &nOut) != static_cast<size_t>(-1) && nIn == 0) {
            nLength += sizeof aOut - nOut;
        } else {
            nLength += nChar;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
        i += nChar;
    }
    iconv_close(converter);
    return nLength;
}

bool CFileSource::Open(const std::string& strPath)
{
    Close();
    m_strPath = strPath;
    m_nError = 0;
    m_nFd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_nFd < 0) {
        m_nError = errno;
        return false;
    }
    struct stat status {};
    m_bStream = fstat(m_nFd, &status) == 0 && !S_ISREG(status.st_mode);
    return true;
}

size_t CFileSource::Read(uint8_t* pData, size_t nSize)
{
    return ReadSome(m_nFd, pData, nSize, m_nError);
}

bool CFileSource::Seek(uint64_t nSize)
{
    return nSize <= static_cast<uint64_t>(INT64_MAX) && lseek(m_nFd, static_cast<off_t>(nSize), SEEK_CUR) >= 0;
}

void CFileSource::Close()
{
    CloseFile(m_nFd);
}

bool CFileSink::Fail()
{
    m_nError = errno;
    Discard();
    return false;
}

bool CFileSink::Create(const std::string& strPath)
{
    Discard();
    m_strPath = strPath;
    m_strTarget.clear();
    m_nError = 0;
    m_bReplacing = m_bCopyOver = false;
    m_nSize = 0;
    if (!std::filesystem::path(strPath).has_filename()) {
        errno = EISDIR;
        return Fail();
    }

    struct stat status {};
    const bool bExists = stat(strPath.c_str(), &status) == 0;
    if (!bExists && errno != ENOENT)
        return Fail();
    if (bExists && !S_ISREG(status.st_mode)) {
        m_nFd = open(strPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        return m_nFd >= 0 || Fail();
    }

    m_strTarget = FollowLinks(strPath);
    if (!bExists)
        return OpenTemporary(FolderOf(m_strTarget)) || Fail();

    // Whatever may not be written is refused now, as opening it for writing
    // would refuse it, before anything is rendered.
    m_bReplacing = true;
    m_nTargetFd = open(m_strTarget.c_str(), O_WRONLY | O_CLOEXEC);
    if (m_nTargetFd < 0)
        return Fail();
    if (!OpenTemporary(FolderOf(m_strTarget))) {
        if (!OpenTemporary(TemporaryFolder()))
            return Fail();
        m_bCopyOver = true;
    }
    // The owner first: giving a file away clears its set-user-id bit.
    CopyOwner(m_nFd, status);
    fchmod(m_nFd, status.st_mode & 07777);
    return true;
}

bool CFileSink::OpenTemporary(const std::string& strFolder)
{
    std::random_device random;
    for (int nTry = 0; nTry < 64; ++nTry) {
        m_strTemp = TemporaryName(strFolder, m_strTarget, random());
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
    if (!WriteAll(m_nFd, pData, nSize)) {
        m_nError = errno;
        return false;
    }
    m_nSize += static_cast<off_t>(nSize);
    return true;
}

bool CFileSink::Patch(uint64_t nOffset, const uint8_t* pData, size_t nSize)
{
    if (!CanPatch())
        return false;
    if (!PatchAll(m_nFd, pData, nSize, static_cast<off_t>(nOffset))) {
        m_nError = errno;
        return false;
    }
    return true;
}

bool CFileSink::Commit()
{
    if (m_strTemp.empty())
        return CloseFile(m_nFd) || Fail();
    // A file that replaces another is on the disk before it takes its place.
    if ((m_bReplacing && fsync(m_nFd) != 0) || !CloseFile(m_nFd))
        return Fail();
    if (!m_bCopyOver) {
        if (std::rename(m_strTemp.c_str(), m_strTarget.c_str()) == 0) {
            m_strTemp.clear();
            CloseFile(m_nTargetFd);
            if (m_bReplacing)
                SyncFolder(m_strTarget);
            return true;
        }
        // A file that may be written but not replaced is written over.
        if (!m_bReplacing)
            return Fail();
    }
    return CopyOver();
}

// Copies the complete render over the file that is there. The space is
// reserved first where the file system can, so that a full disk stops the
// copy before it has changed anything.
bool CFileSink::CopyOver()
{
    if (fallocate(m_nTargetFd, FALLOC_FL_KEEP_SIZE, 0, m_nSize) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        return Fail();
    const int nIn = open(m_strTemp.c_str(), O_RDONLY | O_CLOEXEC);
    if (nIn < 0)
        return Fail();
    auto pBuffer = std::make_unique<uint8_t[]>(COPY_BUFFER_SIZE);
    bool bCopied = lseek(m_nTargetFd, 0, SEEK_SET) == 0;
    while (bCopied) {
        const ssize_t nRead = read(nIn, pBuffer.get(), COPY_BUFFER_SIZE);
        if (nRead < 0 && errno == EINTR)
            continue;
        if (nRead <= 0) {
            bCopied = nRead == 0;
            break;
        }
        bCopied = WriteAll(m_nTargetFd, pBuffer.get(), static_cast<size_t>(nRead));
    }
    bCopied = bCopied && ftruncate(m_nTargetFd, m_nSize) == 0 && fsync(m_nTargetFd) == 0;
    const int nError = errno;
    close(nIn);
    if (!bCopied) {
        errno = nError;
        return Fail();
    }
    const bool bClosed = CloseFile(m_nTargetFd);
    unlink(m_strTemp.c_str());
    m_strTemp.clear();
    return bClosed || Fail();
}

void CFileSink::Discard()
{
    CloseFile(m_nFd);
    CloseFile(m_nTargetFd);
    if (!m_strTemp.empty())
        unlink(m_strTemp.c_str());
    m_strTemp.clear();
}

CDescriptorSource::CDescriptorSource(int nFd, std::string strName) : m_nFd(nFd), m_strName(std::move(strName))
{
    struct stat status {};
    m_bStream = fstat(m_nFd, &status) != 0 || !S_ISREG(status.st_mode);
}

size_t CDescriptorSource::Read(uint8_t* pData, size_t nSize)
{
    return m_bClosed ? 0 : ReadSome(m_nFd, pData, nSize, m_nError);
}

bool CDescriptorSource::Seek(uint64_t nSize)
{
    return !m_bStream && !m_bClosed && nSize <= static_cast<uint64_t>(INT64_MAX)
        && lseek(m_nFd, static_cast<off_t>(nSize), SEEK_CUR) >= 0;
}

CDescriptorSink::CDescriptorSink(int nFd, std::string strName) : m_nFd(nFd), m_strName(std::move(strName))
{
    struct stat status {};
    const int nFlags = fcntl(m_nFd, F_GETFL);
    if (fstat(m_nFd, &status) == 0 && S_ISREG(status.st_mode) && nFlags >= 0 && (nFlags & O_APPEND) == 0)
        m_nStart = lseek(m_nFd, 0, SEEK_CUR);
}

bool CDescriptorSink::Write(const uint8_t* pData, size_t nSize)
{
    if (m_bDiscarded)
        return false;
    if (!WriteAll(m_nFd, pData, nSize)) {
        m_nError = errno;
        return false;
    }
    return true;
}

bool CDescriptorSink::Patch(uint64_t nOffset, const uint8_t* pData, size_t nSize)
{
    if (!CanPatch())
        return false;
    if (!PatchAll(m_nFd, pData, nSize, m_nStart + static_cast<off_t>(nOffset))) {
        m_nError = errno;
        return false;
    }
    return true;
}
