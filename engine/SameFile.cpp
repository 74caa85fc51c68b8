/*
 * Compares files by device and inode as stat reports them, so spelling and links do not matter.
 * Both id lookups pass their stat result through one filter that admits regular files only. For a
 * path with nothing there yet, the id is built from the folder and the name, after its links have
 * been followed by hand.
 */
#include "engine/SameFile.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links in a row that are followed before a destination is taken as it is
// written; the system refuses more.
constexpr int MAX_LINKS = 40;

// The result is tested first: after a failed call, status holds nothing to judge.
std::optional<CFileId> RegularFile(int nResult, const struct stat& status)
{
    if (nResult != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return CFileId{status.st_dev, status.st_ino};
}

} // namespace

std::optional<CFileId> FileIdOf(const std::string& strPath)
{
    struct stat status {};
    const int nResult = stat(strPath.c_str(), &status);
    return RegularFile(nResult, status);
}

std::optional<CFileId> FileIdOfDescriptor(int nFd)
{
    struct stat status {};
    const int nResult = fstat(nFd, &status);
    return RegularFile(nResult, status);
}

bool IsSameFile(const std::string& strFirst, const std::string& strSecond)
{
    const std::optional<CFileId> first = FileIdOf(strFirst);
    // The test of first keeps two missing files, both nullopt, from comparing equal.
    return first && first == FileIdOf(strSecond);
}

std::string FollowLinks(std::string strPath)
{
    for (int nLinks = 0; nLinks < MAX_LINKS; ++nLinks) {
        struct stat status {};
        if (lstat(strPath.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return strPath;
        // Some links, such as those under /proc, report size 0; they get 4096 bytes of room.
        std::string strTarget(static_cast<size_t>(status.st_size > 0 ? status.st_size : 4096), '\0');
        const ssize_t nLength = readlink(strPath.c_str(), strTarget.data(), strTarget.size());
        if (nLength < 0 || static_cast<size_t>(nLength) > strTarget.size())
            return strPath;
        strTarget.resize(static_cast<size_t>(nLength));
        const std::filesystem::path target(strTarget);
        // A link a/b to c.wav gives a/c.wav; an absolute target replaces the whole path.
        strPath = target.is_absolute() ? strTarget
                                       : (std::filesystem::path(strPath).parent_path() / target).string();
    }
    return strPath;
}

std::optional<COutputId> OutputIdOf(const std::string& strPath)
{
    struct stat status {};
    if (stat(strPath.c_str(), &status) == 0)
        return COutputId{{status.st_dev, status.st_ino}, {}};
    // ENOENT also covers a dangling link, which is resolved below. Other errors give no id.
    if (errno != ENOENT)
        return std::nullopt;
    // The folder as the system finds it, links and ".." taken as they lead.
    const std::filesystem::path target(FollowLinks(strPath));
    const std::string strName = target.filename().string();
    const std::filesystem::path folder = target.parent_path();
    struct stat folderStatus {};
    if (strName.empty() || strName == "." || strName == ".."
        || stat(folder.empty() ? "." : folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode))
        return std::nullopt;
    return COutputId{{folderStatus.st_dev, folderStatus.st_ino}, strName};
}

std::string SameFileDetail(const std::string& strDestName, const std::string& strSourceName)
{
    return strDestName + ": the same file as " + strSourceName;
}
