/*
 * Reads a millisecond clock when built and again at the end, and traces both readings and their
 * difference. The destructor ends the step through logEnd as well, so the end line is built in one
 * place, and m_Ended tells the destructor that the line is already out.
 */
#include "env/ElapsedTimeLogger.h"

#include "env/System.h"
#include "env/Trace.h"

#include <utility>

namespace env {

ElapsedTimeLogger::ElapsedTimeLogger(std::string name, std::string label)
    : m_StartTime(System::getCurrentTimeMillis()),
      m_Name(std::move(name)),
      m_Label(label.empty() ? std::string() : " " + label + ":") {
    Trace::traceWarnFormat("%s:%s Start Time = %llu, %s", m_Name.c_str(), m_Label.c_str(),
                           m_StartTime, System::getTimeDateTime(m_StartTime).c_str());
}

ElapsedTimeLogger::~ElapsedTimeLogger() {
    if (!m_Ended)
        logEnd("");
}

void ElapsedTimeLogger::logEnd(std::string text) {
    // Empty text, as the destructor passes it, keeps the constructor's name.
    if (!text.empty())
        m_Name = std::move(text);
    m_EndTime = System::getCurrentTimeMillis();
    Trace::traceWarnFormat("%s:%s End Time   = %llu, %s, elapsed = %llu", m_Name.c_str(),
                           m_Label.c_str(), m_EndTime, System::getTimeDateTime(m_EndTime).c_str(),
                           m_EndTime - m_StartTime);
    m_Ended = true;
}

} // namespace env
