#ifndef CIM_ADAP_CIMTEXT_H
#define CIM_ADAP_CIMTEXT_H

// Text helper of the CIM layers: class names, namespaces and method names are compared after
// ASCII lower-casing (C-locale classification, other bytes unchanged).
//
// Threads: stateless.

#include <string>

namespace cim::adap {

inline std::string toLowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace cim::adap

#endif // CIM_ADAP_CIMTEXT_H
