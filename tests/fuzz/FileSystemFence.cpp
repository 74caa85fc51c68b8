// The functions are defined here in place of the C library's, which they
// call through dlsym when no fence stands. This file includes none of the
// headers that declare them, so the definitions need not repeat each
// declaration's attributes; the types are spelled as Linux has them.

#include "tests/fuzz/FileSystemFence.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>
#include <cstddef>

namespace {

thread_local void (*t_pfnOnCall)(const char*) = nullptr;

template <typename TFunction>
TFunction Real(const char* pszName)
{
    return reinterpret_cast<TFunction>(dlsym(RTLD_NEXT, pszName));
}

void Check(const char* pszFunction)
{
    if (t_pfnOnCall != nullptr)
        t_pfnOnCall(pszFunction);
}

} // namespace

namespace kilnmoor::fuzz {

CFileSystemFence::CFileSystemFence(void (*pfnOnCall)(const char*))
{
    t_pfnOnCall = pfnOnCall;
}

CFileSystemFence::~CFileSystemFence()
{
    t_pfnOnCall = nullptr;
}

} // namespace kilnmoor::fuzz

#define KILNMOOR_FENCED(RESULT, NAME, PARAMS, ARGS)                                                                \
    extern "C" RESULT NAME PARAMS                                                                                  \
    {                                                                                                              \
        Check(#NAME);                                                                                              \
        static const auto s_pfnReal = Real<RESULT(*) PARAMS>(#NAME);                                               \
        return s_pfnReal ARGS;                                                                                     \
    }

// mode_t; the results of stat and statx are passed through untouched.
using mode_type = unsigned int;

// <fcntl.h> declares struct stat and struct statx, whose names the functions share.
#pragma GCC diagnostic ignored "-Wshadow"

KILNMOOR_FENCED(int, stat, (const char* pszPath, void* pStatus), (pszPath, pStatus))
KILNMOOR_FENCED(int, lstat, (const char* pszPath, void* pStatus), (pszPath, pStatus))
KILNMOOR_FENCED(int, fstatat, (int nFd, const char* pszPath, void* pStatus, int nFlags),
                (nFd, pszPath, pStatus, nFlags))
KILNMOOR_FENCED(int, statx, (int nFd, const char* pszPath, int nFlags, unsigned nMask, void* pStatus),
                (nFd, pszPath, nFlags, nMask, pStatus))
KILNMOOR_FENCED(int, access, (const char* pszPath, int nMode), (pszPath, nMode))
KILNMOOR_FENCED(int, faccessat, (int nFd, const char* pszPath, int nMode, int nFlags), (nFd, pszPath, nMode, nFlags))
KILNMOOR_FENCED(char*, realpath, (const char* pszPath, char* pszResolved), (pszPath, pszResolved))
KILNMOOR_FENCED(long, readlink, (const char* pszPath, char* pszTarget, size_t nSize), (pszPath, pszTarget, nSize))
KILNMOOR_FENCED(char*, getcwd, (char* pszBuffer, size_t nSize), (pszBuffer, nSize))
KILNMOOR_FENCED(int, chdir, (const char* pszPath), (pszPath))
KILNMOOR_FENCED(int, isatty, (int nFd), (nFd))
KILNMOOR_FENCED(void*, opendir, (const char* pszPath), (pszPath))
KILNMOOR_FENCED(int, mkdir, (const char* pszPath, mode_type nMode), (pszPath, nMode))
KILNMOOR_FENCED(int, unlink, (const char* pszPath), (pszPath))
KILNMOOR_FENCED(int, remove, (const char* pszPath), (pszPath))
KILNMOOR_FENCED(int, rename, (const char* pszFrom, const char* pszTo), (pszFrom, pszTo))
KILNMOOR_FENCED(int, link, (const char* pszFrom, const char* pszTo), (pszFrom, pszTo))
KILNMOOR_FENCED(int, symlink, (const char* pszTarget, const char* pszPath), (pszTarget, pszPath))
KILNMOOR_FENCED(int, truncate, (const char* pszPath, long nSize), (pszPath, nSize))

// open and openat take a mode only when they create.
extern "C" int open(const char* pszPath, int nFlags, ...)
{
    Check("open");
    va_list args;
    va_start(args, nFlags);
    const mode_type nMode = (nFlags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, mode_type) : 0;
    va_end(args);
    static const auto s_pfnReal = Real<int (*)(const char*, int, ...)>("open");
    return s_pfnReal(pszPath, nFlags, nMode);
}

extern "C" int openat(int nFd, const char* pszPath, int nFlags, ...)
{
    Check("openat");
    va_list args;
    va_start(args, nFlags);
    const mode_type nMode = (nFlags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, mode_type) : 0;
    va_end(args);
    static const auto s_pfnReal = Real<int (*)(int, const char*, int, ...)>("openat");
    return s_pfnReal(nFd, pszPath, nFlags, nMode);
}
