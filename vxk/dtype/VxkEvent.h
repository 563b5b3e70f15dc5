#ifndef VXK_DTYPE_VXKEVENT_H
#define VXK_DTYPE_VXKEVENT_H

// One controller event on its way from the controller event handler to the listeners of the
// repository's update delivery (above all the alert indications). It travels as an informational
// event, so it is a repository object, but it belongs to no controller system and holds no
// attributes: its information lives in plain members, read through the accessors. The alert layer
// derives its own event record from it.
//
// Threads: a value built by one thread; read-only once delivered.

#include <string>
#include <utility>
#include <vector>

#include "fwk/dtype/RepositoryObject.h"

namespace vxk::dtype {

class VxkEvent : public fwk::dtype::RepositoryObject {
public:
    // The event record of a delivered event: sequence number, firmware code, locale, severity
    // (event class), time stamp, description, not-kept-in-log flag, controller id, locale again,
    // argument type, raw argument words and the type-specific arguments rendered as texts.
    VxkEvent(fwk::dtype::OID oid, long long seqNum, int code, int locale, int severity, long long timeStamp,
             std::string description, bool nonPersistent, int ctrlId, int localeCode, int argType,
             std::vector<int> argsUnion, std::vector<std::string> specificArgs);
    // An empty record: sequence number, code, locale and severity -1, time stamp 0, texts and lists empty.
    explicit VxkEvent(fwk::dtype::OID oid);
    ~VxkEvent() override;

    // Null: an event record belongs to no system.
    fwk::dtype::TopLevelSystem* getTopLevelSystem() override;

    long long getSeqNum() const { return m_SeqNum; }
    int getCode() const { return m_Code; }
    int getSeverity() const { return m_Severity; }
    long long getTimeStamp() const { return m_TimeStamp; }
    std::string getTimeStampText() const { return m_TimeStampText; }
    std::string getDescription() const { return m_Description; }
    // "true" or "false".
    std::string getNonPersistent() const { return m_NonPersistent ? "true" : "false"; }
    bool isNonPersistent() const { return m_NonPersistent; }
    // Decimal texts.
    std::string getCtrlId() const { return std::to_string(m_CtrlId); }
    std::string getLocaleCode() const { return std::to_string(m_LocaleCode); }
    std::string getArgType() const { return std::to_string(m_ArgType); }
    // The argument words as decimal texts, in order.
    std::vector<std::string> getArgsUnion() const;
    std::vector<int> const& getArgWords() const { return m_ArgsUnion; }
    std::vector<std::string> const& getSpecificArgs() const { return m_SpecificArgs; }

protected:
    // For the alert layer's derived record.
    void setTimeStampText(std::string text) { m_TimeStampText = std::move(text); }

    long long m_SeqNum;
    int m_Code;
    int m_Locale;  // the locale as the creator passed it; no accessor returns this copy
    int m_Severity;
    long long m_TimeStamp;
    std::string m_TimeStampText;
    std::string m_Description;
    bool m_NonPersistent;
    int m_CtrlId;
    int m_LocaleCode;
    int m_ArgType;
    std::vector<int> m_ArgsUnion;
    std::vector<std::string> m_SpecificArgs;
};

} // namespace vxk::dtype

#endif // VXK_DTYPE_VXKEVENT_H
