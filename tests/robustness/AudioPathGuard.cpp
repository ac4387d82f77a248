/*
 * Puts counting replacements for the C allocator, the pthread locking calls, semaphore waits and
 * operator new/delete in front of the real ones for the whole program. A guard zeroes and arms
 * counters that belong to its thread, the replacements add to them only while armed, and counts()
 * copies them out. Allocator calls go on to glibc's internal entry points, lock calls to pointers
 * looked up before main. The C++ operators are built on the replaced malloc, aligned_alloc and
 * free, so they need no counting of their own.
 */
#include "AudioPathGuard.h"

#include <cerrno>
#include <cstddef>
#include <dlfcn.h>
#include <new>
#include <pthread.h>
#include <semaphore.h>

// glibc's own allocator entry points, which the replacements below forward to.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void* __libc_memalign (size_t, size_t);
extern "C" void __libc_free (void*);

namespace
{
// Plain thread-locals of trivial type: reading them never allocates.
thread_local bool armed = false;
// One set per thread, so counting needs no lock, which would itself be counted.
thread_local long allocations = 0;
thread_local long frees = 0;
thread_local long locks = 0;

inline void noteAllocation()
{
    if (armed)
        ++allocations;
}

inline void noteFree (void* p)
{
    // Freeing null releases nothing and is not counted.
    if (armed && p != nullptr)
        ++frees;
}

// Counts attempts, before the outcome is known, so a try-lock that fails counts too. Unlocking is
// not wrapped: a lock and unlock pair adds one.
inline void noteLock()
{
    if (armed)
        ++locks;
}

// The real locking functions. Each is looked up on first use; all of them are
// looked up before main, so no lookup (which may allocate) happens while a
// thread is armed.
template <typename Fn> Fn resolve (Fn& slot, const char* name)
{
    // RTLD_NEXT skips the definitions in this program and finds the library's; a plain lookup
    // could return the replacement, which would then call itself.
    if (slot == nullptr)
        slot = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
    return slot;
}

// TESK_REAL (sem_wait) becomes resolve (real_sem_wait, "sem_wait"), so each pointer must be named
// real_ plus the exact symbol.
#define TESK_REAL(name) resolve (real_##name, #name)

// Null from static initialisation, before any constructor runs, so a lock taken earlier than
// resolveAll() still gets looked up on the spot.
int (*real_pthread_mutex_lock) (pthread_mutex_t*) = nullptr;
int (*real_pthread_mutex_trylock) (pthread_mutex_t*) = nullptr;
int (*real_pthread_mutex_timedlock) (pthread_mutex_t*, const timespec*) = nullptr;
int (*real_pthread_rwlock_rdlock) (pthread_rwlock_t*) = nullptr;
int (*real_pthread_rwlock_wrlock) (pthread_rwlock_t*) = nullptr;
int (*real_pthread_rwlock_tryrdlock) (pthread_rwlock_t*) = nullptr;
int (*real_pthread_rwlock_trywrlock) (pthread_rwlock_t*) = nullptr;
int (*real_pthread_cond_wait) (pthread_cond_t*, pthread_mutex_t*) = nullptr;
int (*real_pthread_cond_timedwait) (pthread_cond_t*, pthread_mutex_t*, const timespec*) = nullptr;
int (*real_sem_wait) (sem_t*) = nullptr;
int (*real_sem_timedwait) (sem_t*, const timespec*) = nullptr;

// 101 is the first priority not reserved for the implementation, so this runs ahead of ordinary
// static constructors. A new lock wrapper needs its line here, or its first call may do the lookup
// while armed.
__attribute__ ((constructor (101))) void resolveAll()
{
    TESK_REAL (pthread_mutex_lock);
    TESK_REAL (pthread_mutex_trylock);
    TESK_REAL (pthread_mutex_timedlock);
    TESK_REAL (pthread_rwlock_rdlock);
    TESK_REAL (pthread_rwlock_wrlock);
    TESK_REAL (pthread_rwlock_tryrdlock);
    TESK_REAL (pthread_rwlock_trywrlock);
    TESK_REAL (pthread_cond_wait);
    TESK_REAL (pthread_cond_timedwait);
    TESK_REAL (sem_wait);
    TESK_REAL (sem_timedwait);
}
} // namespace

