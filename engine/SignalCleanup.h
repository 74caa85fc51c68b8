#pragma once

// The files a program must not leave behind when a signal ends it: the hidden
// file a render writes before it takes its destination's place, and a host's
// own (the desktop program's preview file). Signals are delivered to the
// process, not to an object, so the list of such files is the one thing here
// kept for the whole process; each entry belongs to the object that recorded
// it. The handler is async-signal-safe: it removes the recorded files and
// ends the process as the signal would have, nothing more.

#include <csignal>
#include <string>

// Makes every catchable signal whose default action ends the process (INT,
// TERM, HUP, QUIT, PIPE, ALRM, USR1, USR2, XCPU, VTALRM, PROF, IO, PWR, SYS,
// the real-time signals and the like) first remove the recorded files, then
// end the process as that signal would have. A signal whose action is not the
// default when this is called (ignored under nohup, or taken by a sanitizer)
// is left as it is. A file-size limit no longer ends the process: the write
// fails with EFBIG and the render reports it. A program calls it once, at
// its start.
void RemoveTemporaryFilesOnSignals();

// A stretch of work that no ending signal interrupts: on this thread the
// signals wait until the stretch ends, and a signal that reaches another
// thread waits for it before it removes anything. For the moment between
// making a file and recording it, and for writing over a file in place, which
// once begun must be completed. Keep it short and free of anything that may
// wait for another process.
class CSignalHold {
public:
    CSignalHold();
    ~CSignalHold();
    CSignalHold(const CSignalHold&) = delete;
    CSignalHold& operator=(const CSignalHold&) = delete;

private:
    sigset_t m_oldMask{};
};

// Records a path for as long as it lives, to be removed on an ending signal.
// Recording may fail (a path longer than the system allows, or too many at
// once): the file is then only not removed on a signal. A file made and
// recorded inside one CSignalHold is never left behind.
class CRemoveOnSignal {
public:
    CRemoveOnSignal() = default;
    explicit CRemoveOnSignal(const std::string& strPath);
    ~CRemoveOnSignal();

    CRemoveOnSignal(const CRemoveOnSignal&) = delete;
    CRemoveOnSignal& operator=(const CRemoveOnSignal&) = delete;

    // Records strPath in place of what was recorded; empty records nothing.
    void Reset(const std::string& strPath = {});

private:
    int m_nSlot = -1;
};
