#ifndef CIM_PROV_SMI13_DOD_DIAGNOSTICS_DIAGNOSTICRESULTSLOGPROVIDER_H
#define CIM_PROV_SMI13_DOD_DIAGNOSTICS_DIAGNOSTICRESULTSLOGPROVIDER_H

// Provider of "QVK_DiagnosticResultsLog": the outcome of each controller self-check as a record
// log, one instance per self-check job ("Name" is the job number). A job's records are built once,
// at the first enumeration or get of its instance or the first PositionToFirstRecord naming it,
// and kept frozen while the job exists (the event cache): an identity record made here (sequence
// number 0, code 9999, locale 0x1000, the seconds since the job started), then the controller's
// diagnostic events (codes 215, 216, 217, 229, 230) stamped between the job's start and the
// controller's clock at building. A client reads them one by one through PositionToFirstRecord,
// PositionAtRecord, GetRecord and CancelIteration, counting from 0.
//
// Bounded memory: the provider lives as long as the server, so neither cache grows without end.
// A list stays filed while its job is in the repository; once the job monitor has removed the job
// (a day after its start), the next list filed drops it, together with the iterations walking it
// (the log is gone). Each controller keeps at most MAX_OPEN_ITERATIONS open iterations over its
// jobs' logs: opening one more drops the one used longest ago. A client naming a dropped iteration
// gets the answers of an unknown identifier ("4" from GetRecord, code 4 from the others).
//
// Locks: one mutex, m_CacheMutex, guards both caches (the event lists and the open iterations).
// It is only held to look up, file, drop or move: never across a card command or while a
// repository lock is taken, so it ranks after the repository's locks (env/LockRank.h). Building a
// list copies what it needs of the job and its controller (and the jobs that exist) under a read
// hold, releases it, reads the card with no lock held, then files the list under the mutex; when
// two requests build one job's list at once, the first filed is kept and both answer from it.
// Instance requests copy under the template's read hold and build after it (readsCard); the
// methods take read holds of their own.
//
// Threads: safe for concurrent use.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/logs/LogEventList.h"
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

namespace vxk::dtype {
class InternalController;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::diagnostics {

// What building one job's list needs, copied under a read hold and used without it.
struct ResultsLogSource {
    std::string jobId;
    std::uint32_t startTime = 0;                            // the job's start, controller firmware time
    vxk::dtype::InternalController* jobSystem = nullptr;    // the job's controller: the window's end
    cim::prov::smi13::dod::logs::LogSource events;          // the controller object found by SAS address
    std::string controller;                                 // the job controller's SAS address
    std::vector<std::string> liveJobs;                      // every self-check job's number at the copy
    std::uint64_t filedBefore = 0;                          // lists filed before the copy
};

// What the two caches hold: filed lists, their records, the open iterations, and the bytes they
// take (records with their texts, identifiers; not counting the containers' own bookkeeping).
struct ResultsLogCacheSize {
    std::size_t lists = 0;
    std::size_t records = 0;
    std::size_t iterations = 0;
    std::size_t bytes = 0;
};

// The figures an instance shows of its job's list.
struct ResultsLogFigures {
    std::size_t records = 1;
    std::uint32_t lastSequence = 0;
    std::uint32_t lastTime = 0;
};

// What an instance shows: the job, its controller's SAS address and its list's figures (from the
// cache, or completed after the read hold by building the list; the stand-by figures when it
// cannot be built).
struct ResultsLogView {
    std::string jobId;
    std::string sas;
    std::optional<ResultsLogFigures> figures;
    std::optional<ResultsLogSource> source;
};

class DiagnosticResultsLogProvider : public cim::prov::kit::RowProvider<ResultsLogView> {
public:
    using Call = cim::prov::kit::MethodCall<cim::adap::CimObjectPath>;
    using LogEventList = cim::prov::smi13::dod::logs::LogEventList;
    using LogIterator = cim::prov::smi13::dod::logs::LogIterator;
    using EventList = cim::prov::smi13::dod::logs::EventList;

    static constexpr char METHOD_GETRECORD[] = "getrecord";
    static constexpr char METHOD_POSITIONTOFIRST[] = "positiontofirstrecord";
    static constexpr char METHOD_POSITIONATRECORD[] = "positionatrecord";
    static constexpr char METHOD_CANCELITERATION[] = "canceliteration";
    static constexpr char PROPERTY_NAME[] = "Name";
    static constexpr char PARAMETER_ITERID[] = "IterationIdentifier";
    static constexpr char PARAMETER_RECORDNUM[] = "RecordNumber";
    static constexpr char PARAMETER_RECORDDATA[] = "RecordData";
    static constexpr char PARAMETER_MOVEABSOLUTE[] = "MoveAbsolute";
    static constexpr char PARAMETER_POSITION_TO_NEXT[] = "PositionToNext";
    static constexpr char RETURN_SUCCESS[] = "0";
    static constexpr char RETURN_FAILED[] = "4";
    static constexpr char DELIMITER_STRING[] = ";";
    static constexpr char DIAGRESULTLOG_STR[] = "DiagnosticResultsLog";
    static constexpr int MAX_RECORD_SIZE = 256;
    // Open iterations kept per controller; one more drops the one used longest ago.
    static constexpr std::size_t MAX_OPEN_ITERATIONS = 32;

