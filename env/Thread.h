#ifndef ENV_THREAD_H
#define ENV_THREAD_H

// A named thread of the system. The constructor starts the function on a new thread at once.
// The owner stops the function by its own means (a flag and a condition) and calls join() when it
// needs the thread to have ended. Destroying the object while the thread runs neither stops nor
// joins it: the thread runs on, detached.
//
// The function should catch everything at its top; whatever still escapes it is traced at ERROR
// and dropped, so that no exception of ours ends the process.
//
// Threads: join() from one other thread at a time; yield() anywhere.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace env {

class Thread {
public:
    using Function = std::function<void()>;

    // Function-object form.
    Thread(const std::string& name, const Function& function);
    // Plain function form.
    Thread(const std::string& name, void (*function)());
    // Any other callable (lambdas, binders) goes to the function-object form.
    template <typename F,
              typename = std::enable_if_t<!std::is_pointer<std::decay_t<F>>::value &&
                                          !std::is_function<std::remove_reference_t<F>>::value &&
                                          !std::is_same<std::decay_t<F>, Function>::value &&
                                          std::is_invocable_r<void, std::decay_t<F>&>::value>>
    Thread(const std::string& name, F&& function)
        : Thread(name, Function(std::forward<F>(function))) {}

    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Waits until the function has returned; returns at once when it already has (or was joined).
    void join();
    // Gives up the processor to other ready threads.
    static void yield();

    // Equal when both the thread and the name are equal.
    bool operator==(const Thread& other) const;
    bool operator!=(const Thread& other) const { return !(*this == other); }

    const std::string& getName() const { return m_Name; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
    std::string m_Name;
};

} // namespace env

#endif // ENV_THREAD_H