namespace robustness
{

AudioPathGuard::AudioPathGuard()
{
    // Use one guard at a time per thread, and destroy it on the thread that made it: a second one
    // would zero these shared counters and disarm the first when it ends.
    allocations = frees = locks = 0;
    armed = true;
}

AudioPathGuard::~AudioPathGuard() { armed = false; }

AudioPathCounts AudioPathGuard::counts() const { return { allocations, frees, locks }; }

} // namespace robustness

// ---- the malloc family -------------------------------------------------------

extern "C"
{

// Nothing on the way to __libc_malloc may allocate, or this would call itself without end.
void* malloc (size_t n)
{
    noteAllocation();
    return __libc_malloc (n);
}

void* calloc (size_t count, size_t n)
{
    noteAllocation();
    return __libc_calloc (count, n);
}

void* realloc (void* p, size_t n)
{
    // Counts as one allocation even if the block is resized in place, and never as a free.
    noteAllocation();
    return __libc_realloc (p, n);
}

void free (void* p)
{
    noteFree (p);
    __libc_free (p);
}

void* memalign (size_t alignment, size_t n)
{
    noteAllocation();
    return __libc_memalign (alignment, n);
}

void* aligned_alloc (size_t alignment, size_t n)
{
    noteAllocation();
    // Calls glibc directly instead of memalign above, which would count the request twice.
    return __libc_memalign (alignment, n);
}

int posix_memalign (void** out, size_t alignment, size_t n)
{
    noteAllocation();
    void* p = __libc_memalign (alignment, n);
    // The error is the return value, and *out stays as it was.
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

// ---- locks -------------------------------------------------------------------

int pthread_mutex_lock (pthread_mutex_t* m)
{
    noteLock();
    return TESK_REAL (pthread_mutex_lock) (m);
}

int pthread_mutex_trylock (pthread_mutex_t* m)
{
    noteLock();
    return TESK_REAL (pthread_mutex_trylock) (m);
}

int pthread_mutex_timedlock (pthread_mutex_t* m, const timespec* t)
{
    noteLock();
    return TESK_REAL (pthread_mutex_timedlock) (m, t);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    noteLock();
    return TESK_REAL (pthread_rwlock_rdlock) (l);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    noteLock();
    return TESK_REAL (pthread_rwlock_wrlock) (l);
}

int pthread_rwlock_tryrdlock (pthread_rwlock_t* l)
{
    noteLock();
    return TESK_REAL (pthread_rwlock_tryrdlock) (l);
}

int pthread_rwlock_trywrlock (pthread_rwlock_t* l)
{
    noteLock();
    return TESK_REAL (pthread_rwlock_trywrlock) (l);
}

int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
{
    // The wait counts once, for the call, however long it sleeps.
    noteLock();
    return TESK_REAL (pthread_cond_wait) (c, m);
}

int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t)
{
    noteLock();
    return TESK_REAL (pthread_cond_timedwait) (c, m, t);
}

int sem_wait (sem_t* s)
{
    noteLock();
    return TESK_REAL (sem_wait) (s);
}

int sem_timedwait (sem_t* s, const timespec* t)
{
    noteLock();
    return TESK_REAL (sem_timedwait) (s, t);
}

} // extern "C"

// ---- operator new / delete ---------------------------------------------------

void* operator new (size_t n)
{
    // malloc (0) may return null, which would look like a failure here, while new must give a
    // valid pointer even for size 0; hence at least 1 byte.
    if (void* p = malloc (n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (size_t n) { return operator new (n); }
void* operator new (size_t n, const std::nothrow_t&) noexcept { return malloc (n == 0 ? 1 : n); }
void* operator new[] (size_t n, const std::nothrow_t&) noexcept { return malloc (n == 0 ? 1 : n); }

void* operator new (size_t n, std::align_val_t a)
{
    if (void* p = aligned_alloc (static_cast<size_t> (a), n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (size_t n, std::align_val_t a) { return operator new (n, a); }

// glibc's free takes blocks from malloc and memalign alike, so all forms of delete can ignore size
// and alignment.
void operator delete (void* p) noexcept { free (p); }
void operator delete[] (void* p) noexcept { free (p); }
void operator delete (void* p, size_t) noexcept { free (p); }
void operator delete[] (void* p, size_t) noexcept { free (p); }
void operator delete (void* p, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { free (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { free (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { free (p); }
