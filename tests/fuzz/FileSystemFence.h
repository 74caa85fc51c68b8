#pragma once

// Catches code that reaches the file system where it must not: while a fence
// stands in a thread, every call of that thread to the C library's file
// functions (opening, stat, links, folders, the working folder, terminals)
// is reported to the fence's handler, which is expected not to return.
// Without a fence they go to the C library as usual.

namespace kilnmoor::fuzz {

class CFileSystemFence {
public:
    explicit CFileSystemFence(void (*pfnOnCall)(const char* pszFunction));
    ~CFileSystemFence();
    CFileSystemFence(const CFileSystemFence&) = delete;
    CFileSystemFence& operator=(const CFileSystemFence&) = delete;
};

} // namespace kilnmoor::fuzz
