#pragma once

// Out-of-memory on demand for the code under test. While an object lives,
// non-throwing allocations (new (std::nothrow)) succeed nSucceeding more times
// and then return nullptr, as they do when memory cannot be obtained.
// Throwing allocations are left alone.
//
// CThrowingAllocationFailure makes one throwing allocation fail: while it
// lives, throwing allocations of any thread succeed nSucceeding more times,
// then one throws std::bad_alloc, and the rest succeed again.
//
// CCountedAllocations counts every allocation of any thread, of either kind,
// made while it lives.

namespace kilnmoor::test {

class CCountedAllocations {
public:
    CCountedAllocations();
    ~CCountedAllocations();
    CCountedAllocations(const CCountedAllocations&) = delete;
    CCountedAllocations& operator=(const CCountedAllocations&) = delete;

    long Count() const;
};

class CThrowingAllocationFailure {
public:
    explicit CThrowingAllocationFailure(int nSucceeding);
    ~CThrowingAllocationFailure();
    CThrowingAllocationFailure(const CThrowingAllocationFailure&) = delete;
    CThrowingAllocationFailure& operator=(const CThrowingAllocationFailure&) = delete;

    // Whether the allocation has failed yet.
    bool HasThrown() const;
};

class CFailingAllocations {
public:
    explicit CFailingAllocations(int nSucceeding);
    ~CFailingAllocations();
    CFailingAllocations(const CFailingAllocations&) = delete;
    CFailingAllocations& operator=(const CFailingAllocations&) = delete;
};

} // namespace kilnmoor::test
