// Lock annotations checked by clang's -Wthread-safety analysis: which mutex
// guards a member, which a function needs held or takes. Under other
// compilers they expand to nothing.
#pragma once

#if defined(__clang__)
#define VYT_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VYT_THREAD_ANNOTATION(x)
#endif

// On a class: it is a lock the analysis tracks.
#define CAPABILITY(name) VYT_THREAD_ANNOTATION(capability(name))
// On a class: an object that holds a lock for its own lifetime.
#define SCOPED_CAPABILITY VYT_THREAD_ANNOTATION(scoped_lockable)

// On a data member: read and written only with the lock held (shared for reading).
#define GUARDED_BY(x) VYT_THREAD_ANNOTATION(guarded_by(x))

// On a function: the caller holds the lock (exclusively, or at least shared).
#define REQUIRES(...) VYT_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) VYT_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
// On a function: it takes or gives back the lock.
#define ACQUIRE(...) VYT_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) VYT_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define RELEASE(...) VYT_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) VYT_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
// On a function answering whether it took the lock: the value meaning it did, then the lock.
#define TRY_ACQUIRE(...) VYT_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define TRY_ACQUIRE_SHARED(...) VYT_THREAD_ANNOTATION(try_acquire_shared_capability(__VA_ARGS__))
// On a function: the caller must not hold the lock (the function takes it).
#define EXCLUDES(...) VYT_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

// On a function whose locking the analysis cannot follow; say why beside it.
#define NO_THREAD_SAFETY_ANALYSIS VYT_THREAD_ANNOTATION(no_thread_safety_analysis)
