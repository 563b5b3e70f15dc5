#ifndef CIM_PROV_SMI13_DOD_LOGS_EVENTLOGPROVIDER_H
#define CIM_PROV_SMI13_DOD_LOGS_EVENTLOGPROVIDER_H

// Provider of "QVK_EventLog": the firmware event log of every controller, of every family, as a
// record log ("QVK_EventLog_<SAS address>"), with the record-log methods: an iteration over a
// snapshot of the events since the last boot (PositionToFirstRecord, PositionAtRecord, GetRecord,
// CancelIteration), the bulk reads (GetAllRecords, GetRecords), the summary of the sequence
// numbers (GetRecordsSummary) and ClearLog. Written on the provider kit: the instance properties
// are rows over a snapshot of the controller, completed by three log reads once the repository's
// read hold is released; the methods are rows of a frame that lets each find its controller (or
// its iteration) itself.
//
// Bounded memory: the provider lives as long as the server. Each iteration walks its own snapshot
// of the log; the open iterations are found by their identifiers, the snapshots by their ids in the
// event cache, and a snapshot leaves the cache when no open iteration walks it any more. Each
// controller keeps at most MAX_OPEN_ITERATIONS open iterations: opening one more drops, with its
// snapshot, the one a client named longest ago. A client naming a dropped iteration gets the
// answers of an unknown identifier ("5"). CancelIteration and ClearLog end iterations as before.
// An iteration shares its records with the event cache, so its position stays valid whatever the
// cache holds.
//
// Locks: every method call, of every controller, runs under the class-wide m_LogMutex (one at a
// time); the iteration counter's m_Mutex is taken inside it, never the other way round. The
// methods look their controller up under a read hold of their own and send card commands after
// releasing it; they commit nothing. Instance requests take neither mutex and send their log
// reads outside the read hold.
//
// Threads: safe for concurrent use.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/logs/LogEventList.h"
#include "cim/prov/smi13/dod/logs/LogFamily.h"
#include "cim/prov/smi13/dod/logs/LogIterator.h"
#include "cim/prov/smi13/dod/logs/LogUtilities.h"
#include "env/Mutex.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cim::prov::smi13::dod::logs {

// What an event log instance shows of its controller: copied under the read hold, then completed
// from the card.
struct EventLogView {
    std::string sas;
    LogFamily family = LogFamily::INTEGRATED_RAID;
    vxk::dtype::InternalController* controller = nullptr;  // borrowed for the request; null: none
    // From the card: the newest and clear sequence numbers, the event count and the newest
    // record's firmware time (nothing when no record came back).
    std::uint32_t newest = 0;
    std::uint32_t clear = 0;
    std::uint32_t count = 0;
    std::optional<std::uint32_t> newestTime;
};

class EventLogProvider : public cim::prov::kit::RowProvider<EventLogView> {
public:
    using Call = cim::prov::kit::MethodCall<cim::adap::CimObjectPath>;

    // Return values of the record-log methods ("2" is returned by none).
    static constexpr char RETURN_SUCCESS[] = "0";
    static constexpr char RETURN_NOT_SUPPORTED[] = "1";
    static constexpr char RETURN_UNKNOWN[] = "2";
    static constexpr char RETURN_POSITION_BEFORE_START[] = "3";
    static constexpr char RETURN_POSITION_AFTER_END[] = "4";
    static constexpr char RETURN_INVALIDPARAMETER[] = "5";
    static constexpr char RETURN_FAILED[] = "6";
    // Parameter names and the field separator of the record texts.
    static constexpr char ITERATION_IDENTIFIER[] = "IterationIdentifier";
    static constexpr char MOVE_ABSOLUTE[] = "MoveAbsolute";
    static constexpr char RECORD_NUMBER[] = "RecordNumber";
    static constexpr char POSITION_TO_NEXT[] = "PositionToNext";
    static constexpr char RECORD_DATA[] = "RecordData";
    static constexpr char POSITION_OF_RECORD[] = "PositionOfRecord";
    static constexpr char NUMBER_OF_RECORDS[] = "NumberOfRecords";
    static constexpr char ITERATION_DIRECTION[] = "IterationDirection";
    static constexpr char EVENT_LOGS_STRING[] = "EventLogs";
    static constexpr char DELIMITER_STRING[] = ";";
    // Open iterations kept per controller; one more drops the one named longest ago.
    static constexpr std::size_t MAX_OPEN_ITERATIONS = 32;

    explicit EventLogProvider(cim::prov::ProviderFacade* facade);
    ~EventLogProvider() override;
    EventLogProvider(const EventLogProvider&) = delete;
    EventLogProvider& operator=(const EventLogProvider&) = delete;

    // Runs one record-log method under m_LogMutex; a name of no method answers "1" with no output.
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

