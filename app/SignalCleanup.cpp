#include "app/SignalCleanup.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// A slot's path is written while the slot is WRITING and read by the handler
// only once it has moved the slot from READY to CLAIMED, so the handler never
// reads a half-written path and an owner never rewrites one being removed.
enum : int { SLOT_FREE, SLOT_WRITING, SLOT_READY, SLOT_CLAIMED, SLOT_REMOVED };

// Two per open dialog (its preview file and a render's hidden file), with
// room for a few dialogs at once.
constexpr size_t SLOT_COUNT = 32;

struct CSlot {
    std::atomic<int> nState{SLOT_FREE};
    char szPath[PATH_MAX];
};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler may only use lock-free atomics");

std::array<CSlot, SLOT_COUNT> g_aSlots;

const int TERMINATING_SIGNALS[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// Runs on whichever thread the signal reaches, with the other terminating
// signals blocked; it uses only atomics and async-signal-safe calls.
extern "C" void RemoveFilesAndReraise(int nSignal)
{
    const int nErrno = errno;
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
        while (slot.nState.load() == SLOT_CLAIMED) {
        }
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

bool IsDefault(int nSignal, struct sigaction& current)
{
    return sigaction(nSignal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0
           && current.sa_handler == SIG_DFL;
}

int Register(const std::string& strPath)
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
void Unregister(int nSlot)
{
    if (nSlot < 0)
        return;
    int nState = SLOT_READY;
    g_aSlots[static_cast<size_t>(nSlot)].nState.compare_exchange_strong(nState, SLOT_FREE);
}

} // namespace

void RemoveTemporaryFilesOnSignals()
{
    sigset_t mask;
    sigemptyset(&mask);
    for (const int nSignal : TERMINATING_SIGNALS)
        sigaddset(&mask, nSignal);
    for (int nSignal = SIGRTMIN; nSignal <= SIGRTMAX; ++nSignal)
        sigaddset(&mask, nSignal);

    struct sigaction action {};
    action.sa_handler = RemoveFilesAndReraise;
    action.sa_mask = mask;
    const auto install = [&action](int nSignal) {
        struct sigaction current {};
        if (IsDefault(nSignal, current))
            sigaction(nSignal, &action, nullptr);
    };
    for (const int nSignal : TERMINATING_SIGNALS)
        install(nSignal);
    for (int nSignal = SIGRTMIN; nSignal <= SIGRTMAX; ++nSignal)
        install(nSignal);

    // Past a file-size limit a write fails with EFBIG instead, which the
    // render reports like any other write error and cleans up after.
    struct sigaction current {};
    if (IsDefault(SIGXFSZ, current)) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, nullptr);
    }
}

CRemoveOnSignal::CRemoveOnSignal(const std::string& strPath) : m_nSlot(Register(strPath)) {}

CRemoveOnSignal::~CRemoveOnSignal()
{
    Unregister(m_nSlot);
}

void CRemoveOnSignal::Reset(const std::string& strPath)
{
    Unregister(m_nSlot);
    m_nSlot = Register(strPath);
}
