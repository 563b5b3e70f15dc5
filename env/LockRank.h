#ifndef ENV_LOCKRANK_H
#define ENV_LOCKRANK_H

// The lock order of the whole system, in one place: every mutex and read/write lock of env, fwk,
// the card library, vxk, cim and the CMPI and WMI bindings has a row in LOCK_RANKS below,
// outermost first, with its name and what it guards (the enumeration names the same rows for the
// code). A thread may take a lock only while every lock it holds ranks before it (or is the same
// lock, taken again: env::Mutex is recursive). Two locks of one rank (two objects' own mutexes)
// may be held together; nothing orders them, so code that does so takes them in a fixed order of
// its own.
//
// A new mutex gets its row here first, at the place its callers need, with a line on what it
// guards. env::Mutex and env::ReadWriteLock take their rank when they are built.
//
// The test builds (QVK_LOCK_RANK_CHECK, set when the tests are built) check the order at run time:
// each thread keeps the env locks it holds, and taking one that ranks before a held one reports
// both names (LockRanks::violation) and stops the process. The card library links nothing of the
// provider: its locks (VkMutex, std::mutex) are ranked here for the reader, and checked by review.
//
// Threads: the table is constant; the check keeps per-thread state only.

#include <cstddef>

namespace env {

enum class LockRank : int {
    // ---- CMPI binding and provider start ----
    CMPI_ADAPTER,
    WMI_ADAPTER,
    SETTING_CREATION,
    SELF_CHECK_SETTINGS_CREATION,
    EVENT_LOG_METHODS,
    INTEGRATED_POOL_CREATION,
    // ---- storage layer, outer ----
    CONTROLLER_CONFIGURATION,
    JOB_RECORDS,
    FACADE_REPOSITORY,
    JOB_MONITOR,
    // ---- repository ----
    TRANSACTION,
    DISTRIBUTOR,
    FACADE_JOBS,
    REPOSITORY_FILE,
    REPOSITORY_RW,
    REPOSITORY_MAP,
    OBJECT,
    OBJECT_ITERATOR,
    ATTRIBUTE,
    JOURNAL,
    // ---- below the repository: nothing of the repository is taken under these ----
    STORAGE_ADAPTER,
    FACADE_SETTINGS,
    EVENT_HANDLER_INSTANCE,
    EVENT_QUEUE,
    // ---- cim and CMPI leaves ----
    INDICATION_FILTERS,
    ASSOCIATION_ANSWERS,
    EVENT_LOG_COUNTER,
    DIAGNOSTIC_RESULTS_CACHES,
    KEPT_VALUES,
    SOFTWARE_INSTALLS,
    DISPATCHER_REGISTRY,
    CRITICAL_OPERATIONS,
    ALERT_SCANS,
    TRAP_POOLS,
    STARTUP_GATE,
    INDICATION_QUEUE,
    WMI_DELIVERY,
    CMPI_FIELDS,
    WMI_FIELDS,
    CMPI_REQUESTS,
    CMPI_UNLOAD,
    CMPI_PROCESS_END,
    // ---- fwk leaves ----
    DEFERRED_CHANGES,
    CLEANUP_HOOKS,
    KEEP_RULES,
    ATTRIBUTE_GRACE,
    JOB_MONITOR_PASS,
    // ---- tests ----
    TEST_LOCAL,
    // ---- env leaves ----
    RW_LOCK_STATE,
    TRACE,
    TRACE_FILE,
    SYSTEM,
    // ---- card library (VkMutex, std::mutex; not checked at run time) ----
    CARD_AEN_COMMAND,
    CARD_AEN_REGISTRY,
    CARD_CONTROLLER,
    CARD_AEN_PROCESSOR,
    CARD_SYSTEM,
    CARD_SCAN,
    CARD_SEAMS,
    CARD_DEBUG_LOG,
    COUNT
};

// One row of the table.
struct LockRankRow {
    LockRank rank;
    const char* name;    // the lock's name in reports: the member or function that owns it
    const char* guards;  // what it guards, one line
};

// The table, outermost first, indexed by rank.
#define QVK_RANK_ROW(rank, name, guards) LockRankRow{LockRank::rank, name, guards}
inline constexpr LockRankRow LOCK_RANKS[] = {
    QVK_RANK_ROW(CMPI_ADAPTER, "CMPIAdapter::m_Mutex",
                 "the adapter singleton, the MI count, start-up and unload decisions"),
    QVK_RANK_ROW(WMI_ADAPTER, "WMIAdapter::m_Mutex",
                 "the WMI adapter singleton, the initialisation count, start-up and clean-up"),
    QVK_RANK_ROW(SETTING_CREATION, "GeneratedStorageSettingProvider::creationMutex",
                 "first free InstanceID of a made setting until its transaction ends"),
    QVK_RANK_ROW(SELF_CHECK_SETTINGS_CREATION, "SelfCheckSettingsProvider creation mutex",
                 "a self-check settings InstanceID checked free until its creation transaction ends"),
    QVK_RANK_ROW(EVENT_LOG_METHODS, "EventLogProvider::m_LogMutex",
                 "one event log method at a time, of every controller: iterations and event lists"),
    QVK_RANK_ROW(INTEGRATED_POOL_CREATION, "IntegratedStorageConfigurationServiceProvider pool mutex",
                 "an integrated pool's limit and name checks until the pool is stored"),
    QVK_RANK_ROW(CONTROLLER_CONFIGURATION, "InternalController::configurationMutex",
                 "a configuration change from its card command to its commit"),
    QVK_RANK_ROW(JOB_RECORDS, "VexKitFacade::jobRecordMutex",
                 "a job start from its card command to its job's record, and the event thread's look "
                 "for a job that stands for a report of a start with the record it then makes"),
    QVK_RANK_ROW(FACADE_REPOSITORY, "VexKitFacade::m_repMutex",
                 "the facades' repository updates"),
    QVK_RANK_ROW(JOB_MONITOR, "BackgroundJobMonitor::m_JobMonitorMutex",
                 "the job monitor's running flag and timing"),
    QVK_RANK_ROW(TRANSACTION, "EventDistributor::m_TransactionLock",
                 "the one open update transaction"),
    QVK_RANK_ROW(DISTRIBUTOR, "EventDistributor::m_Mutex",
                 "listeners, open and ready transactions; held through a commit"),
    QVK_RANK_ROW(FACADE_JOBS, "VexKitFacade::m_jobMutex",
                 "a facade's job bookkeeping"),
    QVK_RANK_ROW(REPOSITORY_FILE, "Repository::m_PersistMutex",
                 "writers of repository.xml and its journal; a commit holds it from the making of its "
                 "record to the record's append, never across a card read"),
    QVK_RANK_ROW(REPOSITORY_RW, "Repository::m_RWLock",
                 "readers walk stored objects; the writer applies a commit"),
    QVK_RANK_ROW(REPOSITORY_MAP, "Repository::m_MapMutex",
                 "the repository's maps, indexes and retired objects"),
    QVK_RANK_ROW(OBJECT, "RepositoryObject::m_Mutex",
                 "one stored object's attribute map"),
    QVK_RANK_ROW(OBJECT_ITERATOR, "RepositoryObject::AttributeIterator::m_Mutex",
                 "one attribute iterator's position"),
    QVK_RANK_ROW(ATTRIBUTE, "TupleAttribute/CollectionAttribute::m_Mutex",
                 "the elements of one tuple or collection attribute"),
    QVK_RANK_ROW(JOURNAL, "RepositoryJournal::m_Mutex",
                 "the journal file, its size and the numbers of the records written and flushed"),
    QVK_RANK_ROW(STORAGE_ADAPTER, "VexkitAdapter::m_Mutex",
                 "the facade map"),
    QVK_RANK_ROW(FACADE_SETTINGS, "VexKitFacade settings mutex",
                 "the registered job maker and the wait times"),
    QVK_RANK_ROW(EVENT_HANDLER_INSTANCE, "AENHandler instanceMutex",
                 "the card event handler instance and its facade"),
    QVK_RANK_ROW(EVENT_QUEUE, "AENHandler::m_Mutex",
                 "the card event queue and its run state"),
    QVK_RANK_ROW(INDICATION_FILTERS, "IndicationFilterProvider mutexes",
                 "the filter provider instance, its counters and instance texts"),
    QVK_RANK_ROW(ASSOCIATION_ANSWERS, "AssociationSupport answer cache mutex",
                 "cached class answers of the CIM server"),
    QVK_RANK_ROW(EVENT_LOG_COUNTER, "EventLogProvider::m_Mutex",
                 "the number the next iteration or event list is named by"),
    QVK_RANK_ROW(DIAGNOSTIC_RESULTS_CACHES, "DiagnosticResultsLogProvider::m_CacheMutex",
                 "the results logs' event lists and open iterations: looked up, filed and moved "
                 "under it; no card command and no repository lock inside"),
    QVK_RANK_ROW(KEPT_VALUES, "KeptValues::m_Mutex",
                 "values worked out from stored objects, kept between requests until a commit: "
                 "looked up and filed under it, worked out outside it"),
    QVK_RANK_ROW(SOFTWARE_INSTALLS, "SoftwareInstallationServiceProvider::m_InstallsMutex",
                 "the controllers an image is being installed on (never held across the flash)"),
    QVK_RANK_ROW(DISPATCHER_REGISTRY, "ProviderFacade registryMutex",
                 "the namespace-to-dispatcher registry: looked up by requests and the event "
                 "thread, emptied by unload; nothing else is taken under it"),
    QVK_RANK_ROW(CRITICAL_OPERATIONS, "ProviderFacade criticalMutex",
                 "critical operations that keep the provider loaded"),
    QVK_RANK_ROW(ALERT_SCANS, "DodAlertIndicationProvider::m_ScanMutex",
                 "the alert provider's start-up scan threads and its end (never held across a scan)"),
    QVK_RANK_ROW(TRAP_POOLS, "DodAlertIndicationProvider trap pools mutex",
                 "the trap descriptions read from the two trap description files, and their walks"),
    QVK_RANK_ROW(STARTUP_GATE, "StartupGate mutex",
                 "the provider side's start-up state and failure"),
    QVK_RANK_ROW(INDICATION_QUEUE, "IndicationQueue::m_Mutex",
                 "indications waiting for delivery to the CIM server"),
    QVK_RANK_ROW(WMI_DELIVERY, "WMIAdapter::m_DeliveryMutex",
                 "one indication delivery to WMI at a time"),
    QVK_RANK_ROW(CMPI_FIELDS, "CMPIAdapter::m_FieldMutex",
                 "the recorded broker and contexts"),
    QVK_RANK_ROW(WMI_FIELDS, "WMIAdapter::m_FieldMutex",
                 "the replaced WMI namespaces and event sinks kept until the last clean-up"),
    QVK_RANK_ROW(CMPI_REQUESTS, "CMPIAdapter requests mutex",
                 "the requests under way (their count and what each is) and whether an unload refuses "
                 "new ones"),
    QVK_RANK_ROW(CMPI_UNLOAD, "CMPIAdapter unload mutex",
                 "whether an unload runs, which other threads' clean-ups and factories wait to see end"),
    QVK_RANK_ROW(CMPI_PROCESS_END, "CMPIAdapter process-end mutex",
                 "whether a stop thread ends the process, which other threads' clean-ups and factories wait "
                 "to see end (a std::mutex, checked by review: its waiters touch no thread-local state; "
                 "nothing is taken under it)"),
    QVK_RANK_ROW(DEFERRED_CHANGES, "DeferredChanges mutex",
                 "changes found where no commit could be made, until a thread commits them"),
    QVK_RANK_ROW(CLEANUP_HOOKS, "RepositoryManagementIntf hook mutex",
                 "the repository's pre-clean-up hooks"),
    QVK_RANK_ROW(KEEP_RULES, "KeepRules mutex",
                 "the registered bounds on what a system keeps (fwk/rep/KeepRules.h)"),
    QVK_RANK_ROW(ATTRIBUTE_GRACE, "AttributeGrace mutex",
                 "reader-section epochs and retirement stamps"),
    QVK_RANK_ROW(JOB_MONITOR_PASS, "BackgroundJobMonitor pass state mutex",
                 "whether a job monitor pass runs and whether passes are held for a process's end "
                 "(never held across a refresh)"),
    QVK_RANK_ROW(TEST_LOCAL, "test lock",
                 "a test's own lock, nothing else of the system held"),
    QVK_RANK_ROW(RW_LOCK_STATE, "ReadWriteLock::m_Mutex",
                 "a read/write lock's own counts"),
    QVK_RANK_ROW(TRACE, "Trace mutex",
                 "every trace call that writes, and per-device levels"),
    QVK_RANK_ROW(TRACE_FILE, "TraceImpl mutex",
                 "the log path"),
    QVK_RANK_ROW(SYSTEM, "System mutex",
                 "the configuration read at start-up"),
    QVK_RANK_ROW(CARD_AEN_COMMAND, "AenRegistry::m_commandMutex",
                 "registration commands, one at a time"),
    QVK_RANK_ROW(CARD_AEN_REGISTRY, "AenRegistry::m_mutex",
                 "event registrations and filters"),
    QVK_RANK_ROW(CARD_CONTROLLER, "VkController::ctrlLock",
                 "one controller's command dispatch"),
    QVK_RANK_ROW(CARD_AEN_PROCESSOR, "CAenProcessor::m_lock",
                 "one registration's delivery thread"),
    QVK_RANK_ROW(CARD_SYSTEM, "VkSystem::systemLock",
                 "the controller table and library parameters"),
    QVK_RANK_ROW(CARD_SCAN, "EventMonitor gScanMutex",
                 "the event monitor's scan threads"),
    QVK_RANK_ROW(CARD_SEAMS, "OsSeams gSeamMutex",
                 "the host root and kernel release seams"),
    QVK_RANK_ROW(CARD_DEBUG_LOG, "VkDebug::m_logLock",
                 "the card library's debug log file"),
};

#undef QVK_RANK_ROW

constexpr bool lockRanksInOrder() {
    for (std::size_t i = 0; i < static_cast<std::size_t>(LockRank::COUNT); ++i) {
        if (static_cast<std::size_t>(LOCK_RANKS[i].rank) != i)
            return false;
    }
    return sizeof(LOCK_RANKS) / sizeof(LOCK_RANKS[0]) == static_cast<std::size_t>(LockRank::COUNT);
}
static_assert(lockRanksInOrder(), "LOCK_RANKS has one row per LockRank, in LockRank order");

class LockRanks {
public:
    LockRanks() = delete;

