/*
 * Replaces malloc, calloc, realloc, memalign, aligned_alloc, posix_memalign, free and
 * pthread_mutex_lock/trylock for the whole executable, forwarding the allocators to glibc's own
 * entry points and the locks to the next definition found by dlsym. Each call is counted only on
 * the calling thread, and only while that thread's counting flag is set. An AllocationGuard zeroes
 * the counters and raises the flag, its destructor lowers it, and its accessors read the counters.
 * Threads other than the guard's are never counted.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>

// glibc's own allocator entry points, which the replacements below forward to.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
// Thread-local, so one thread's guard never counts what other threads do.
thread_local bool counting = false;
thread_local std::size_t allocations = 0;
thread_local std::size_t mutexLocks = 0;
thread_local std::size_t mutexTryLocks = 0;

inline void note()
{
    if (counting)
        ++allocations;
}

using MutexFunction = int (*) (pthread_mutex_t*);

/** The C library's own function of that name, found once, before main. */
MutexFunction next (const char* name)
{
    return reinterpret_cast<MutexFunction> (::dlsym (RTLD_NEXT, name));
}

// Filled during static initialisation; a lock taken by an earlier initialiser finds it still null,
// so the wrappers look it up again.
MutexFunction realLock = next ("pthread_mutex_lock");
MutexFunction realTryLock = next ("pthread_mutex_trylock");
} // namespace

extern "C"
{
void* malloc (std::size_t size)
{
    note();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    note();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, std::size_t size)
{
    note();
    return __libc_realloc (pointer, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    note();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    note();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    note();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
}

// Not counted: only calls that obtain memory count as allocations.
void free (void* pointer)
{
    __libc_free (pointer);
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (counting)
        ++mutexLocks;
    if (realLock == nullptr)
        realLock = next ("pthread_mutex_lock");
    return realLock (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    if (counting)
        ++mutexTryLocks;
    if (realTryLock == nullptr)
        realTryLock = next ("pthread_mutex_trylock");
    return realTryLock (mutex);
}
}

namespace halvane::test
{

// Zeroed before counting starts; a second guard on the same thread resets the first's counts, and
// its destructor stops counting for both.
AllocationGuard::AllocationGuard()
{
    allocations = 0;
    mutexLocks = 0;
    mutexTryLocks = 0;
    counting = true;
}

AllocationGuard::~AllocationGuard() { counting = false; }

std::size_t AllocationGuard::count() const { return allocations; }

std::size_t AllocationGuard::locks() const { return mutexLocks; }

std::size_t AllocationGuard::tryLocks() const { return mutexTryLocks; }

} // namespace halvane::test
