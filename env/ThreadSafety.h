#ifndef ENV_THREADSAFETY_H
#define ENV_THREADSAFETY_H

// Annotations for clang's thread-safety analysis (-Wthread-safety). They name the mutex that
// guards a shared field and the locks a function expects or takes, so the compiler checks them.
// Other compilers see nothing.
//
//   env::Mutex m_Mutex;
//   int m_Count QVK_GUARDED_BY(m_Mutex);
//   void bumpLocked() QVK_REQUIRES(m_Mutex);
//
// Threads: declarations only.

#if defined(__clang__)
#define QVK_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define QVK_THREAD_ANNOTATION(x)
#endif

#define QVK_CAPABILITY(name) QVK_THREAD_ANNOTATION(capability(name))
#define QVK_SCOPED_CAPABILITY QVK_THREAD_ANNOTATION(scoped_lockable)
#define QVK_GUARDED_BY(x) QVK_THREAD_ANNOTATION(guarded_by(x))
#define QVK_PT_GUARDED_BY(x) QVK_THREAD_ANNOTATION(pt_guarded_by(x))
#define QVK_ACQUIRED_BEFORE(...) QVK_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define QVK_ACQUIRED_AFTER(...) QVK_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define QVK_REQUIRES(...) QVK_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define QVK_REQUIRES_SHARED(...) QVK_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
#define QVK_ACQUIRE(...) QVK_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define QVK_ACQUIRE_SHARED(...) QVK_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define QVK_RELEASE(...) QVK_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define QVK_RELEASE_SHARED(...) QVK_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
#define QVK_RELEASE_GENERIC(...) QVK_THREAD_ANNOTATION(release_generic_capability(__VA_ARGS__))
#define QVK_TRY_ACQUIRE(...) QVK_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define QVK_EXCLUDES(...) QVK_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define QVK_RETURN_CAPABILITY(x) QVK_THREAD_ANNOTATION(lock_returned(x))
#define QVK_NO_THREAD_SAFETY_ANALYSIS QVK_THREAD_ANNOTATION(no_thread_safety_analysis)

#endif // ENV_THREADSAFETY_H
