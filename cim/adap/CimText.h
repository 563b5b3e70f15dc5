#ifndef CIM_ADAP_CIMTEXT_H
#define CIM_ADAP_CIMTEXT_H

// Text helpers of the CIM layers: class names, namespaces and method names are compared after
// ASCII lower-casing (C-locale classification, other bytes unchanged); what an answer quotes of a
// client's text is bounded.
//
// Threads: stateless.

#include <cstddef>
#include <string>

namespace cim::adap {

// The most of a client's text (bytes) that an answer to the client quotes back: an error text
// shows at most this much of a path, class name or key value the request sent, however long.
constexpr std::size_t ECHO_LIMIT = 256;

// `text` as an answer may quote it: whole when it holds at most ECHO_LIMIT bytes, else its first
// ECHO_LIMIT bytes at most, cut before a UTF-8 continuation byte so that no character is split,
// and "..." after them.
inline std::string echoOf(const std::string& text) {
    if (text.size() <= ECHO_LIMIT)
        return text;
    std::size_t cut = ECHO_LIMIT;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "...";
}

inline std::string toLowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace cim::adap

#endif // CIM_ADAP_CIMTEXT_H
