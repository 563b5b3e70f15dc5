#ifndef ENV_NODESTROY_H
#define ENV_NODESTROY_H

// An object of static storage duration that is built once and never destroyed: the process's end
// runs no destructor of it, so a thread still running while exit() runs (the event thread, the job
// monitor, a request the server admitted) never reads a table or a text freed under it.
//
//   const std::map<int, std::string>& names() {
//       static const env::NoDestroy<std::map<int, std::string>> table{{{1, "one"}, {2, "two"}}};
//       return *table;
//   }
//
// At namespace scope the same holds: `const env::NoDestroy<std::string> NAME("text");`. Where a
// constant must keep reading as its type (a `const std::string&` its callers already use), a
// reference to a lasting value does the same (env/Lasting.h). Prefer a
// constant array or a plain function pointer where the data allows it; this is for what needs a
// heap object (a std::string, a map, a container built at run time). What it holds stays reachable
// from its storage, so leak checkers do not report it.
//
// Threads: construction as any static (a function-local one is built once, thread-safely); then as
// thread-safe as T itself.

#include <initializer_list>
#include <new>
#include <utility>

namespace env {

template <typename T>
class NoDestroy {
public:
    template <typename... Args>
    explicit NoDestroy(Args&&... args) {
        ::new (static_cast<void*>(m_Storage)) T(std::forward<Args>(args)...);
    }
    // A braced list of a container's elements: NoDestroy<std::map<int, const char*>>{{{1, "a"}}}.
    template <typename U = T>
    NoDestroy(std::initializer_list<typename U::value_type> list) {
        ::new (static_cast<void*>(m_Storage)) T(list);
    }
    // Trivially destructible by design: T's destructor never runs.
    ~NoDestroy() = default;
    NoDestroy(const NoDestroy&) = delete;
    NoDestroy& operator=(const NoDestroy&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(m_Storage)); }
    const T& get() const { return *std::launder(reinterpret_cast<const T*>(m_Storage)); }
    T& operator*() { return get(); }
    const T& operator*() const { return get(); }
    T* operator->() { return &get(); }
    const T* operator->() const { return &get(); }

private:
    alignas(T) unsigned char m_Storage[sizeof(T)];
};

} // namespace env

#endif // ENV_NODESTROY_H
