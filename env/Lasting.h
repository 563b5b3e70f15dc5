#ifndef ENV_LASTING_H
#define ENV_LASTING_H

// Values that last until the process is gone: made once, never destroyed. A CIM server ends its
// process with exit() while the provider's threads (the event thread, the job monitor, the
// indication queue, requests it admitted) still run, and exit() destroys every object of static
// storage duration: a table or a text those threads read must have no destructor for exit() to
// run. A constant whose type has one (a text, a list, a map) is therefore a reference to a lasting
// value, and reads as the constant did:
//
//     inline const std::string& BOOLEAN_TRUE = env::lastingText("TRUE");
//     const std::vector<Row>& ROWS = env::lasting(makeRows());
//     ProviderMap& Dispatcher::m_Providers = env::lastingObject<ProviderMap>();
//
// A lasting value is made when its reference is initialised (dynamic initialisation, in the order
// of its source, as the constant it replaces was). Every lasting value stays reachable from one
// list of static storage, so a leak checker counts none of them as lost; each call keeps one more
// value for good, so lasting values are made for constants and tables built once, never per
// request.
//
// Threads: any thread may make one at any time (the list is pushed without a lock); a value is
// then as safe for concurrent use as its type.

#include <atomic>
#include <string>
#include <utility>

namespace env {

namespace lasting_detail {

// One lasting value in the list of all of them; the newest heads the list.
struct Node {
    const Node* older = nullptr;
};

template <typename T>
struct Holder final : Node {
    template <typename... Args>
    explicit Holder(Args&&... args) : value(std::forward<Args>(args)...) {}
    T value;
};

// The newest lasting value (constant-initialised, trivially destroyed).
inline std::atomic<const Node*> g_Newest{nullptr};

inline void keep(Node* node) {
    const Node* older = g_Newest.load(std::memory_order_relaxed);
    do
        node->older = older;
    while (!g_Newest.compare_exchange_weak(older, node, std::memory_order_release, std::memory_order_relaxed));
}

} // namespace lasting_detail

// A new T built from `args`, never destroyed; the reference stays valid for the process's life.
// Throws what T's constructor or the allocation throws (nothing is kept then).
template <typename T, typename... Args>
T& lastingObject(Args&&... args) {
    auto* holder = new lasting_detail::Holder<T>(std::forward<Args>(args)...);
    lasting_detail::keep(holder);
    return holder->value;
}

// `value`, moved into a lasting object.
template <typename T>
const T& lasting(T value) {
    return lastingObject<T>(std::move(value));
}

// A lasting copy of `text`.
inline const std::string& lastingText(const char* text) {
    return lastingObject<std::string>(text);
}

} // namespace env

#endif // ENV_LASTING_H
