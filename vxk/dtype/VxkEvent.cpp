/*
 * Builds event records, complete or as placeholders, and renders their argument words as text.
 * Both constructors leave the time stamp text empty; it stays so until a derived class calls
 * setTimeStampText.
 */
#include "vxk/dtype/VxkEvent.h"

#include <utility>

namespace vxk::dtype {

VxkEvent::VxkEvent(fwk::dtype::OID oid, long long seqNum, int code, int locale, int severity, long long timeStamp,
                   std::string description, bool nonPersistent, int ctrlId, int localeCode, int argType,
                   std::vector<int> argsUnion, std::vector<std::string> specificArgs)
    : RepositoryObject(oid),
      m_SeqNum(seqNum),
      m_Code(code),
      m_Locale(locale),
      m_Severity(severity),
      m_TimeStamp(timeStamp),
      m_Description(std::move(description)),
      m_NonPersistent(nonPersistent),
      m_CtrlId(ctrlId),
      m_LocaleCode(localeCode),
      m_ArgType(argType),
      m_ArgsUnion(std::move(argsUnion)),
      m_SpecificArgs(std::move(specificArgs)) {}

// Controller id, locale code and argument type start at 0, not -1, so their accessors return "0",
// just as for a real zero.
VxkEvent::VxkEvent(fwk::dtype::OID oid)
    : RepositoryObject(oid),
      m_SeqNum(-1),
      m_Code(-1),
      m_Locale(-1),
      m_Severity(-1),
      m_TimeStamp(0),
      m_NonPersistent(false),
      m_CtrlId(0),
      m_LocaleCode(0),
      m_ArgType(0) {}

VxkEvent::~VxkEvent() {}

fwk::dtype::TopLevelSystem* VxkEvent::getTopLevelSystem() { return nullptr; }

// Words are signed: {5, -1} gives {"5", "-1"}. Each call builds a new list, whereas getArgWords
// returns the stored one.
std::vector<std::string> VxkEvent::getArgsUnion() const {
    std::vector<std::string> texts;
    texts.reserve(m_ArgsUnion.size());
    for (int word : m_ArgsUnion)
        texts.push_back(std::to_string(word));
    return texts;
}

} // namespace vxk::dtype
