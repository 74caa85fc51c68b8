#pragma once

// The files the desktop program must not leave behind when a signal ends it:
// the preview file and the hidden file a render writes before it renames it
// into place. Signals are delivered to the process, not to an object, so the
// list of such files is the one thing here kept for the whole process; each
// entry belongs to the object that registered it.

#include <string>

// Makes every catchable signal whose default action ends the process (INT,
// TERM, HUP, QUIT, PIPE, ALRM, USR1, USR2 and the like) first remove the
// registered files, then end the process as that signal would have. Signals
// the process was started with ignored (nohup) stay ignored. A file-size
// limit no longer kills the process: the write fails and the render reports
// it. Call once, before any file is registered.
void RemoveTemporaryFilesOnSignals();

// Registers a path for as long as it lives. Registering may fail (a path
// longer than the system allows, or too many at once): the file is then only
// not removed on a signal.
class CRemoveOnSignal {
public:
    CRemoveOnSignal() = default;
    explicit CRemoveOnSignal(const std::string& strPath);
    ~CRemoveOnSignal();

    CRemoveOnSignal(const CRemoveOnSignal&) = delete;
    CRemoveOnSignal& operator=(const CRemoveOnSignal&) = delete;

    // Registers strPath in place of what was registered; empty registers nothing.
    void Reset(const std::string& strPath = {});

private:
    int m_nSlot = -1;
};
