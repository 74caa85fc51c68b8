/*
 * Replaces the global operator new and delete with versions over malloc and free that can count
 * allocations or fail on request. The guard classes hold nothing themselves: they set and reset
 * the globals here, which the operators read on each call. Two guards of one kind therefore share
 * one state, and the end of either ends the effect of both.
 */
#include "tests/support/FailingAllocation.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

int g_nSucceeding = -1; // -1: no failures
std::atomic<long> g_nThrowingLeft{-1}; // throwing allocations before the one that fails; below 0, none fails
std::atomic<bool> g_bThrown{false};
std::atomic<bool> g_bCounting{false};
std::atomic<long> g_nAllocations{0};

void CountAllocation()
{
    if (g_bCounting.load(std::memory_order_relaxed))
        g_nAllocations.fetch_add(1, std::memory_order_relaxed);
}

bool AllocationFails()
{
    // Zero is never counted down further, so refusals go on until the guard's destructor. With 2
    // at the start, two calls pass and the third and later ones fail.
    if (g_nSucceeding == 0)
        return true;
    if (g_nSucceeding > 0)
        --g_nSucceeding;
    return false;
}

} // namespace

// The throwing forms count and otherwise do what the library's do; the
// non-throwing ones hand out memory from them, so the ordinary delete
// releases it all.
void* operator new(std::size_t nBytes)
{
    CountAllocation();
    // fetch_sub returns the value before the step, so a single caller sees 0 even when threads
    // race. From 2, callers see 2, 1 and 0; the third throws and leaves -1, which lets later ones
    // pass.
    if (g_nThrowingLeft.load(std::memory_order_relaxed) >= 0 && g_nThrowingLeft.fetch_sub(1) == 0) {
        g_bThrown = true;
        throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like exhausted memory here.
    if (void* p = std::malloc(nBytes == 0 ? 1 : nBytes))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t nBytes)
{
    return ::operator new(nBytes);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void* operator new(std::size_t nBytes, const std::nothrow_t&) noexcept
{
    if (AllocationFails())
        return nullptr;
    try {
        return ::operator new(nBytes);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t nBytes, const std::nothrow_t&) noexcept
{
    if (AllocationFails())
        return nullptr;
    try {
        return ::operator new[](nBytes);
    } catch (...) {
        return nullptr;
    }
}

namespace kilnmoor::test {

CThrowingAllocationFailure::CThrowingAllocationFailure(int nSucceeding)
{
    // Cleared before the countdown is armed, so that a failure in another thread is not wiped.
    g_bThrown = false;
    g_nThrowingLeft = nSucceeding;
}

CThrowingAllocationFailure::~CThrowingAllocationFailure()
{
    g_nThrowingLeft = -1;
}

bool CThrowingAllocationFailure::HasThrown() const
{
    return g_bThrown.load();
}

CFailingAllocations::CFailingAllocations(int nSucceeding)
{
    g_nSucceeding = nSucceeding;
}

CFailingAllocations::~CFailingAllocations()
{
    g_nSucceeding = -1;
}

CCountedAllocations::CCountedAllocations()
{
    g_nAllocations = 0;
    g_bCounting = true;
}

CCountedAllocations::~CCountedAllocations()
{
    g_bCounting = false;
}

long CCountedAllocations::Count() const
{
    return g_nAllocations.load();
}

} // namespace kilnmoor::test
