#include "tests/support/FailingAllocation.h"

#include <cstddef>
#include <new>

namespace {

int g_nSucceeding = -1; // -1: no failures

bool AllocationFails()
{
    if (g_nSucceeding == 0)
        return true;
    if (g_nSucceeding > 0)
        --g_nSucceeding;
    return false;
}

} // namespace

// The replacements hand out memory from the ordinary throwing forms, so the
// ordinary delete releases it.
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

CFailingAllocations::CFailingAllocations(int nSucceeding)
{
    g_nSucceeding = nSucceeding;
}

CFailingAllocations::~CFailingAllocations()
{
    g_nSucceeding = -1;
}

} // namespace kilnmoor::test
