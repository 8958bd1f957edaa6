#pragma once

// Clang's thread-safety annotations, and a mutex and a lock that carry them, so that clang's
// -Wthread-safety checks which data a lock guards and which functions need it held. Under another
// compiler the macros expand to nothing and the two classes are a plain std::mutex and lock guard.
//
//   annotated_mutex mutex_;
//   int count_ VESK_GUARDED_BY(mutex_);          // read or written only with mutex_ held
//   void add_locked() VESK_REQUIRES(mutex_);     // the caller holds mutex_
//   { annotated_lock lock(mutex_); ++count_; }
//
// std::mutex itself carries no annotation in libstdc++, which is why the guarded classes use these.

#include <mutex>

#if defined(__clang__)
#define VESK_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VESK_THREAD_ANNOTATION(x)
#endif

#define VESK_CAPABILITY(name) VESK_THREAD_ANNOTATION(capability(name))
#define VESK_SCOPED_CAPABILITY VESK_THREAD_ANNOTATION(scoped_lockable)
#define VESK_GUARDED_BY(lock) VESK_THREAD_ANNOTATION(guarded_by(lock))
#define VESK_PT_GUARDED_BY(lock) VESK_THREAD_ANNOTATION(pt_guarded_by(lock))
#define VESK_REQUIRES(...) VESK_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define VESK_EXCLUDES(...) VESK_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define VESK_ACQUIRE(...) VESK_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define VESK_RELEASE(...) VESK_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define VESK_NO_THREAD_SAFETY_ANALYSIS VESK_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace vesk {

// A std::mutex the analysis knows as a lock.
class VESK_CAPABILITY("mutex") annotated_mutex {
public:
    annotated_mutex() = default;
    annotated_mutex(const annotated_mutex&) = delete;
    annotated_mutex& operator=(const annotated_mutex&) = delete;

    void lock() VESK_ACQUIRE() { mutex_.lock(); }
    void unlock() VESK_RELEASE() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

// Holds an annotated_mutex for its scope (the std::lock_guard of the annotated classes).
class VESK_SCOPED_CAPABILITY annotated_lock {
public:
    explicit annotated_lock(annotated_mutex& mutex) VESK_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
    ~annotated_lock() VESK_RELEASE() { mutex_.unlock(); }
    annotated_lock(const annotated_lock&) = delete;
    annotated_lock& operator=(const annotated_lock&) = delete;

private:
    annotated_mutex& mutex_;
};

} // namespace vesk
