#pragma once

// Out-of-memory on demand for the code under test. While an object lives,
// non-throwing allocations (new (std::nothrow)) succeed nSucceeding more times
// and then return nullptr, as they do when memory cannot be obtained.
// Throwing allocations are left alone.

namespace kilnmoor::test {

class CFailingAllocations {
public:
    explicit CFailingAllocations(int nSucceeding);
    ~CFailingAllocations();
    CFailingAllocations(const CFailingAllocations&) = delete;
    CFailingAllocations& operator=(const CFailingAllocations&) = delete;
};

} // namespace kilnmoor::test
