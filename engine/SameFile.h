#pragma once

// The one rule for "the same file": two names reach one regular file when,
// links followed, they have the same device and inode. Spellings, symbolic
// links and hard links all count; a file that does not exist is no other.

#include <optional>
#include <string>
#include <sys/types.h>

struct CFileId {
    dev_t nDevice = 0;
    ino_t nInode = 0;

    bool operator==(const CFileId&) const = default;
};

// The regular file a path reaches, links followed; nullopt for anything else.
std::optional<CFileId> FileIdOf(const std::string& strPath);
// The regular file an open descriptor reads or writes (standard input).
std::optional<CFileId> FileIdOfDescriptor(int nFd);

// Whether both paths reach one regular file.
bool IsSameFile(const std::string& strFirst, const std::string& strSecond);

// What a refusal to write strDestName over strSourceName tells after the
// fixed text, the two named as the messages name them.
std::string SameFileDetail(const std::string& strDestName, const std::string& strSourceName);
