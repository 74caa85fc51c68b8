#pragma once

// The one rule for "the same file": two names reach one regular file when,
// links followed, they have the same device and inode. Spellings, symbolic
// links and hard links all count; a file that does not exist is no other.
// Two destinations are one output by the same rule, and also when both
// would create one new file.

#include <compare>
#include <optional>
#include <string>
#include <sys/types.h>

struct CFileId {
    dev_t nDevice = 0;
    ino_t nInode = 0;

    auto operator<=>(const CFileId&) const = default;
};

// The regular file a path reaches, links followed; nullopt for anything else.
std::optional<CFileId> FileIdOf(const std::string& strPath);
// The regular file an open descriptor reads or writes (standard input).
std::optional<CFileId> FileIdOfDescriptor(int nFd);

// Whether both paths reach one regular file.
bool IsSameFile(const std::string& strFirst, const std::string& strSecond);

// The file a render writing strPath writes: strPath once every symbolic link
// on its last component is followed, a relative target counting from its
// link's folder. A dangling link leads to the file it names, which the
// render creates.
std::string FollowLinks(std::string strPath);

// What a render writing a path writes, as FollowLinks leads it: the file
// there, of any kind, or for one not there yet, its name in the folder it
// would be created in. Two paths with the same id are one output, however
// they are spelt or linked.
struct COutputId {
    CFileId file;        // the file, or the folder of a new one
    std::string strName; // the new file's name; empty for a file that is there

    auto operator<=>(const COutputId&) const = default;
};

// nullopt where the path leads nowhere a file could be: a folder that is
// not there, or a name that is a folder's ("take/", "..").
std::optional<COutputId> OutputIdOf(const std::string& strPath);

// What a refusal to write strDestName over strSourceName tells after the
// fixed text, the two named as the messages name them.
std::string SameFileDetail(const std::string& strDestName, const std::string& strSourceName);
