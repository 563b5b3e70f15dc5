/*
 * Publishes a fixed table of predefined indication filters as CIM instances and counts the
 * subscriptions made to them. FILTER_ROWS is expanded once into specs, which the instance
 * functions turn into CimInstance objects and which updateFilterUseInfo searches for the query of
 * a subscription. A match raises or lowers counters indexed by class code and kind, and
 * isIndicationToBeGenerated reads the same counters to tell whether anyone wants an event. The
 * class codes tie both sides together: the zero-terminated lists used for counting and the name
 * table used for asking must agree.
 */
#include "cim/prov/IndicationFilterProvider.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimText.h"
#include "cim/prov/ProviderFacade.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/FunctionName.h"
#include "env/Lasting.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"

#include <mutex>

namespace cim::prov {

// The CIM data model this file is written in.
using namespace cim::adap;

// ---- source class codes of the filters (zero-terminated) ----

const int CIM_ConcreteJob_SCCD[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0};
// From here on the codes belong to the second numbering of classNameToCodeTable, which restarts at
// 1: code 1 is DiskDrive here but AssignStorageResourceAffinityJob in the job list above.
const int CIM_DiskDrive_SCCD[] = {1, 0};
// A filter on a CIM base class counts for every code in its list: a pool filter raises the
// counters of both StoragePool (2) and ParentStoragePool (3).
const int CIM_StoragePool_SCCD[] = {2, 3, 0};
const int CIM_StorageVolume_SCCD[] = {4, 0};
const int CIM_ComputerSystem_SCCD[] = {5, 6, 7, 0};
const int CIM_SoftwareIdentity_SCCD[] = {8, 9, 10, 11, 0};
const int CIM_FCPort_SCCD[] = {12, 13, 0};
const int CIM_SASPort_SCCD[] = {14, 15, 16, 0};
const int CIM_ATAPort_SCCD[] = {17, 0};
const int CIM_iSCSIProtocolEndpoint_SCCD[] = {18, 0};
const int CIM_iSCSISessionSettings_SCCD[] = {19, 0};
const int CIM_StorageSynchronized_SCCD[] = {20, 21, 22, 0};
const int CIM_SCSIProtocolController_SCCD[] = {23, 0};
const int CIM_ProtocolControllerForUnit_SCCD[] = {25, 26, 0};
const int CIM_AuthorizedSubject_SCCD[] = {27, 0};
const int CIM_StorageProcessorAffinity_SCCD[] = {28, 29, 30, 0};
const int CIM_AsymmetricAccessibility_SCCD[] = {31, 32, 0};
const int CIM_Fan_SCCD[] = {33, 0};
const int CIM_PowerSupply_SCCD[] = {34, 0};
// Five kinds of redundancy set share one filter, so a single RedundancyChange subscription touches
// the counters of codes 35 to 39.
const int CIM_RedundancySet_SCCD[] = {35, 36, 37, 38, 39, 0};
const int CIM_NumericSensor_SCCD[] = {40, 0};
const int CIM_AlarmDevice_SCCD[] = {41, 0};
// Besides AlertIndication (42) the list names DiskDrive, StoragePool, ParentStoragePool,
// StorageVolume and StorageProcessorSystem, so an AllEvents subscription also counts for these
// five classes.
const int AllEvents_SCCD[] = {42, 1, 2, 3, 4, 7, 0};

// Maps the part of a class name after its first underscore to a counter index. Two numberings
// follow each other, 1 to 13 for jobs and 1 to 42 for the rest, and the ending "Job" alone tells
// isIndicationToBeGenerated which one applies. A new job class therefore needs a name with that
// ending, and a changed code must be changed in the lists above too.
const ClassCodeEntry classNameToCodeTable[classCodeTableEntryCount] = {
    {"AssignStorageResourceAffinityJob", 1}, {"CheckParityConsistencyJob", 2},
    {"RebuildStorageExtentJob", 3},          {"RemoteMirrorSynchronizationJob", 4},
    {"RepairParityJob", 5},                  {"SoftwareUpdateJob", 6},
    {"StoragePoolExpansionJob", 7},          {"StoragePoolRaidMigrationJob", 8},
    {"StorageVolumeExpansionJob", 9},        {"StorageVolumeInitializationJob", 10},
    {"StorageVolumeSegmentSizingJob", 11},   {"VolumeCopyJob", 12},
    {"VolumeFormatJob", 13},
    {"DiskDrive", 1},                        {"StoragePool", 2},
    {"ParentStoragePool", 3},                {"StorageVolume", 4},
    {"StorageSystem", 5},                    {"StorageManagementSystem", 6},
    {"StorageProcessorSystem", 7},           {"DeviceSoftwareIdentity", 8},
    {"ControllerFirmwareIdentity", 9},       {"ESMFirmwareIdentity", 10},
    {"InterposerFirmwareIdentity", 11},      {"FCPort", 12},
    {"BackEndFCPort", 13},                   {"SASPort", 14},
    {"BackEndSASPort", 15},                  {"BackEndSASSATAPort", 16},
    {"ATAPort", 17},                         {"iSCSIProtocolEndpoint", 18},
    {"iSCSISessionSettings", 19},            {"SnapshotSynchronized", 20},
    {"VolumeCopySynchronized", 21},          {"RemoteMirrorSynchronized", 22},
    {"SCSIProtocolController", 23},          {"BackEndSCSIProtocolController", 24},
    {"ProtocolControllerForUnit", 25},       {"LUNMapping", 26},
    {"AuthorizedSubject", 27},               {"PortGroupStorageProcessor", 28},
    {"VolumeLoadGroupPreferredStorageProcessor", 29},
    {"VolumeLoadGroupNonPreferredStorageProcessor", 30},
    {"ThisControllerVolumeAccessibility", 31},
    {"OtherControllerVolumeAccessibility", 32},
    {"Fan", 33},                             {"PowerSupply", 34},
    {"PowerSupplyRedundancySet", 35},        {"EnclosureFanRedundancySet", 36},
    {"PowerFanCanisterCoolingRedundancySet", 37},
    {"ESMRedundancySet", 38},                {"ControllerRedundancySet", 39},
    {"ThermalSensor", 40},                   {"EnclosureAlarm", 41},
    {"AlertIndication", 42}};

namespace {

// How a filter's query is written: creation, deletion, modification, modification with key
// equality and one changed property, or a special text given in full.
enum class QueryForm { C, D, M, P, S };

// One filter in compact form, holding pointers to string literals and to a code list. Form P can
// compare at most two keys; a third would need a larger array, which the loop in buildQuery would
// then pick up by itself.
struct FilterRow {
    const char* name;
    QueryForm form;
    const char* sourceClass;  // form C, D, M, P
    const char* keys[2];      // form P: the keys that must stay equal (null when unused)
    const char* changed;      // form P: the property that changed; form S: the whole query
    const int* codes;
};

// The 59 predefined filters, in their fixed order.
const FilterRow FILTER_ROWS[indFltrCount] = {
    {"JobCompletedSuccessfully", QueryForm::S, nullptr, {nullptr, nullptr},
     "SELECT * FROM CIM_InstModification WHERE SourceInstance ISA CIM_ConcreteJob AND "
     "SourceInstance.CIM_ConcreteJob::OperationalStatus[0] = 17 AND "
     "SourceInstance.CIM_ConcreteJob::JobState = 7",
     CIM_ConcreteJob_SCCD},
    {"JobFailed", QueryForm::S, nullptr, {nullptr, nullptr},
     "SELECT * FROM CIM_InstModification WHERE SourceInstance ISA CIM_ConcreteJob AND "
     "SourceInstance.CIM_ConcreteJob::OperationalStatus[1] = 6 AND "
     "SourceInstance.CIM_ConcreteJob::JobState = 10",
     CIM_ConcreteJob_SCCD},
    {"JobProgressReport", QueryForm::P, "CIM_ConcreteJob", {"InstanceId", nullptr}, "PercentComplete", CIM_ConcreteJob_SCCD},
    {"JobStarted", QueryForm::C, "CIM_ConcreteJob", {nullptr, nullptr}, nullptr, CIM_ConcreteJob_SCCD},
    {"JobStatusChange", QueryForm::P, "CIM_ConcreteJob", {nullptr, nullptr}, "JobState", CIM_ConcreteJob_SCCD},
    {"NewDrive", QueryForm::C, "CIM_DiskDrive", {nullptr, nullptr}, nullptr, CIM_DiskDrive_SCCD},
    {"DriveRemoved", QueryForm::D, "CIM_DiskDrive", {nullptr, nullptr}, nullptr, CIM_DiskDrive_SCCD},
    {"NewPool", QueryForm::C, "CIM_StoragePool", {nullptr, nullptr}, nullptr, CIM_StoragePool_SCCD},
    {"PoolRemoved", QueryForm::D, "CIM_StoragePool", {nullptr, nullptr}, nullptr, CIM_StoragePool_SCCD},
    {"PoolSizeChange", QueryForm::P, "CIM_StoragePool", {"InstanceId", nullptr}, "TotalManagedSpace", CIM_StoragePool_SCCD},
    {"NewVolume", QueryForm::C, "CIM_StorageVolume", {nullptr, nullptr}, nullptr, CIM_StorageVolume_SCCD},
    {"VolumeRemoved", QueryForm::D, "CIM_StorageVolume", {nullptr, nullptr}, nullptr, CIM_StorageVolume_SCCD},
    {"VolumeStatusChange", QueryForm::P, "CIM_StorageVolume", {"DeviceId", nullptr}, "OperationalStatus", CIM_StorageVolume_SCCD},
    {"NewSystem", QueryForm::C, "CIM_ComputerSystem", {nullptr, nullptr}, nullptr, CIM_ComputerSystem_SCCD},
    {"SystemRemoved", QueryForm::D, "CIM_ComputerSystem", {nullptr, nullptr}, nullptr, CIM_ComputerSystem_SCCD},
    {"SystemStatusChange", QueryForm::P, "CIM_ComputerSystem", {"Name", nullptr}, "OperationalStatus", CIM_ComputerSystem_SCCD},
    {"SoftwareInstalled", QueryForm::C, "CIM_SoftwareIdentity", {nullptr, nullptr}, nullptr, CIM_SoftwareIdentity_SCCD},
    {"SoftwareUninstalled", QueryForm::D, "CIM_SoftwareIdentity", {nullptr, nullptr}, nullptr, CIM_SoftwareIdentity_SCCD},
    {"NewFCPort", QueryForm::C, "CIM_FCPort", {nullptr, nullptr}, nullptr, CIM_FCPort_SCCD},
    {"FCPortRemoved", QueryForm::D, "CIM_FCPort", {nullptr, nullptr}, nullptr, CIM_FCPort_SCCD},
    {"FCPortStatusChange", QueryForm::P, "CIM_FCPort", {"DeviceId", nullptr}, "OperationalStatus", CIM_FCPort_SCCD},
    {"FCPortSpeedChange", QueryForm::P, "CIM_FCPort", {"DeviceId", nullptr}, "Speed", CIM_FCPort_SCCD},
    {"NewSASPort", QueryForm::C, "CIM_SASPort", {nullptr, nullptr}, nullptr, CIM_SASPort_SCCD},
    {"SASPortRemoved", QueryForm::D, "CIM_SASPort", {nullptr, nullptr}, nullptr, CIM_SASPort_SCCD},
    {"SASPortStatusChange", QueryForm::P, "CIM_SASPort", {"DeviceId", nullptr}, "OperationalStatus", CIM_SASPort_SCCD},
    {"NewSATAPort", QueryForm::C, "CIM_ATAPort", {nullptr, nullptr}, nullptr, CIM_ATAPort_SCCD},
    {"SATAPortRemoved", QueryForm::D, "CIM_ATAPort", {nullptr, nullptr}, nullptr, CIM_ATAPort_SCCD},
    {"SATAPortStatusChange", QueryForm::P, "CIM_ATAPort", {"DeviceId", nullptr}, "OperationalStatus", CIM_ATAPort_SCCD},
    {"NewiSCSIPort", QueryForm::C, "CIM_iSCSIProtocolEndpoint", {nullptr, nullptr}, nullptr, CIM_iSCSIProtocolEndpoint_SCCD},
    {"iSCSIPortRemoved", QueryForm::D, "CIM_iSCSIProtocolEndpoint", {nullptr, nullptr}, nullptr, CIM_iSCSIProtocolEndpoint_SCCD},
    {"iSCSISessionChange", QueryForm::M, "CIM_iSCSISessionSettings", {nullptr, nullptr}, nullptr, CIM_iSCSISessionSettings_SCCD},
    {"NewSynchronizationRelationship", QueryForm::C, "CIM_StorageSynchronized", {nullptr, nullptr}, nullptr, CIM_StorageSynchronized_SCCD},
    {"SynchronizationRelationshipRemoved", QueryForm::D, "CIM_StorageSynchronized", {nullptr, nullptr}, nullptr, CIM_StorageSynchronized_SCCD},
    {"SynchronizationRelationshipChange", QueryForm::P, "CIM_StorageSynchronized", {"SystemElement", "SyncedElement"}, "SyncState", CIM_StorageSynchronized_SCCD},
    {"NewMapping", QueryForm::C, "CIM_SCSIProtocolController", {nullptr, nullptr}, nullptr, CIM_SCSIProtocolController_SCCD},
    {"MappingRemoved", QueryForm::D, "CIM_SCSIProtocolController", {nullptr, nullptr}, nullptr, CIM_SCSIProtocolController_SCCD},
    {"LogicalUnitNumberAssigned", QueryForm::C, "CIM_ProtocolControllerForUnit", {nullptr, nullptr}, nullptr, CIM_ProtocolControllerForUnit_SCCD},
    {"LogicalUnitNumberRemoved", QueryForm::D, "CIM_ProtocolControllerForUnit", {nullptr, nullptr}, nullptr, CIM_ProtocolControllerForUnit_SCCD},
    {"LogicalUnitNumberChange", QueryForm::M, "CIM_ProtocolControllerForUnit", {nullptr, nullptr}, nullptr, CIM_ProtocolControllerForUnit_SCCD},
    {"HostPortAccessGranted", QueryForm::C, "CIM_AuthorizedSubject", {nullptr, nullptr}, nullptr, CIM_AuthorizedSubject_SCCD},
    {"HostPortAccessRemoved", QueryForm::D, "CIM_AuthorizedSubject", {nullptr, nullptr}, nullptr, CIM_AuthorizedSubject_SCCD},
    {"VolumeAffinityChange", QueryForm::P, "CIM_StorageProcessorAffinity", {"Antecedent", "Dependent"}, "IsActive", CIM_StorageProcessorAffinity_SCCD},
    {"VolumeAccessibilityChange", QueryForm::P, "CIM_AsymmetricAccessibility", {"Antecedent", "Dependent"}, "CurrentAccessState", CIM_AsymmetricAccessibility_SCCD},
    {"NewFan", QueryForm::C, "CIM_Fan", {nullptr, nullptr}, nullptr, CIM_Fan_SCCD},
    {"FanRemoved", QueryForm::D, "CIM_Fan", {nullptr, nullptr}, nullptr, CIM_Fan_SCCD},
    {"FanStatusChange", QueryForm::P, "CIM_Fan", {"SystemName", "DeviceId"}, "OperationalStatus", CIM_Fan_SCCD},
    {"FanEnabledStateChange", QueryForm::P, "CIM_Fan", {"SystemName", "DeviceId"}, "EnabledState", CIM_Fan_SCCD},
    {"NewPowerSupply", QueryForm::C, "CIM_PowerSupply", {nullptr, nullptr}, nullptr, CIM_PowerSupply_SCCD},
    {"PowerSupplyRemoved", QueryForm::D, "CIM_PowerSupply", {nullptr, nullptr}, nullptr, CIM_PowerSupply_SCCD},
    {"PowerSupplyStatusChange", QueryForm::P, "CIM_PowerSupply", {"SystemName", "DeviceId"}, "OperationalStatus", CIM_PowerSupply_SCCD},
    {"PowerSupplyEnabledStateChange", QueryForm::P, "CIM_PowerSupply", {"SystemName", "DeviceId"}, "EnabledState", CIM_PowerSupply_SCCD},
    {"RedundancyChange", QueryForm::P, "CIM_RedundancySet", {"InstanceID", nullptr}, "RedundancyStatus", CIM_RedundancySet_SCCD},
    {"NewTemperatureSensor", QueryForm::C, "CIM_NumericSensor", {nullptr, nullptr}, nullptr, CIM_NumericSensor_SCCD},
    {"TemperatureSensorRemoved", QueryForm::D, "CIM_NumericSensor", {nullptr, nullptr}, nullptr, CIM_NumericSensor_SCCD},
    {"TemperatureSensorStatusChange", QueryForm::P, "CIM_NumericSensor", {"SystemName", "DeviceId"}, "OperationalStatus", CIM_NumericSensor_SCCD},
    {"TemperatureSensorEnabledStateChange", QueryForm::P, "CIM_NumericSensor", {"SystemName", "DeviceId"}, "EnabledState", CIM_NumericSensor_SCCD},
    {"TemperatureStateChange", QueryForm::P, "CIM_NumericSensor", {"SystemName", "DeviceId"}, "CurrentState", CIM_NumericSensor_SCCD},
    {"AlarmStateChange", QueryForm::P, "CIM_AlarmDevice", {"SystemName", "DeviceId"}, "AlarmState", CIM_AlarmDevice_SCCD},
    {"AllEvents", QueryForm::S, nullptr, {nullptr, nullptr}, "SELECT * from <OEM>_AlertIndication", AllEvents_SCCD},
};

// Expands a row into its query text. NewDrive, form C on CIM_DiskDrive, gives "SELECT * FROM
// CIM_InstCreation WHERE SourceInstance ISA CIM_DiskDrive". Forms P and S require `changed` to be
// set, since it is used without a null check.
std::string buildQuery(const FilterRow& row) {
    // Form S rows have no source class, and a std::string must not be built from a null pointer.
    std::string const cls = row.sourceClass != nullptr ? row.sourceClass : "";
    switch (row.form) {
    case QueryForm::C:
        return "SELECT * FROM CIM_InstCreation WHERE SourceInstance ISA " + cls;
    case QueryForm::D:
        return "SELECT * FROM CIM_InstDeletion WHERE SourceInstance ISA " + cls;
    case QueryForm::M:
        return "SELECT * FROM CIM_InstModification WHERE SourceInstance ISA " + cls;
    case QueryForm::P: {
        std::string query = "SELECT * FROM CIM_InstModification WHERE SourceInstance ISA " + cls +
                            " AND PreviousInstance ISA " + cls;
        // The equal keys make sure that both instances describe the same object. FanStatusChange
        // adds two such terms, for SystemName and DeviceId; JobStatusChange has no keys and adds
        // none.
        for (const char* key : row.keys)
            if (key != nullptr)
                query += std::string(" AND SourceInstance.") + cls + "::" + key +
                         " = PreviousInstance." + cls + "::" + key;
        // The last term picks the property whose change matters: for FanStatusChange it reads "
        // AND SourceInstance.CIM_Fan::OperationalStatus <>
        // PreviousInstance.CIM_Fan::OperationalStatus".
        query += std::string(" AND SourceInstance.") + cls + "::" + row.changed +
                 " <> PreviousInstance." + cls + "::" + row.changed;
        return query;
    }
    case QueryForm::S:
        break;
    }
    // Reached by form S only, where this field holds the complete query.
    return row.changed;
}

// The query with its first "<OEM>" placeholder replaced by the vendor string.
std::string resolvedQuery(const std::string& query) {
    std::string text = query;
    std::string::size_type const pos = text.find("<OEM>");
    // The 5 below is the length of "<OEM>". Queries without the placeholder come back unchanged.
    if (pos != std::string::npos)
        text.replace(pos, 5, env::VENDOR_STRING);
    return text;
}

// Subscription counters, process-wide; guarded by counterMutex().
int indcGenFlagSpecNonJobClass[GENERAL_CLASS_CODES][GENERAL_KINDS];
// Jobs need a table of their own because their codes overlap the others: 7 is
// StoragePoolExpansionJob here and StorageProcessorSystem in the general table.
int indcGenFlagSpecJobClass[JOB_CLASS_CODES][JOB_KINDS];

// The mutex is created on first use and never deleted, so code that still runs during process exit
// can lock it.
env::Mutex& counterMutex() {
    static env::Mutex* mutex = new env::Mutex(env::LockRank::INDICATION_FILTERS);
    return *mutex;
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The size test must come first: for a text shorter than the suffix the unsigned subtraction would
// wrap around, and compare would throw for a position past the end.
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Adds `delta` to one counter; codes and kinds outside the tables are ignored.
void addGeneral(int code, int kind, int delta) {
    // The caller must hold counterMutex(), as for addJob, because the addition is a plain read and
    // write of shared memory.
    if (code >= 0 && code < GENERAL_CLASS_CODES && kind >= 0 && kind < GENERAL_KINDS)
        indcGenFlagSpecNonJobClass[code][kind] += delta;
}

// The job counterpart of addGeneral, with its own bounds; a code that fits one table need not fit
// the other.
void addJob(int code, int kind, int delta) {
    if (code >= 0 && code < JOB_CLASS_CODES && kind >= 0 && kind < JOB_KINDS)
        indcGenFlagSpecJobClass[code][kind] += delta;
}

// Has the same lock rank as counterMutex(), and no function here locks both.
env::Mutex& instanceMutex() {
    static env::Mutex* mutex = new env::Mutex(env::LockRank::INDICATION_FILTERS);
    return *mutex;
}

IndicationFilterProvider* g_Instance = nullptr;  // guarded by instanceMutex(); never deleted

} // namespace

// Builds the specs on the first call and returns the same list afterwards, in the order of
// FILTER_ROWS. Callers may keep pointers into it, as updateFilterUseInfo does during its search.
// The queries still contain the "<OEM>" placeholder, so whoever shows or compares one must pass it
// through resolvedQuery.
const std::vector<IndFltrSpec>& indFltrSpecs() {
    static const std::vector<IndFltrSpec>& specs = env::lasting([]() {
        std::vector<IndFltrSpec> rows;
        rows.reserve(indFltrCount);
        for (const FilterRow& row : FILTER_ROWS)
            rows.push_back(IndFltrSpec{row.name, buildQuery(row), row.codes});
        return rows;
    }());
    return specs;
}

// Creates the single provider on the first call. Only that call's dispatcher is used; once the
// instance exists, the argument is ignored.
IndicationFilterProvider* IndicationFilterProvider::Instance(ProviderFacade* dispatcher) {
    // Held over both the test and the creation, so two concurrent first calls cannot each make a
    // provider.
    env::Lock guard(&instanceMutex());
    if (g_Instance == nullptr)
        g_Instance = new IndicationFilterProvider(dispatcher);
    return g_Instance;
}

IndicationFilterProvider::IndicationFilterProvider(ProviderFacade* dispatcher)
    : Provider(dispatcher) {}

IndicationFilterProvider::~IndicationFilterProvider() = default;

std::string IndicationFilterProvider::getCreationClassName() {
    return env::VENDOR_STRING + "_IndicationFilter";
}

// Adds the four properties that identify a filter, taken from the members that makeObjectInstance
// has just filled. The caller must already hold m_Mutex, because this function does not lock it.
void IndicationFilterProvider::populateKeyAttributes(CimPropertyMap& properties) {
    cim::adap::cimBoundary(QVK_CALL_SITE("IndicationFilterProvider::populateKeyAttributes"),
                           CimExceptionStep::CONVERT, [&]() QVK_REQUIRES(m_Mutex) {
        properties.emplace("SystemCreationClassName", CimValue(m_SystemCreationClassName, cim::adap::STRING));
        properties.emplace("SystemName", CimValue(m_SystemName, cim::adap::STRING));
        properties.emplace("CreationClassName", CimValue(m_FilterCreationClassName, cim::adap::STRING));
        properties.emplace("Name", CimValue(m_FilterName, cim::adap::STRING));
    });
}

// Adds the descriptive properties under the same precondition as populateKeyAttributes. They are
// kept apart so that the object path can be made from the keys alone.
void IndicationFilterProvider::populateNonKeyAttributes(CimPropertyMap& properties) {
    cim::adap::cimBoundary(QVK_CALL_SITE("IndicationFilterProvider::populateNonKeyAttributes"),
                           CimExceptionStep::CONVERT, [&]() QVK_REQUIRES(m_Mutex) {
        properties.emplace("Query", CimValue(m_FilterQuery, cim::adap::STRING));
        properties.emplace("QueryLanguage", CimValue(m_FilterQueryLanguage, cim::adap::STRING));
        properties.emplace("SourceNamespace", CimValue(m_SourceNamespace, cim::adap::STRING));
    });
}

// Builds the instance of one filter and hands back its name. The values travel through the member
// fields: they are set here, then read by the two populate functions, so each call overwrites what
// the previous one left.
void IndicationFilterProvider::makeObjectInstance(const IndFltrSpec& spec, std::string& name,
                                                  CimInstance& instance) {
    env::FunctionLogger fl("IndicationFilterProvider::makeObjectInstance");
    cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::CONVERT, [&]() {
        // Held from the first member assignment until the instance is complete. Without it, two
        // concurrent requests could combine the name of one filter with the query of another.
        env::Lock lock(&m_Mutex);
        env::Trace::traceDebugFormat("%s - Creating new member Instance list", fl.name());
        ProviderFacade* dispatcher = getDispatcher();
        // Checked before the dispatcher is asked for the namespace that goes into the object path.
        QVK_VERIFY(dispatcher != nullptr, fl.name(), "Invalid dispatcher");
        std::string const nameSpace = dispatcher->getNameSpace();
        std::string const host = env::System::getHostName();

        m_SystemCreationClassName = "CIM_ComputerSystem";
        m_SystemName = env::System::getFullyQualifiedHostName();
        m_FilterCreationClassName = env::OEM + "_IndicationFilter";
        m_FilterQueryLanguage = "DMTF:CQL";
        m_SourceNamespace = env::EXTERNAL_NAMESPACE;
        m_FilterName = spec.name;
        // Resolved in the same way as in updateFilterUseInfo, so a client that subscribes with the
        // Query text it read here finds its filter again.
        m_FilterQuery = resolvedQuery(spec.query);

        CimPropertyMap properties;
        // The order matters: the path is made while the map holds only the four keys. If the other
        // properties were added earlier, Query, QueryLanguage and SourceNamespace would be passed
        // to the path as keys too.
        populateKeyAttributes(properties);
        CimObjectPath path(host, nameSpace, m_FilterCreationClassName, properties);
        populateNonKeyAttributes(properties);

        // Read back from the finished path, so the check covers the key that clients will see and
        // not just the spec.
        name = path.getKey("Name").getValue();
        if (name.empty()) {
            env::Trace::traceErrorFormat("%s - Null Name", fl.name());
            throw QVK_EXCEPTION(fl.name(), 1, "Null Name");
        }
        instance = CimInstance(path, properties);
        env::Trace::traceDebugFormat("%s:   Created new member Instance: %s", fl.name(),
                                     path.toStr(false).c_str());
    });
}

// Returns one instance for each spec, in table order. m_Mutex is taken anew for every filter
// inside makeObjectInstance, so other requests can run between two filters of a long enumeration.
std::unique_ptr<CimInstances> IndicationFilterProvider::enumerateInstances(const CimObjectPath& path) {
    env::FunctionLogger fl("IndicationFilterProvider::enumerateInstances");
    return cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::CONVERT, [&]() {
        env::Trace::traceDebugFormat("%s:   input path = %s", fl.name(), path.toStr(false).c_str());
        // Only traced: the instances always carry the local host and the dispatcher's namespace.
        std::string const host = path.getHost().empty() ? env::System::getHostName() : path.getHost();
        env::Trace::traceDebugFormat("%s:   Using hostname: %s", fl.name(), host.c_str());
        std::string nameSpace = path.getNameSpace();
        // The namespace of the request wins; the dispatcher is asked only when the request has
        // none.
        if (nameSpace.empty() && getDispatcher() != nullptr)
            nameSpace = getDispatcher()->getNameSpace();
        env::Trace::traceDebugFormat("%s:   Using namespace: %s", fl.name(), nameSpace.c_str());
        auto result = std::make_unique<CimInstances>();
        for (const IndFltrSpec& spec : indFltrSpecs()) {
            auto instance = std::make_unique<CimInstance>();
            std::string name;
            makeObjectInstance(spec, name, *instance);
            result->push_back(std::move(instance));
        }
        return result;
    });
}

