#pragma once

// Counts heap allocations made by the calling thread while a guard is alive. The counting
// allocator functions are defined in AllocationCounter.cpp, which replaces malloc and friends for
// the whole test executable (operator new in libstdc++ goes through malloc too).

#include <cstddef>

namespace halvane::test
{

/** Allocations counted on this thread since the guard was created. */
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();
    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

    std::size_t count() const;
};

} // namespace halvane::test
