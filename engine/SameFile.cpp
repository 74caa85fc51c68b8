#include "engine/SameFile.h"

#include <sys/stat.h>

namespace {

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
    return first && first == FileIdOf(strSecond);
}

std::string SameFileDetail(const std::string& strDestName, const std::string& strSourceName)
{
    return strDestName + ": the same file as " + strSourceName;
}
