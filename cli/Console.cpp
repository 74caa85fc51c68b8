/*
 * Keeps one progress line on stderr for several jobs and prints their messages without mixing the
 * two. Progress and Print take m_mutex and then call Draw or Clear, which do not lock and rely on
 * the caller holding it. m_bShown tells Clear whether there is a line to erase.
 */
#include "cli/Console.h"

#include <cstdio>

void CConsole::Progress(size_t nJob, uint64_t nDone, uint64_t nTotal)
{
    if (!m_bShowProgress)
        return;
    const std::lock_guard lock(m_mutex);
    m_afDone[nJob] = nTotal == 0 ? 0.0 : static_cast<double>(nDone) / static_cast<double>(nTotal);
    m_nStreamBytes = nTotal == 0 ? nDone : m_nStreamBytes;
    Draw();
}

void CConsole::Print(const std::string& strErr, const std::string& strOut, size_t nFinishedJob)
{
    const std::lock_guard lock(m_mutex);
    Clear();
    if (nFinishedJob != SIZE_MAX)
        m_afDone[nFinishedJob] = 1.0;
    std::fputs(strErr.c_str(), stderr);
    std::fflush(stderr);
    std::fputs(strOut.c_str(), stdout);
    std::fflush(stdout);
}

void CConsole::Clear()
{
    if (m_bShown)
        std::fprintf(stderr, "\r\033[K");
    m_bShown = false;
}

void CConsole::Draw()
{
    using namespace std::chrono;
    if (!m_bShown && steady_clock::now() - m_start < milliseconds(300))
        return;
    double fDone = 0.0;
    for (double fJob : m_afDone)
        fDone += fJob;
    // The mean share of the jobs, cut to a whole percent: shares of 1, 1, 0.5 and 0 give 250 / 4 =
    // 62.
    const int nPercent = static_cast<int>(fDone * 100.0 / static_cast<double>(m_afDone.size()));
    // A stream of unknown length shows how much has gone through.
    const bool bStream = m_afDone.size() == 1 && m_nStreamBytes != 0;
    // Megabytes are kept as negative numbers, 0 as -1 and 5 as -6, so a count cannot be mistaken
    // for a percentage already shown.
    const int nShown = bStream ? -1 - static_cast<int>(m_nStreamBytes >> 20) : nPercent;
    if (m_bShown && nShown == m_nShown)
        return;
    m_bShown = true;
    m_nShown = nShown;
    constexpr int WIDTH = 40;
    if (bStream) {
        std::fprintf(stderr, "\r%llu MB", static_cast<unsigned long long>(m_nStreamBytes >> 20));
    } else {
        const int nFilled = nPercent * WIDTH / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<size_t>(nFilled), '#').c_str(),
                     std::string(static_cast<size_t>(WIDTH - nFilled), ' ').c_str(), nPercent);
    }
    std::fflush(stderr);
}
