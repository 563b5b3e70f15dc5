#ifndef CIM_PROV_SMI13_DOD_LOGS_LOGITERATOR_H
#define CIM_PROV_SMI13_DOD_LOGS_LOGITERATOR_H

// One client's position in a LogEventList between record-log requests: the iteration's
// identifier, the identifier of the snapshot it walks, the number of the current record and the
// position of that record in the snapshot. The record number means what the owner makes it mean
// (the event log counts from 1, the diagnostic results log from 0); the iterator checks nothing.
//
// Invariants the owner keeps: position() designates the record numbered getRecordNumber() in the
// snapshot named getLogEventListId(), so a move sets both in one step; the snapshot outlives the
// iterator. The iterator never owns the snapshot.
//
// Threads: one thread at a time; the owner serialises access under its own lock.

#include "cim/prov/smi13/dod/logs/LogEventList.h"

#include <cstdint>
#include <string>
#include <utility>

namespace cim::prov::smi13::dod::logs {

class LogIterator {
public:
    using Position = LogEventList::Records::const_iterator;

    // Empty identifiers, record 0 and a position into no snapshot.
    LogIterator() = default;
    LogIterator(std::string iterId, std::string logEventListId, std::uint32_t recordNumber, Position position)
        : m_IterId(std::move(iterId)), m_LogEventListId(std::move(logEventListId)), m_RecordNumber(recordNumber),
          m_Position(position) {}

    std::string getIterId() const { return m_IterId; }
    std::string getLogEventListId() const { return m_LogEventListId; }
    std::uint32_t getRecordNumber() const { return m_RecordNumber; }
    // Sets the number only; the position stays where it was.
    void setRecordNumber(std::uint32_t recordNumber) { m_RecordNumber = recordNumber; }
    // The record the next read returns; the owner dereferences it and moves it.
    Position& position() { return m_Position; }
    const Position& position() const { return m_Position; }

private:
    std::string m_IterId;
    std::string m_LogEventListId;
    std::uint32_t m_RecordNumber = 0;
    Position m_Position{};
};

} // namespace cim::prov::smi13::dod::logs

#endif // CIM_PROV_SMI13_DOD_LOGS_LOGITERATOR_H