// Returns the object paths of the same instances that enumerateInstances would give. Each full
// instance is built just to take its path, so names and instances cannot drift apart.
std::unique_ptr<CimInstanceNames> IndicationFilterProvider::instanceNames(const CimObjectPath& path) {
    env::FunctionLogger fl("IndicationFilterProvider::instanceNames");
    return cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::CONVERT, [&]() {
        env::Trace::traceDebugFormat("%s:   input path = %s", fl.name(), path.toStr(false).c_str());
        auto result = std::make_unique<CimInstanceNames>();
        for (const IndFltrSpec& spec : indFltrSpecs()) {
            CimInstance instance;
            std::string name;
            makeObjectInstance(spec, name, instance);
            result->push_back(std::make_unique<CimObjectPath>(instance.getObjectPath()));
        }
        return result;
    });
}

// Finds a filter by the Name key alone; the other keys, host and namespace of the request are not
// compared. A missing or unknown name gives null instead of an exception.
std::unique_ptr<CimInstance> IndicationFilterProvider::getInstance(const CimObjectPath& path) {
    env::FunctionLogger fl("IndicationFilterProvider::getInstance");
    return cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::CONVERT,
                                  [&]() -> std::unique_ptr<CimInstance> {
        env::Trace::traceDebugFormat("%s:   input path = %s", fl.name(), path.toStr(false).c_str());
        std::string const wanted = path.getKey("Name").getValue();
        if (wanted.empty())
            return nullptr;
        for (const IndFltrSpec& spec : indFltrSpecs()) {
            // The comparison is exact, including letter case, unlike the query search in
            // updateFilterUseInfo. "NewDrive" is found, "newdrive" is not.
            if (spec.name != wanted)
                continue;
            auto instance = std::make_unique<CimInstance>();
            std::string name;
            makeObjectInstance(spec, name, *instance);
            return instance;
        }
        return nullptr;
    });
}

