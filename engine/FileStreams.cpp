#include "engine/FileStreams.h"

#include "engine/FilePermissions.h"
#include "engine/SameFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t COPY_BUFFER_SIZE = 128 * 1024;
// How often a stream that waits for a pipe or a device looks at its stop.
constexpr int STOP_LOOK_MS = 50;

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

// The longest name a file in strFolder may have.
size_t NameMax(const std::string& strFolder)
{
    const long nMax = pathconf(strFolder.c_str(), _PC_NAME_MAX);
    return nMax > 0 ? static_cast<size_t>(nMax) : NAME_MAX;
}

// A hidden name for the unfinished destination in strFolder: a dot, the
// destination's name and a dot with eight random digits. Where that would be
// longer than the folder allows, the destination's name is cut short, at a
// whole UTF-8 character.
std::string TemporaryName(const std::string& strFolder, const std::string& strTarget, uint32_t nSalt)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    constexpr size_t ADDED = 10; // the two dots and the digits
    std::string strName = std::filesystem::path(strTarget).filename().string();
    const size_t nMax = NameMax(strFolder);
    if (strName.size() + ADDED > nMax) {
        size_t nKeep = nMax > ADDED ? nMax - ADDED : 0;
        while (nKeep > 0 && (static_cast<unsigned char>(strName[nKeep]) & 0xC0) == 0x80)
            --nKeep;
        strName.resize(nKeep);
    }
    strName.insert(strName.begin(), '.');
    strName += '.';
    for (int i = 0; i < 8; ++i, nSalt >>= 4)
        strName += DIGITS[nSalt & 15];
    return (std::filesystem::path(strFolder) / strName).string();
}