    explicit DiagnosticResultsLogProvider(cim::prov::ProviderFacade* facade);
    ~DiagnosticResultsLogProvider() override;
    DiagnosticResultsLogProvider(const DiagnosticResultsLogProvider&) = delete;
    DiagnosticResultsLogProvider& operator=(const DiagnosticResultsLogProvider&) = delete;

    // The four record methods, by name in any case; any other name throws CimException code 7
    // "method not supported".
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

    // The methods (rows of the frame; each takes m_CacheMutex itself).
    cim::adap::CimValue positionToFirstRecord(Call& call);
    cim::adap::CimValue positionAtRecord(Call& call);
    cim::adap::CimValue getRecord(Call& call);
    cim::adap::CimValue cancelIteration(Call& call);

    // The cached list of the job, built on a miss (reads the card; call with no lock held);
    // null when it cannot be built. The list never changes; the holder keeps it alive.
    std::shared_ptr<const LogEventList> getEventCacheByInstanceId(const std::string& jobId);
    // What the caches hold now.
    ResultsLogCacheSize cacheSize() const;
    // The text GetRecord returns for an event: six fields joined by ";".
    static std::string recordText(const logs::Event& event);
    // The window events of `events`: codes 215, 216, 217, 229 and 230 stamped from `start` up to
    // `end` (unsigned comparisons), copied in their order.
    static EventList windowOf(const EventList& events, std::uint32_t start, std::uint32_t end);

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    ResultsLogView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    ResultsLogView keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    bool readsCard() const override { return true; }
    // The figures of the job's list, built now when it is not cached.
    void readCard(ResultsLogView& view) override;

private:
    // A filed list: the job controller's SAS address and the list's place in the filing order.
    struct CachedList {
        std::shared_ptr<const LogEventList> list;
        std::string controller;
        std::uint64_t filed = 0;
    };
    // An open iteration: its position, its log's controller and when a client last named it.
    struct OpenIteration {
        LogIterator walk;
        std::string controller;
        std::uint64_t lastUse = 0;
    };

    // The cached list of `jobId`, or null.
    const LogEventList* cached(const std::string& jobId) const QVK_REQUIRES(m_CacheMutex);
    // What building the list of `jobId` needs; nothing (ERROR trace) when the job or its controller
    // object cannot be found. Call under a repository read hold.
    std::optional<ResultsLogSource> sourceOf(const std::string& jobId);
    // Builds the list from `source` (card reads; no lock held) and files it, unless one was filed
    // meanwhile: the filed list. Drops the lists of jobs gone at the source's copy.
    std::shared_ptr<const LogEventList> createNewEventCache(const ResultsLogSource& source);
    // Drops the lists filed before `source` was copied whose job was gone then, and their iterations.
    void dropListsOfJobsGone(const ResultsLogSource& source) QVK_REQUIRES(m_CacheMutex);
    // Drops the iteration of `controller` used longest ago while it has MAX_OPEN_ITERATIONS or more.
    void makeRoomForIteration(const std::string& controller) QVK_REQUIRES(m_CacheMutex);
    // The open iteration `identifier`, marked as used now; null when none is open.
    OpenIteration* useIteration(const std::string& identifier) QVK_REQUIRES(m_CacheMutex);
    // Whether `iteration` may stand on record `recordNumber`.
    bool isValidMove(const LogIterator* iteration, long long recordNumber) const QVK_REQUIRES(m_CacheMutex);

    mutable env::Mutex m_CacheMutex;
    std::map<std::string, OpenIteration> m_IteratorMap QVK_GUARDED_BY(m_CacheMutex);
    std::map<std::string, CachedList> m_EventCacheMap QVK_GUARDED_BY(m_CacheMutex);
    std::uint64_t m_Filings QVK_GUARDED_BY(m_CacheMutex) = 0;  // lists filed so far
    std::uint64_t m_Uses QVK_GUARDED_BY(m_CacheMutex) = 0;     // iterations named so far
};

} // namespace cim::prov::smi13::dod::diagnostics

#endif // CIM_PROV_SMI13_DOD_DIAGNOSTICS_DIAGNOSTICRESULTSLOGPROVIDER_H