// Finds the filter whose query equals `filter` and adds `delta` to its counters; returns 1 on a
// match and 0 otherwise. `className` is the indication class subscribed to, not the class of the
// observed object. For the PoolRemoved query with CIM_InstDeletion and delta 1, the kind is 1 and
// the codes are 2 and 3, so the general counters [2][1] and [3][1] each go up by one.
int IndicationFilterProvider::updateFilterUseInfo(const std::string& filter,
                                                  const std::string& className, int delta) {
    std::string const wanted = cim::adap::toLowerAscii(filter);
    const IndFltrSpec* match = nullptr;
    for (const IndFltrSpec& spec : indFltrSpecs()) {
        // The placeholder is resolved before the text is lowered, because resolvedQuery looks for
        // "<OEM>" in capitals. Apart from ASCII letter case the texts must be identical: one extra
        // space prevents a match.
        if (cim::adap::toLowerAscii(resolvedQuery(spec.query)) == wanted) {
            match = &spec;
            break;
        }
    }
    // A query that is not predefined changes no counter.
    if (match == nullptr)
        return 0;

    // Job filters are recognised on the matched row's own query, so that a filter sent in other
    // letter case (it matched case-insensitively) counts the same as the canonical text.
    enum { GENERAL, JOB, ALERT } filterClass = GENERAL;
    // The second index of the counters: 0, 1 and 2 stand for the _InstCreation, _InstDeletion and
    // _InstModification classes, 3, 4 and 5 for _Created, _Deleted and _Modified. Callers of
    // isIndicationToBeGenerated must use the same numbers.
    int kind = 0;
    if (contains(className, "_Inst")) {
        if (contains(match->query, " ISA CIM_ConcreteJob")) {
            filterClass = JOB;
            // JobStarted is the only creation query among the five job filters; the other four
            // select modifications and share kind 2.
            kind = match->name == "JobStarted" ? 0 : 2;
        } else if (contains(className, "_InstCreation")) {
            kind = 0;
        } else if (contains(className, "_InstDeletion")) {
            kind = 1;
        } else if (contains(className, "_InstModification")) {
            kind = 2;
        }
    } else if (contains(className, "_AlertIndication")) {
        // No kind is chosen here, since an alert subscription counts for three kinds at once in
        // the loop below.
        filterClass = ALERT;
    } else if (contains(className, "_Created")) {
        kind = 3;
    } else if (contains(className, "_Deleted")) {
        kind = 4;
    } else if (contains(className, "_Modified")) {
        kind = 5;
    }

    // Taken only now, so the string work of the search runs without the lock. One hold covers the
    // whole code list, and a reader never sees a filter counted for just some of its classes.
    env::Lock lock(&counterMutex());
    // Zero ends the list, which is why no class can have the code 0.
    for (const int* code = match->classCodes; *code != 0; ++code) {
        if (filterClass == JOB) {
            // A job filter lists all 13 job codes, so one JobStarted subscription raises kind 0
            // for each job class.
            addJob(*code, kind, delta);
        } else if (filterClass == ALERT) {
            // An alert subscription stands for creation, deletion and modification together. For
            // AllEvents, StorageVolume (4) gets one more in [4][3], [4][4] and [4][5], while its
            // kinds 0 to 2 stay as they were.
            addGeneral(*code, 3, delta);
            addGeneral(*code, 4, delta);
            addGeneral(*code, 5, delta);
        } else {
            addGeneral(*code, kind, delta);
        }
    }
    return 1;
}

