#ifndef ENV_QELAEXCEPTION_H
#define ENV_QELAEXCEPTION_H

// The one exception type the system throws and catches for its own failures, and the run-time
// check `verify` through which every subsystem states its preconditions.
//
// An exception carries an error code, a message, a context (the function or class that raised
// it), an optional extra text and the source position, and renders them as one line for traces.
// Error codes by convention: 1 = failed check or general failure, 63 = an unexpected exception
// caught and re-thrown as this type with an empty message.
//
// Threads: an object is a value; distinct objects may be used on distinct threads. `verify` is
// safe for concurrent use.

#include <string>

namespace env {

class QelaException {
public:
    // Code form: context and extra text empty.
    QelaException(int errorCode, const std::string& message, unsigned int line,
                  const std::string& file);
    // Context form: extra text empty.
    QelaException(const std::string& context, int errorCode, const std::string& message,
                  unsigned int line, const std::string& file);
    // Full form.
    QelaException(const std::string& context, int errorCode, const std::string& message,
                  const std::string& extra, unsigned int line, const std::string& file);
    QelaException(const QelaException& other) = default;
    QelaException& operator=(const QelaException& other) = default;
    virtual ~QelaException();

    // The message alone.
    std::string getErrorString() const { return m_ErrorString; }
    // Appends `text` to the message in place.
    void appendString(const std::string& text) { m_ErrorString += text; }

    int getErrorCode() const { return m_ErrorCode; }
    void setErrorCode(int errorCode) { m_ErrorCode = errorCode; }

    // Source line of the throw or check; 0 when no position was given.
    unsigned int getLine() const { return m_Line; }
    std::string getFile() const { return m_File; }
    std::string getContext() const { return m_Context; }
    std::string getExtra() const { return m_Extra; }

    // One-line text for traces:
    // "Exception: <code> (0x<hex>): <message> : [<extra>: ][<context>:][(<file>:<line>)]"
    std::string toStr() const;

    // Returns when `condition` holds. Otherwise traces
    // "Assert failed, <context>: <message>[: <extra>] (<file>:<line>)" at ERROR and throws a
    // QelaException with code 1 carrying context, message, extra, line and file.
    // Usual call, through the macro that supplies the caller's position:
    //   QVK_VERIFY(p != nullptr, fl.name(), "p is NULL");
    static void verify(bool condition, const std::string& context, const std::string& message,
                       unsigned int line, const char* file, const std::string& extra = std::string());
    // verify with the position first, for QVK_VERIFY.
    static void verifyAt(unsigned int line, const char* file, bool condition,
                         const std::string& context, const std::string& message,
                         const std::string& extra = std::string()) {
        verify(condition, context, message, line, file, extra);
    }

private:
    std::string m_ErrorString;
    int m_ErrorCode;
    unsigned int m_Line;
    std::string m_File;
    std::string m_Context;
    std::string m_Extra;
};

} // namespace env

// The check and the exception at the caller's file and line (every constructor takes the position
// last):
//   QVK_VERIFY(condition, context, message[, extra]);
//   throw QVK_EXCEPTION(context, 1, "message"[, extra]);   or   QVK_EXCEPTION(code, "message")
// The condition is tested first: the context, message and extra text (an OID turned into text,
// say) are built only when it fails, since QVK_VERIFY sits on the hot paths of every look-up.
#define QVK_VERIFY(condition, ...)                                                              \
    ((condition) ? static_cast<void>(0)                                                         \
                 : ::env::QelaException::verifyAt(__LINE__, __FILE__, false, __VA_ARGS__))
// QVK_VERIFY at a position the caller passes (an env::CallSite's line and file), as helpers that
// check on behalf of their caller do; lazy in the same way.
#define QVK_VERIFY_AT(line, file, condition, ...)                                               \
    ((condition) ? static_cast<void>(0) : ::env::QelaException::verifyAt((line), (file), false, __VA_ARGS__))
#define QVK_EXCEPTION(...) ::env::QelaException(__VA_ARGS__, __LINE__, __FILE__)

#endif // ENV_QELAEXCEPTION_H
