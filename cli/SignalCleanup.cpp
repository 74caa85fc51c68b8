#include "cli/SignalCleanup.h"

#include "cli/CommandLine.h"

#include <atomic>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};
constexpr size_t PATH_BYTES = 4096;

enum ESlotState : int { SLOT_FREE, SLOT_TAKEN, SLOT_RECORDED };

struct CSlot {
    std::atomic<int> nState{SLOT_FREE};
    char szPath[PATH_BYTES];
};

// Program-wide, as only such state reaches a signal handler; the atomics are
// lock-free, so the handler may read them.
CSlot g_aSlots[MAX_JOBS];
// Threads between making a temporary file and recording its path.
std::atomic<int> g_nMaking{0};
std::atomic<bool> g_bEnding{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

sigset_t EndingSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int nSignal : ENDING_SIGNALS)
        sigaddset(&signals, nSignal);
    return signals;
}

// Async-signal-safe: atomics, unlink, sigaction and raise alone. Once it has
// started no new temporary file is made, and one being made is waited for,
// so every file that exists is in a slot when they are swept.
extern "C" void OnEndingSignal(int nSignal)
{
    g_bEnding.store(true);
    while (g_nMaking.load() != 0) {
    }
    for (CSlot& slot : g_aSlots) {
        if (slot.nState.load() == SLOT_RECORDED)
            unlink(slot.szPath);
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(nSignal, &action, nullptr);
    // Blocked until the handler returns, then delivered with its own action.
    raise(nSignal);
}

} // namespace

void InstallSignalCleanup()
{
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    action.sa_mask = EndingSignals();
    action.sa_flags = SA_RESTART;
    for (int nSignal : ENDING_SIGNALS)
        sigaction(nSignal, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

void CTemporaryFileGuard::Begin()
{
    const sigset_t signals = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &signals, &m_oldMask);
    g_nMaking.fetch_add(1);
    if (g_bEnding.load()) {
        // The program is being ended by a signal; this render waits for it.
        g_nMaking.fetch_sub(1);
        for (;;)
            pause();
    }
    m_bMaking = true;
}

void CTemporaryFileGuard::Record(const std::string& strPath)
{
    if (!m_bMaking)
        return;
    if (!strPath.empty() && strPath.size() < PATH_BYTES) {
        for (size_t nSlot = 0; nSlot < MAX_JOBS && m_nSlot < 0; ++nSlot) {
            int nFree = SLOT_FREE;
            if (g_aSlots[nSlot].nState.compare_exchange_strong(nFree, SLOT_TAKEN)) {
                std::memcpy(g_aSlots[nSlot].szPath, strPath.c_str(), strPath.size() + 1);
                g_aSlots[nSlot].nState.store(SLOT_RECORDED);
                m_nSlot = static_cast<int>(nSlot);
            }
        }
    }
    m_bMaking = false;
    g_nMaking.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &m_oldMask, nullptr);
}

void CTemporaryFileGuard::Release()
{
    Record({});
    if (m_nSlot >= 0)
        g_aSlots[m_nSlot].nState.store(SLOT_FREE);
    m_nSlot = -1;
}