// Counts one more subscription, with the indication class taken from `path`. The result is that of
// updateFilterUseInfo, so 0 tells the caller that the query is not a predefined one.
int IndicationFilterProvider::activateFilter(const CimObjectPath& path, const std::string& filter) {
    env::FunctionLogger fl("IndicationFilterProvider::activateFilter");
    int const status = updateFilterUseInfo(filter, path.getClassName(), 1);
    env::Trace::traceErrorFormat("%s: status:%d filter: %s", fl.name(), status, filter.c_str());
    return status;
}

// Takes back what activateFilter added. It must get the same query and class name as the
// activation: the same filter passed with _InstCreation and later with _Created would change kind
// 0 first and kind 3 afterwards.
int IndicationFilterProvider::deActivateFilter(const CimObjectPath& path, const std::string& filter) {
    return updateFilterUseInfo(filter, path.getClassName(), -1);
}

// Tells whether an event of `kind` on an object of class `className` has a subscriber: 1 if so, 0
// if not. Here the name is that of the observed class. Any prefix followed by "_StorageVolume"
// gives the code 4, and with kind 1 the counter [4][1] decides.
int IndicationFilterProvider::isIndicationToBeGenerated(const std::string& className, int kind) {
    // Only the first underscore splits the name, and a name without one is looked up whole.
    std::string::size_type const underscore = className.find('_');
    std::string const word = underscore == std::string::npos ? className : className.substr(underscore + 1);
    for (const ClassCodeEntry& entry : classNameToCodeTable) {
        if (word != entry.word)
            continue;
        // Starts at zero, so a kind or code outside the table is answered like a class without
        // subscribers.
        int count = 0;
        {
            // The counter is copied in this inner block so that the lock is released before
            // anything is traced.
            env::Lock lock(&counterMutex());
            // Selects the table by the same division as the counting side: job filters are counted
            // with addJob, and the job classes are exactly the table entries that end in "Job".
            if (endsWith(word, "Job")) {
                if (kind >= 0 && kind < JOB_KINDS && entry.code < JOB_CLASS_CODES)
                    count = indcGenFlagSpecJobClass[entry.code][kind];
            } else if (kind >= 0 && kind < GENERAL_KINDS && entry.code < GENERAL_CLASS_CODES) {
                count = indcGenFlagSpecNonJobClass[entry.code][kind];
            }
        }
        if (count < 1) {
            env::Trace::traceDebugFormat("%s - no active subscription", QVK_FUNCTION_NAME("isIndicationToBeGenerated"));
            return 0;
        }
        return 1;
    }
    // The class is not in the table, so no filter can count for it and no indication is wanted.
    env::Trace::traceDebugFormat("%s - did not find a match in indication table",
                                 QVK_FUNCTION_NAME("isIndicationToBeGenerated"));
    return 0;
}

// Sets both tables back to zero under one hold of the lock, so no update can fall between the two
// loops. The provider instance and the specs are left as they are.
void IndicationFilterProvider::resetCountersForTesting() {
    env::Lock lock(&counterMutex());
    for (auto& row : indcGenFlagSpecNonJobClass)
        for (int& counter : row)
            counter = 0;
    for (auto& row : indcGenFlagSpecJobClass)
        for (int& counter : row)
            counter = 0;
}

} // namespace cim::prov