// The length of a regular file open at nFd, from where the descriptor stands.
std::optional<uint64_t> RegularLength(int nFd)
{
    struct stat status {};
    if (fstat(nFd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const off_t nAt = lseek(nFd, 0, SEEK_CUR);
    return static_cast<uint64_t>(std::max<off_t>(0, status.st_size - std::max<off_t>(0, nAt)));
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

// Waits until nFd is ready for nEvents (POLLIN, POLLOUT), or has hung up or
// failed, which the next read or write tells. False, with errno ECANCELED,
// when stop is set first.
bool WaitUntilReady(int nFd, short nEvents, const std::atomic<bool>& stop)
{
    pollfd watched{nFd, nEvents, 0};
    while (!stop) {
        const int nReady = poll(&watched, 1, STOP_LOOK_MS);
        if (nReady > 0 || (nReady < 0 && errno != EINTR))
            return true;
    }
    errno = ECANCELED;
    return false;
}

// Opens the pipe or device strPath for writing without waiting for a
// reader, which opening a pipe would: until one comes, or stop is set.
int OpenWithoutWaiting(const std::string& strPath, const std::atomic<bool>& stop)
{
    for (;;) {
        const int nFd = open(strPath.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        // ENXIO: a pipe with no reader yet.
        if (nFd >= 0 || errno != ENXIO)
            return nFd;
        if (stop) {
            errno = ECANCELED;
            return -1;
        }
        poll(nullptr, 0, STOP_LOOK_MS);
    }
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

// A rename is on the disk only once its folder is.
void SyncFolder(const std::string& strFolder)
{
    const int nFd = open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nFd >= 0) {
        fsync(nFd);
        close(nFd);
    }
}

} // namespace

bool CFileSource::Open(const std::string& strPath, const std::string& strName, const std::atomic<bool>* pStop)
{
    Close();
    m_strName = strName.empty() ? strPath : strName;
    m_nError = 0;
    // A pipe opened without waiting waits for its writer in Read, where
    // the stop is seen. A regular file never waits.
    m_nFd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (pStop != nullptr ? O_NONBLOCK : 0));
    if (m_nFd < 0) {
        m_nError = errno;
        return false;
    }
    m_length = RegularLength(m_nFd);
    m_bStream = !m_length;
    m_pStop = m_bStream ? pStop : nullptr;
    return true;
}

size_t CFileSource::Read(uint8_t* pData, size_t nSize)
{
    // Until the pipe has something to give, or has lost its writer after
    // having one: before that, a pipe read without waiting would end at once.
    while (m_pStop != nullptr) {
        if (!WaitUntilReady(m_nFd, POLLIN, *m_pStop)) {
            m_nError = errno;
            return 0;
        }
        int nError = 0;
        const size_t nRead = ReadSome(m_nFd, pData, nSize, nError);
        if (nError != EAGAIN) {
            if (nError != 0)
                m_nError = nError;
            return nRead;
        }
    }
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

std::string CFileSink::FailedIn() const
{
    return m_bTemporaryFailed ? "the temporary folder " + m_strTemporaryFolder : std::string();
}

bool CFileSink::FailInTemporaryFolder()
{
    m_bTemporaryFailed = true;
    return Fail();
}

bool CFileSink::Create(const std::string& strPath, const std::string& strName, const std::atomic<bool>* pStop)
{
    Discard();
    m_pStop = nullptr;
    m_strName = strName.empty() ? strPath : strName;
    m_strTarget.clear();
    m_strDamage.clear();
    m_nError = 0;
    m_bReplacing = m_bCopyOver = m_bTemporaryFailed = false;
    m_nSize = 0;

    struct stat status {};
    const bool bExists = stat(strPath.c_str(), &status) == 0;
    if (!bExists && errno != ENOENT)
        return Fail();
    // A name that ends in a slash names a folder: one that is there is no
    // file to write, and one that is not is missing.
    if (!std::filesystem::path(strPath).has_filename()) {
        errno = !bExists ? ENOENT : S_ISDIR(status.st_mode) ? EISDIR : ENOTDIR;
        return Fail();
    }
    if (bExists && !S_ISREG(status.st_mode)) {
        // A pipe waits here for its reader, with every signal let in; or
        // where it may be stopped, without waiting, and for each write.
        if (pStop == nullptr) {
            m_nFd = open(strPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        } else {
            m_nFd = OpenWithoutWaiting(strPath, *pStop);
            m_pStop = pStop;
        }
        return m_nFd >= 0 || Fail();
    }

    m_strTarget = FollowLinks(strPath);
    if (!bExists) {
        m_newFileMode = NewFileMode(FolderOf(m_strTarget));
        return OpenTemporary(FolderOf(m_strTarget)) || Fail();
    }

    // Whatever may not be written is refused now, as opening it for writing
    // would refuse it, before anything is rendered.
    m_bReplacing = true;
    m_nTargetFd = open(m_strTarget.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (m_nTargetFd < 0)
        return Fail();
    if (!OpenTemporary(FolderOf(m_strTarget))) {
        m_strTemporaryFolder = TemporaryFolder();
        m_bCopyOver = true;
        if (!OpenTemporary(m_strTemporaryFolder))
            return FailInTemporaryFolder();
    }
    return true;
}

bool CFileSink::OpenTemporary(const std::string& strFolder)
{
    std::random_device random;
    for (int nTry = 0; nTry < 64; ++nTry) {
        std::string strTemp = TemporaryName(strFolder, m_strTarget, random());
        // Recorded before any signal can end the program with it there.
        const CSignalHold hold;
        // O_EXCL: never open a file that is already there, whoever made it.
        // Its owner alone may read it until it is complete.
        m_nFd = open(strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (m_nFd >= 0) {
            // Moved, not copied: nothing may fail between the file and its name.
            m_strTemp = std::move(strTemp);
            m_removeOnSignal.Reset(m_strTemp);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    return false;
}

bool CFileSink::Write(const uint8_t* pData, size_t nSize)
{
    if (!(m_pStop != nullptr ? WriteWhenReady(pData, nSize) : WriteAll(m_nFd, pData, nSize))) {
        m_nError = errno;
        m_bTemporaryFailed = m_bCopyOver;
        return false;
    }
    m_nSize += static_cast<off_t>(nSize);
    return true;
}

bool CFileSink::WriteWhenReady(const uint8_t* pData, size_t nSize)
{
    while (nSize > 0) {
        if (!WaitUntilReady(m_nFd, POLLOUT, *m_pStop))
            return false;
        const ssize_t nWritten = write(m_nFd, pData, nSize);
        if (nWritten < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (nWritten <= 0)
            return false;
        pData += nWritten;
        nSize -= static_cast<size_t>(nWritten);
    }
    return true;
}

bool CFileSink::Patch(uint64_t nOffset, const uint8_t* pData, size_t nSize)
{
    if (!CanPatch())
        return false;
    if (!PatchAll(m_nFd, pData, nSize, static_cast<off_t>(nOffset))) {
        m_nError = errno;
        m_bTemporaryFailed = m_bCopyOver;
        return false;
    }
    return true;
}

bool CFileSink::Commit()
{
    if (m_strTemp.empty())
        return CloseFile(m_nFd) || Fail();
    if (m_bCopyOver)
        return (CloseFile(m_nFd) || FailInTemporaryFolder()) && CopyOver();
    if (!m_bReplacing)
        return (GiveNewFileMode(m_nFd, m_newFileMode) || Fail()) && TakeThePlace();
    // A file takes the place of another only with everything that says who
    // may open it; where the system would not let it carry all of that (the
    // file is another user's, or its ACL or label cannot be set here), it is
    // made private again and written over the file that is there.
    if (!CopyPermissions(m_nTargetFd, m_nFd)) {
        if (fchmod(m_nFd, 0600) != 0 || !CloseFile(m_nFd))
            return Fail();
        return CopyOver();
    }
    if (TakeThePlace())
        return true;
    // A file that may be written but not replaced is written over, from the
    // hidden file beside it.
    return !m_strTemp.empty() && CopyOver();
}

// Renames the complete hidden file, which has the destination's permissions
// now, into place. A file that replaces another is on the disk before it
// takes its place, and the rename once its folder is.
bool CFileSink::TakeThePlace()
{
    if ((m_bReplacing && fsync(m_nFd) != 0) || !CloseFile(m_nFd))
        return Fail();
    // Named before the rename: after it, nothing may fail.
    const std::string strFolder = FolderOf(m_strTarget);
    if (std::rename(m_strTemp.c_str(), m_strTarget.c_str()) != 0) {
        m_nError = errno;
        if (!m_bReplacing)
            Discard();
        return false;
    }
    m_strTemp.clear();
    m_removeOnSignal.Reset();
    CloseFile(m_nTargetFd);
    if (m_bReplacing)
        SyncFolder(strFolder);
    return true;
}

// Copies the complete render over the file that is there. Once begun, the
// copy is completed before a signal may end the program: the file is the old
// one or the new one, never some of each. The space is reserved first where
// the file system can, so that a full disk stops the copy before it has
// changed anything. Should the file system still fail part-way, the file is
// cut where the copy stopped, freeing the space reserved beyond it, and the
// failure says that it is damaged.
bool CFileSink::CopyOver()
{
    const CSignalHold hold;
    // All the memory the copy needs, taken before it changes anything: what
    // fails once it has begun must still be told.
    auto pBuffer = std::make_unique<uint8_t[]>(COPY_BUFFER_SIZE);
    m_strDamage.reserve(160);
    struct stat before {};
    const bool bReserved = fstat(m_nTargetFd, &before) == 0
        && (fallocate(m_nTargetFd, FALLOC_FL_KEEP_SIZE, 0, m_nSize) == 0 || errno == EOPNOTSUPP || errno == ENOSYS);
    off_t nCopied = 0;
    const auto fail = [&] {
        const int nError = errno;
        // Nothing stays reserved beyond the file's end.
        if (nCopied > 0 || bReserved)
            static_cast<void>(ftruncate(m_nTargetFd, nCopied > 0 ? nCopied : before.st_size));
        if (nCopied > 0) {
            // Numbers of up to 15 digits need no memory of their own.
            m_strDamage = "it is damaged now: only the first ";
            m_strDamage += std::to_string(nCopied);
            m_strDamage += " of the new file's ";
            m_strDamage += std::to_string(m_nSize);
            m_strDamage += " bytes were written over it";
        }
        errno = nError;
        return Fail();
    };
    if (!bReserved)
        return Fail();
    const int nIn = open(m_strTemp.c_str(), O_RDONLY | O_CLOEXEC);
    if (nIn < 0) {
        m_bTemporaryFailed = m_bCopyOver;
        return fail();
    }
    int nReadError = 0;
    bool bWritten = true;
    for (size_t nRead; bWritten && (nRead = ReadSome(nIn, pBuffer.get(), COPY_BUFFER_SIZE, nReadError)) > 0;) {
        // Counted write by write, so that a failure knows what it changed.
        for (size_t nDone = 0; bWritten && nDone < nRead;) {
            const ssize_t nWritten = pwrite(m_nTargetFd, pBuffer.get() + nDone, nRead - nDone, nCopied);
            if (nWritten < 0 && errno == EINTR)
                continue;
            if (nWritten == 0)
                errno = EIO;
            bWritten = nWritten > 0;
            nDone += bWritten ? static_cast<size_t>(nWritten) : 0;
            nCopied += bWritten ? nWritten : 0;
        }
    }
    const int nError = errno;
    close(nIn);
    errno = nError;
    if (!bWritten)
        return fail();
    if (nReadError != 0 || nCopied != m_nSize) {
        m_bTemporaryFailed = m_bCopyOver;
        errno = nReadError != 0 ? nReadError : EIO;
        return fail();
    }
    if (ftruncate(m_nTargetFd, m_nSize) != 0 || fsync(m_nTargetFd) != 0)
        return fail();
    const bool bClosed = CloseFile(m_nTargetFd);
    unlink(m_strTemp.c_str());
    m_strTemp.clear();
    m_removeOnSignal.Reset();
    return bClosed || Fail();
}

void CFileSink::Discard()
{
    CloseFile(m_nFd);
    CloseFile(m_nTargetFd);
    if (!m_strTemp.empty())
        unlink(m_strTemp.c_str());
    m_strTemp.clear();
    m_removeOnSignal.Reset();
}

CDescriptorSource::CDescriptorSource(int nFd, std::string strName)
    : m_nFd(nFd), m_length(RegularLength(nFd)), m_strName(std::move(strName))
{
    m_bStream = !m_length;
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
