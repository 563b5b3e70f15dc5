#include "cim/adap/CimException.h"

namespace cim::adap {

CimException::CimException(const std::string& context, int code, const std::string& message,
                           unsigned int line, const std::string& file)
    : env::QelaException(context, code, message, line, file) {}

CimException::CimException(int code, const std::string& message, unsigned int line,
                           const std::string& file)
    : env::QelaException(code, message, line, file) {}

CimException::CimException(int code, const env::QelaException& cause) : env::QelaException(cause) {
    setErrorCode(code);
}

CimException::~CimException() = default;

} // namespace cim::adap
