#ifndef CIM_PROV_SMI13_DOD_INDICATIONS_DODALERTINDICATIONPROVIDER_H
#define CIM_PROV_SMI13_DOD_INDICATIONS_DODALERTINDICATIONPROVIDER_H

// The alert indication provider: turns critical controller events into alert indications and, when
// indications are enabled, scans each controller's event log for alerts since the last boot.
// This library holds so far only what start-up calls: the single instance that start-up event
// processing uses and processStartupEvents; the provider itself (its constructor, which makes the
// first instance m_Instance, and its scan) is not built yet, so its row in the internal
// dispatcher's creation table is skipped and m_Instance stays null.
//
// The record-log names and event codes below are shared with the log providers.
//
// Threads: m_Instance is written by the provider's construction and destruction on the start-up
// and unload thread only; processStartupEvents runs on the thread that enables indications.

#include <atomic>
#include <string>

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace indications {

inline const std::string CURRENT_NUMBER_OF_RECORDS_NAME = "CurrentNumberOfRecords";
inline const std::string RECORD_LAST_CHANGED_NAME = "RecordLastChanged";
inline const std::string SYSTEMNAME = "SystemName";
inline const std::string POSITION_TO_FIRST_RECORD_NAME = "PositionToFirstRecord";
inline const std::string POSITION_AT_RECORD_NAME = "PositionAtRecord";
inline const std::string GET_RECORD_NAME = "GetRecord";
inline const std::string ITERATION_IDENTIFIER_NAME = "IterationIdentifier";
inline const std::string MOVE_ABSOLUTE_NAME = "MoveAbsolute";
inline const std::string RECORD_NUMBER_NAME = "RecordNumber";
inline const std::string POSITION_TO_NEXT_NAME = "PositionToNext";
inline const std::string RECORD_DATA_NAME = "RecordData";

// Controller event codes.
inline constexpr int EVENT_CODE_BOOT = 0;
inline constexpr int EVENT_CODE_TIME_SET = 44;
// Event-log records the start-up scan asks for at most in one pass.
inline constexpr int MAX_RECORDS_TO_PROCESS = 30;

class DodAlertIndicationProvider {
public:
    // Starts the start-up scan of the single instance on a thread of its own and returns at once.
    // Without an instance: cim::adap::CimException code 1 (from the check "NULL singleton
    // instance").
    static void processStartupEvents();

    // The single alert provider instance that start-up event processing uses; null until the
    // provider is built.
    static std::atomic<DodAlertIndicationProvider*> m_Instance;

protected:
    DodAlertIndicationProvider() = default;
    virtual ~DodAlertIndicationProvider() = default;
    // Starts the scan thread; the provider supplies it.
    virtual void startStartupScan() = 0;
};

} // namespace indications
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim

#endif // CIM_PROV_SMI13_DOD_INDICATIONS_DODALERTINDICATIONPROVIDER_H
