#pragma once

// The terminal as the renders of a request share it: one progress bar for
// all of them on stderr, and the lines each render prints when it ends.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// One bar on the terminal for every render of the request, drawn once they
// have run long enough to need one. Every report comes under its lock, and
// the lines the renders print take the same lock.
class CConsole {
public:
    CConsole(size_t nJobs, bool bShowProgress) : m_afDone(nJobs, 0.0), m_bShowProgress(bShowProgress) {}

    // Render nJob has read nDone of nTotal bytes; nTotal is 0 for a stream
    // of unknown length.
    void Progress(size_t nJob, uint64_t nDone, uint64_t nTotal);

    // Prints on stderr and on stdout, the bar cleared first; nFinishedJob,
    // where given, counts as done from now on.
    void Print(const std::string& strErr, const std::string& strOut, size_t nFinishedJob = SIZE_MAX);

private:
    void Clear();
    void Draw();

    std::mutex m_mutex;
    std::vector<double> m_afDone; // each render's share done
    uint64_t m_nStreamBytes = 0;
    bool m_bShowProgress;
    bool m_bShown = false;
    int m_nShown = 0;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};
