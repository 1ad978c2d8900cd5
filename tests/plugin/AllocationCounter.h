#pragma once

// Counts heap allocations and mutex locks made by the calling thread while a guard is alive. The
// counting functions are defined in AllocationCounter.cpp, which replaces malloc and friends and
// pthread_mutex_lock / trylock for the whole test executable (operator new in libstdc++ goes
// through malloc; std::mutex and JUCE's CriticalSection go through pthread_mutex_lock).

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

    /** Allocations so far. */
    std::size_t count() const;

    /** Mutex locks so far that may wait (pthread_mutex_lock). */
    std::size_t locks() const;

    /** Mutex try-locks so far (they never wait). */
    std::size_t tryLocks() const;
};

} // namespace halvane::test
