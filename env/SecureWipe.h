#ifndef ENV_SECUREWIPE_H
#define ENV_SECUREWIPE_H

// Wiping of buffers that held secrets (security keys, key identifiers, pass phrases). A plain
// memset before a buffer dies is a dead store the optimiser may drop; these writes go through a
// volatile pointer and a compiler barrier, so they always happen.
//
// Threads: safe for concurrent use on distinct buffers.

#include <cstddef>
#include <string>

namespace env {

inline void secureWipe(void* data, std::size_t size) {
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
#if defined(__GNUC__) || defined(__clang__)
    __asm__ __volatile__("" : : "r"(data) : "memory");
#endif
}

// Wipes the text's characters, then empties it.
inline void secureWipe(std::string& text) {
    if (!text.empty()) secureWipe(&text[0], text.size());
    text.clear();
}

// A record of secrets that is zeroed when made and wiped when it goes out of scope, on every
// path. Not copyable, so no copy of the secret outlives it.
template <typename T>
class WipedRecord {
public:
    WipedRecord() { secureWipe(&m_Value, sizeof m_Value); }
    ~WipedRecord() { secureWipe(&m_Value, sizeof m_Value); }
    WipedRecord(WipedRecord const&) = delete;
    WipedRecord& operator=(WipedRecord const&) = delete;
    T& get() { return m_Value; }
    T* operator->() { return &m_Value; }

private:
    T m_Value;
};

}  // namespace env

#endif  // ENV_SECUREWIPE_H
