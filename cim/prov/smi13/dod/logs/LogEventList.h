#ifndef CIM_PROV_SMI13_DOD_LOGS_LOGEVENTLIST_H
#define CIM_PROV_SMI13_DOD_LOGS_LOGEVENTLIST_H

// A snapshot of a controller's firmware event records held between record-log requests, under an
// identifier its owner chooses and looks it up by. It never talks to the controller, the
// repository or the CIM layer; the records are copies, in the order the creator passed them.
//
// Positions into the snapshot (LogIterator) stay valid as long as the snapshot lives: the records
// are never changed after construction. Deleting or assigning a snapshot invalidates them.
//
// Threads: one thread at a time; the owner serialises access under its own lock.

#include "vxk/dtype/InternalController.h"

#include <cstddef>
#include <list>
#include <string>
#include <utility>

namespace cim::prov::smi13::dod::logs {

class LogEventList {
public:
    using Record = vxk::dtype::InternalController::_FW_EVT_LOG;
    using Records = std::list<Record>;

    // An empty identifier and exactly one all-zero record with an empty description, so that the
    // last record of a default snapshot can always be taken (a stand-by snapshot).
    LogEventList() : m_EventList(1) {}
    // Copies the identifier and every record; the caller keeps its own list.
    LogEventList(std::string jobId, const Records& events) : m_JobId(std::move(jobId)), m_EventList(events) {}

    std::string getJobId() const { return m_JobId; }
    std::size_t getEventListSize() const { return m_EventList.size(); }
    // The first record (equal to the end for an empty snapshot) and one past the last.
    Records::const_iterator getListIteratorBegin() const { return m_EventList.begin(); }
    Records::const_iterator getListIteratorEnd() const { return m_EventList.end(); }

private:
    std::string m_JobId;
    Records m_EventList;
};

} // namespace cim::prov::smi13::dod::logs

#endif // CIM_PROV_SMI13_DOD_LOGS_LOGEVENTLIST_H