    // The methods (rows of the frame, run by executeMethod with m_LogMutex held).
    cim::adap::CimValue positionToFirstRecord(Call& call) QVK_REQUIRES(m_LogMutex);
    cim::adap::CimValue positionAtRecord(Call& call) QVK_REQUIRES(m_LogMutex);
    cim::adap::CimValue getRecord(Call& call) QVK_REQUIRES(m_LogMutex);
    cim::adap::CimValue cancelIteration(Call& call) QVK_REQUIRES(m_LogMutex);
    cim::adap::CimValue GetAllRecords(Call& call) QVK_REQUIRES(m_LogMutex);
    cim::adap::CimValue getRecords(Call& call) QVK_REQUIRES(m_LogMutex);
    cim::adap::CimValue getRecordsSummary(Call& call) QVK_REQUIRES(m_LogMutex);
    cim::adap::CimValue clearLog(Call& call) QVK_REQUIRES(m_LogMutex);

    // The text with every ";" replaced by ":", so that it can be a field of a record text.
    static std::string normalize(std::string text);
    // The next number of the class-wide iteration counter, in decimal ("0" first after loading);
    // wraps after 4294967295.
    static std::string getNextNum();
    // Whether `iterator` may move to record `target`: true when the event cache holds the snapshot
    // the iterator names and `target` lies from 0 to that snapshot's number of records. False,
    // traced at ERROR, for a null iterator, a negative target, a snapshot the cache does not hold
    // ("object not found in event cache") or a target past the end. Takes m_LogMutex, which the
    // methods that call it hold already.
    bool isValidMove(const LogIterator* iterator, long long target);

    // Test hooks, for states no client request makes. The open iteration `identifier` names gets
    // a twin that walks the same snapshot from the same record; its IterationIdentifier, or ""
    // when `identifier` names no open iteration.
    std::string twinIterationForTesting(const std::string& identifier);
    // The event cache forgets the snapshot that `identifier` walks, while the iteration keeps its
    // records; false when `identifier` names no open iteration.
    bool forgetSnapshotForTesting(const std::string& identifier);

    // GetRecord's text of an event: six fields joined by ";" without labels.
    static std::string recordText(const Event& event);
    // The labelled text of GetRecords and GetAllRecords: "Seq No : 815;TIME : ...;...;".
    static std::string parseEventLogInfo(const Event& event);

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    EventLogView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    bool readsCard() const override { return true; }
    // The sequence information, the newest record and the count, as the controller gives them.
    void readCard(EventLogView& view) override;

private:
    // The controller a method's path names, found under a read hold of its own.
    struct Target {
        std::string key;  // the SAS address text of the path's Name
        LogSource source;
    };
    Target lookUp(const Call& call, bool traceKey);

    // An open iteration: its position in its snapshot (the records it shares with the event
    // cache), its controller's SAS address and when a client last named it.
    struct OpenIteration {
        std::shared_ptr<const LogEventList> records;
        LogIterator walk;
        std::string controller;
        std::uint64_t lastUse = 0;
    };

    // The open iteration an IterationIdentifier names ("<iteration id>_<record number>", the record
    // number the iteration stands on), marked as named now; null when none.
    OpenIteration* iterationNamed(const std::string& identifier) QVK_REQUIRES(m_LogMutex);
    // Files `opened` under its iteration id; an iteration of that id (a counter that wrapped) ends.
    void open(OpenIteration opened) QVK_REQUIRES(m_LogMutex);
    // Drops the iteration of `controller` named longest ago while it has MAX_OPEN_ITERATIONS or more.
    void makeRoomForIteration(const std::string& controller) QVK_REQUIRES(m_LogMutex);
    // The snapshot of the event cache whose id is `jobId`; null when none.
    const LogEventList* cachedSnapshot(const std::string& jobId) const QVK_REQUIRES(m_LogMutex);
    // Deletes the snapshot `jobId` from the event cache unless an open iteration still walks it,
    // each case traced at DEBUG under `who`.
    void releaseSnapshot(const std::string& jobId, const char* who) QVK_REQUIRES(m_LogMutex);

    // The open iterations by iteration id ("<SAS address>_<number>").
    std::map<std::string, OpenIteration> m_Iterations QVK_GUARDED_BY(m_LogMutex);
    // The snapshots the open iterations walk, by snapshot id.
    std::map<std::string, std::shared_ptr<const LogEventList>> m_EventCache QVK_GUARDED_BY(m_LogMutex);
    std::uint64_t m_Uses QVK_GUARDED_BY(m_LogMutex) = 0;  // iterations named so far

    static env::Mutex& m_LogMutex;  // every method call, all controllers; taken before m_Mutex
    static env::Mutex& m_Mutex;     // m_COUNT
    static std::uint32_t m_COUNT QVK_GUARDED_BY(m_Mutex);
};

} // namespace cim::prov::smi13::dod::logs

#endif // CIM_PROV_SMI13_DOD_LOGS_EVENTLOGPROVIDER_H
