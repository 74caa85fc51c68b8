#include "engine/SignalCleanup.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

// A slot's path is written while the slot is WRITING and read by the handler
// only once it has moved the slot from READY to CLAIMED, so the handler never
// reads a half-written path and an owner never rewrites one being removed.
enum : int { SLOT_FREE, SLOT_WRITING, SLOT_READY, SLOT_CLAIMED, SLOT_REMOVED };

// Room for the most renders a program runs at once, each with its hidden
// file, and a host's own files beside them.
constexpr size_t SLOT_COUNT = 128;

struct CSlot {
    std::atomic<int> nState{SLOT_FREE};
    char szPath[PATH_MAX];
};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler may only use lock-free atomics");

std::array<CSlot, SLOT_COUNT> g_aSlots;
// Threads inside a CSignalHold, and whether a handler has begun to end the
// process.
std::atomic<int> g_nHolding{0};
std::atomic<bool> g_bEnding{false};

// Every signal whose default action ends the process, but SIGXFSZ and the
// two that cannot be caught.
const int ENDING_SIGNALS[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

sigset_t EndingSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int nSignal : ENDING_SIGNALS)
        sigaddset(&signals, nSignal);
    for (int nSignal = SIGRTMIN; nSignal <= SIGRTMAX; ++nSignal)
        sigaddset(&signals, nSignal);
    return signals;
}

// Waits a millisecond; poll is one of the calls a signal handler may make.
void Pause()
{
    poll(nullptr, 0, 1);
}

// Runs on whichever thread the signal reaches, with every ending signal
// blocked; it uses only atomics and async-signal-safe calls. Once it has
// begun no new hold starts, and the holds under way are waited for, so every
// file that exists then is recorded and every copy begun is complete.
extern "C" void RemoveFilesAndEnd(int nSignal)
{
    const int nErrno = errno;
    g_bEnding.store(true);
    while (g_nHolding.load() != 0)
        Pause();
    for (CSlot& slot : g_aSlots) {
        int nState = SLOT_READY;
        if (slot.nState.compare_exchange_strong(nState, SLOT_CLAIMED)) {
            unlink(slot.szPath);
            slot.nState.store(SLOT_REMOVED);
        }
    }
    // A second signal on another thread must not end the process while the
    // first is still removing a file.
    for (const CSlot& slot : g_aSlots) {
        while (slot.nState.load() == SLOT_CLAIMED)
            Pause();
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(nSignal, &action, nullptr);
    // Delivered when the handler returns and the signal is unblocked: the
    // process ends by it, with its exit status and core dump.
    raise(nSignal);
    errno = nErrno;
}

bool IsDefault(int nSignal)
{
    struct sigaction current {};
    return sigaction(nSignal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0
        && current.sa_handler == SIG_DFL;
}

int Record(const std::string& strPath)
{
    if (strPath.empty() || strPath.size() >= PATH_MAX)
        return -1;
    for (size_t n = 0; n < SLOT_COUNT; ++n) {
        CSlot& slot = g_aSlots[n];
        int nState = SLOT_FREE;
        if (!slot.nState.compare_exchange_strong(nState, SLOT_WRITING))
            continue;
        std::memcpy(slot.szPath, strPath.c_str(), strPath.size() + 1);
        slot.nState.store(SLOT_READY);
        return static_cast<int>(n);
    }
    return -1;
}

// A slot the handler has claimed stays claimed: the process is ending.
void Forget(int nSlot)
{
    if (nSlot < 0)
        return;
    int nState = SLOT_READY;
    g_aSlots[static_cast<size_t>(nSlot)].nState.compare_exchange_strong(nState, SLOT_FREE);
}

} // namespace

void RemoveTemporaryFilesOnSignals()
{
    struct sigaction action {};
    action.sa_handler = RemoveFilesAndEnd;
    action.sa_mask = EndingSignals();
    for (int nSignal = 1; nSignal < NSIG; ++nSignal) {
        if (sigismember(&action.sa_mask, nSignal) == 1 && IsDefault(nSignal))
            sigaction(nSignal, &action, nullptr);
    }
    // Past a file-size limit a write fails with EFBIG instead, which the
    // render reports like any other write error and cleans up after.
    if (IsDefault(SIGXFSZ)) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, nullptr);
    }
}

CSignalHold::CSignalHold()
{
    const sigset_t signals = EndingSignals();
    pthread_sigmask(SIG_BLOCK, &signals, &m_oldMask);
    g_nHolding.fetch_add(1);
    if (g_bEnding.load()) {
        // A signal is ending the process; this thread only waits for it.
        g_nHolding.fetch_sub(1);
        for (;;)
            pause();
    }
}

CSignalHold::~CSignalHold()
{
    g_nHolding.fetch_sub(1);
    // A signal that came meanwhile is delivered now.
    pthread_sigmask(SIG_SETMASK, &m_oldMask, nullptr);
}

CRemoveOnSignal::CRemoveOnSignal(const std::string& strPath) : m_nSlot(Record(strPath)) {}

CRemoveOnSignal::~CRemoveOnSignal()
{
    Forget(m_nSlot);
}

void CRemoveOnSignal::Reset(const std::string& strPath)
{
    Forget(m_nSlot);
    m_nSlot = Record(strPath);
}
