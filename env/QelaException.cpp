/*
 * Turns a failed check into a trace line followed by a throw, and renders a caught exception as
 * text. The constructors only store their arguments; the parts a shorter form leaves empty are the
 * ones toStr skips.
 */
#include "env/QelaException.h"

#include "env/Trace.h"

#include <cstdio>

namespace env {

QelaException::QelaException(int errorCode, const std::string& message, unsigned int line,
                             const std::string& file)
    : m_ErrorString(message), m_ErrorCode(errorCode), m_Line(line), m_File(file) {}

QelaException::QelaException(const std::string& context, int errorCode,
                             const std::string& message, unsigned int line,
                             const std::string& file)
    : m_ErrorString(message), m_ErrorCode(errorCode), m_Line(line), m_File(file),
      m_Context(context) {}

QelaException::QelaException(const std::string& context, int errorCode,
                             const std::string& message, const std::string& extra,
                             unsigned int line, const std::string& file)
    : m_ErrorString(message), m_ErrorCode(errorCode), m_Line(line), m_File(file),
      m_Context(context), m_Extra(extra) {}

QelaException::~QelaException() = default;

std::string QelaException::toStr() const {
    char code[64];
    // The hex form shows a negative code as its unsigned bit pattern: -1 gives 0xffffffff with a
    // 32-bit int.
    std::snprintf(code, sizeof code, "%d (0x%x): ", m_ErrorCode,
                  static_cast<unsigned int>(m_ErrorCode));
    std::string text = "Exception: ";
    text += code;
    text += m_ErrorString;
    text += " : ";
    if (!m_Extra.empty()) {
        text += m_Extra;
        text += ": ";
    }
    if (!m_Context.empty()) {
        text += m_Context;
        text += ":";
    }
    if (m_Line != 0) {
        char line[32];
        std::snprintf(line, sizeof line, ":%d)", static_cast<int>(m_Line));
        text += "(";
        text += m_File;
        text += line;
    }
    return text;
}

void QelaException::verify(bool condition, const std::string& context,
                           const std::string& message, unsigned int line, const char* file,
                           const std::string& extra) {
    if (condition)
        return;
    // A null file becomes empty text, since a std::string must not be built from a null pointer.
    const char* fileText = file != nullptr ? file : "";
    // Traced before the throw, so the failure is reported even if a caller swallows the exception.
    Trace::traceErrorFormat("Assert failed, %s: %s%s%s (%s:%d)", context.c_str(), message.c_str(),
                            extra.empty() ? "" : ": ", extra.c_str(), fileText,
                            static_cast<int>(line));
    if (!extra.empty())
        throw QelaException(context, 1, message, extra, line, fileText);
    throw QelaException(context, 1, message, line, fileText);
}

} // namespace env
