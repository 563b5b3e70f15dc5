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
#include "env/Trace.h"

#include <cstddef>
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

// Keeps a controller's open iterations within `bound`: drops from `iterations` (a map of open
// iterations by identifier, each with the SAS address of its `controller` and its `lastUse`, the
// count when a client last named it) the one of `controller` named longest ago while `controller`
// has `bound` or more, each drop traced at DEBUG under `who` and handed to `dropped` once it has
// left the map. Call under the owner's lock.
template <typename IterationMap, typename Dropped>
void dropIterationsNamedLongestAgo(IterationMap& iterations, const std::string& controller, std::size_t bound,
                                   const char* who, Dropped&& dropped) {
    for (;;) {
        std::size_t open = 0;
        auto oldest = iterations.end();
        for (auto iteration = iterations.begin(); iteration != iterations.end(); ++iteration) {
            if (iteration->second.controller != controller)
                continue;
            ++open;
            if (oldest == iterations.end() || iteration->second.lastUse < oldest->second.lastUse)
                oldest = iteration;
        }
        if (open < bound)
            return;
        env::Trace::traceDebugFormat("%s: %u iterations open on %s, dropping %s", who, static_cast<unsigned>(open),
                                     controller.c_str(), oldest->first.c_str());
        auto gone = std::move(oldest->second);
        iterations.erase(oldest);
        dropped(gone);
    }
}

template <typename IterationMap>
void dropIterationsNamedLongestAgo(IterationMap& iterations, const std::string& controller, std::size_t bound,
                                   const char* who) {
    dropIterationsNamedLongestAgo(iterations, controller, bound, who, [](const auto&) {});
}

} // namespace cim::prov::smi13::dod::logs

#endif // CIM_PROV_SMI13_DOD_LOGS_LOGITERATOR_H
