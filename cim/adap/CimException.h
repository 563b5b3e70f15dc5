#ifndef CIM_ADAP_CIMEXCEPTION_H
#define CIM_ADAP_CIMEXCEPTION_H

// The exception of the CIM layers: an env::QelaException whose error code is a CIM status code.
// The CIM server binding reports codes 2 to 17 as they are and every other code as 1.
//
// Codes the system raises itself: CIM_STATUS_FAILED (1) for every converted failure,
// CIM_STATUS_INVALID_PARAMETER (4), CIM_STATUS_NOT_FOUND (6), CIM_STATUS_NOT_SUPPORTED (7). A
// CimException built from a caught env::QelaException may carry that exception's own code.
//
// Threads: a value; distinct objects may be used on distinct threads.

#include "env/QelaException.h"

#include <string>

namespace cim::adap {

// CIM status codes (DMTF numbering); stable, never renumbered.
constexpr int CIM_STATUS_FAILED = 1;
constexpr int CIM_STATUS_INVALID_PARAMETER = 4;
constexpr int CIM_STATUS_NOT_FOUND = 6;
constexpr int CIM_STATUS_NOT_SUPPORTED = 7;

class CimException : public env::QelaException {
public:
    // Common form: extra text empty.
    CimException(const std::string& context, int code, const std::string& message,
                 unsigned int line, const std::string& file);
    // Context and extra text empty.
    CimException(int code, const std::string& message, unsigned int line, const std::string& file);
    // Every field of `cause` (message, context, extra text, file, line), with the code replaced by
    // `code`: re-raises a caught exception as a CimException of a chosen code.
    CimException(int code, const env::QelaException& cause);
    CimException(const CimException& other) = default;
    CimException& operator=(const CimException& other) = default;
    ~CimException() override;
};

} // namespace cim::adap

#endif // CIM_ADAP_CIMEXCEPTION_H
