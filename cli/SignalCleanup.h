#pragma once

// The temporary files of the renders in progress, removed when a signal ends
// the program. A signal handler can reach only what is set up before it
// runs, so the paths are kept in slots made when the program starts, one per
// render that may run at once, and the handler does nothing but remove them
// and end the program as the signal would.

#include <csignal>
#include <string>

// Installs the handlers: every signal whose default action ends the process
// (INT, TERM, HUP, QUIT, PIPE, ALRM, USR1, USR2) removes the temporary files
// and is raised again with that action. A file-size limit (XFSZ) is ignored,
// so that the write fails and the render reports it.
void InstallSignalCleanup();

// A render's hold on a slot, from just before its temporary file is made
// until the file has been renamed or removed.
class CTemporaryFileGuard {
public:
    CTemporaryFileGuard() = default;
    ~CTemporaryFileGuard() { Release(); }
    CTemporaryFileGuard(const CTemporaryFileGuard&) = delete;
    CTemporaryFileGuard& operator=(const CTemporaryFileGuard&) = delete;

    // Call around the making of the file: Begin holds the signals off this
    // thread and keeps the handler from sweeping while a file is made but
    // not yet recorded; Record keeps its path (empty: none) and lets them in.
    void Begin();
    void Record(const std::string& strPath);

    // The file is gone (renamed into place or removed).
    void Release();

private:
    int m_nSlot = -1;
    bool m_bMaking = false;
    sigset_t m_oldMask{};
};