    // The row of a rank.
    static const LockRankRow& row(LockRank rank);

    // True in the builds that check the order at run time.
    static bool checking();

    // Called by env::Mutex and env::ReadWriteLock before they block for `lock`: reports a
    // violation when this thread holds a lock that ranks after `rank` (other than `lock` itself),
    // then notes `lock` as held. Does nothing where the check is off.
    static void acquiring(const void* lock, LockRank rank);
    // Called after `lock` (of `rank`) was released: forgets this thread's latest hold of it. A
    // release of a lock this thread does not hold is ignored.
    static void released(const void* lock, LockRank rank);
    // Whether the calling thread holds a lock of `rank` or of a rank after it, in every build:
    // while it does, taking a lock of `rank` would break the order (a commit, say, which takes the
    // transaction lock, under a facade's job mutex).
    static bool holdsFrom(LockRank rank);

    // What happens on a violation: by default the report goes to standard error (not the trace,
    // whose own mutex may be the one involved) and the process aborts. A test may install its own handler (null restores
    // the default); the handler gets the report text naming both locks. When it returns, the lock
    // is taken all the same.
    using Handler = void (*)(const char* report);
    static void setViolationHandler(Handler handler);

    // The report of taking `taking` while holding `held`:
    // "lock order violated: taking <name> (rank n) while holding <name> (rank m)".
    static void violation(LockRank taking, LockRank held);
};

} // namespace env

#endif // ENV_LOCKRANK_H
