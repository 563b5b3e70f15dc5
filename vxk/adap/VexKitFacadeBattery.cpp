// Controller-line battery, connector and patrol-read operations: the battery reads and commands,
// battery and connector discovery into the repository, and starting, stopping and setting the
// mode of patrol read.

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>

#include "cardlib/records/EnclBbuRecords.h"
#include "cardlib/records/Opcodes.h"
#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/UtilDtype.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/FacadeSend.h"
#include "vxk/adap/VexKitFacades.h"
#include "vxk/dtype/BBU.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Connector.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"

namespace vxk::adap {

namespace {

// Discovery skips the capacity read for this type, so the container keeps zeros in capacityInfo.
constexpr uint8_t BBU_TYPE_WITHOUT_CAPACITY = 6;

// Patrol-read operating modes of the firmware (byte 0 of the properties).
constexpr uint8_t PR_MODE_AUTO = 0;
constexpr uint8_t PR_MODE_MANUAL = 1;
constexpr uint8_t PR_MODE_DISABLED = 2;
// Goes into startTime only for a start that switches to automatic mode; in the other cases the
// start time read from the controller is written back unchanged.
constexpr uint32_t PR_START_AT_ONCE = 0xFFFFFFFF;

// Battery types whose status carries the detail word at offset 32.
bool hasDetailWord(uint8_t type) { return type == 1 || type == 2 || type == 4 || type == 5; }

// A direct command sent in the library's pass-through packet under the caller's own logger name.
uint32_t fireDirectAs(VexKitFacade& facade, uint32_t ctrlId, _VK_DCMD_INPUT_T& input, char const* name) {
    // The packet wraps the command descriptor, not the reply record. The descriptor holds the
    // pointer to that record, so both must stay alive until the send returns. It is already filled
    // in here, hence the false that the property writers also pass for buffers whose contents must
    // survive.
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_PASSTHRU_DCMD, ctrlId, &input, sizeof input, false);
    return facade.fireVexkitCommand(p, name);
}

// "Controller <id><what><n>" without blanks, as battery and connector OIDs name themselves.
std::string deviceName(unsigned ctrlId, char const* what, unsigned number) {
    // For controller 0, ":BBU " and 17 the stream receives "Controller 0:BBU 17"; for ":Connector"
    // and 2 it receives "Controller 0:Connector2". The result identifies the object in the
    // repository, so changing the text changes the identity of batteries and connectors.
    std::stringstream text;
    text << "Controller " << ctrlId << what << number;
    return fwk::utl::UtilDtype::stringStreamToString(text);
}

// Dereferences tls without a check; both callers verify the pointer first.
fwk::dtype::OID childOid(fwk::dtype::TopLevelSystem* tls, std::string const& name) {
    return computl::Util::makeOid(tls->getOID(), name.c_str());
}

// Diagnostic only: the patrol-read operations call it before their first command, and nothing it
// finds or misses changes what they send.
void traceMaxExtLds(uint32_t ctrlId, char const* name) {
    fwk::dtype::IntegralValue const wanted(static_cast<long long>(ctrlId));
    // The query returns a list that the caller must free, which the unique_ptr does on every
    // return path. Only the first match is used.
    std::unique_ptr<fwk::rep::RepositoryObjectList> found(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(
        wanted, vxk::dtype::Controller::KEY_CONTROLLER_ID, typeid(vxk::dtype::Controller)));
    if (!found || found->empty()) return;
    // A controller without this attribute yields null here and is traced with an empty value.
    fwk::dtype::ValueAttribute* value = found->front()->getValueAttributePermissive(dtype::ctrlattr::SUPPORT_MAX_EXT_LDS);
    std::string const text = value == nullptr ? std::string() : value->getStrValue(false);
    env::Trace::traceDebugFormat("%s SupportMaxExtLDs = %s ", name, text.c_str());
}

}  // namespace

// One library command of the battery or patrol-read families: the caller's record zeroed and read.
#define QVK_QV_READ(op, cmd, record)                                                \
    env::FunctionLogger fl("VexKitFacadeQV::" op);                                  \
    _VK_LIB_CMD_PARAM_T p = facade::packet(cmd, ctrlId, &(record), sizeof(record)); \
    return fireVexkitCommand(p, fl.name())

// The macro supplies the whole body, including the return, and refers to ctrlId by name, so the
// parameter must keep that name in each of these readers. The sizeof of a reference gives the size
// of the full record.
uint32_t VexKitFacadeQV::getBBUStatus(uint32_t ctrlId, _QV_BBU_STATUS& status) {
    QVK_QV_READ("getBBUStatus", VK_BBU_GET_STATUS, status);
}
uint32_t VexKitFacadeQV::getBBUCapacityInfo(uint32_t ctrlId, _QV_BBU_CAPACITY_INFO& capacity) {
    QVK_QV_READ("getBBUCapacityInfo", VK_BBU_GET_CAPACITY_INFO, capacity);
}
uint32_t VexKitFacadeQV::getBBUDesignInfo(uint32_t ctrlId, _QV_BBU_DESIGN_INFO& design) {
    QVK_QV_READ("getBBUDesignInfo", VK_BBU_GET_DESIGN_INFO, design);
}
uint32_t VexKitFacadeQV::getBBUProperties(uint32_t ctrlId, _QV_BBU_PROPERTIES& properties) {
    QVK_QV_READ("getBBUProperties", VK_BBU_GET_PROPERTIES, properties);
}
uint32_t VexKitFacadeQV::getPatrolReadStatusInfo(uint32_t ctrlId, _QV_PR_STATUS& status) {
    QVK_QV_READ("getPatrolReadStatusInfo", VK_CTRL_GET_PATROL_READ_STATUS, status);
}
uint32_t VexKitFacadeQV::getPatrolReadProperties(uint32_t ctrlId, _QV_PR_PROPERTIES& properties) {
    QVK_QV_READ("getPatrolReadProperties", VK_CTRL_GET_PATROL_READ_PROPERTIES, properties);
}
// Sends the same command as getPatrolReadProperties; the request differs only in the record and
// its size.
uint32_t VexKitFacadeQV::getPatrolReadPropertiesExt(uint32_t ctrlId, _QV_PR_PROPERTIES_EXT& properties) {
    QVK_QV_READ("getPatrolReadPropertiesExt", VK_CTRL_GET_PATROL_READ_PROPERTIES, properties);
}

#undef QVK_QV_READ

// The packet carries no record, only the controller id, and the returned status is that of the
// command itself.
uint32_t VexKitFacadeQV::startBBULearning(uint32_t ctrlId) {
    env::FunctionLogger fl("VexKitFacadeQV::startBBULearning");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_BBU_LEARN, ctrlId);
    return fireVexkitCommand(p, fl.name());
}

// The whole record is sent as the caller filled it, so a caller changing one field should start
// from the values getBBUProperties returned.
uint32_t VexKitFacadeQV::setBBUProperties(uint32_t ctrlId, _QV_BBU_PROPERTIES& properties) {
    env::FunctionLogger fl("VexKitFacadeQV::setBBUProperties");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_BBU_SET_PROPERTIES, ctrlId, &properties, sizeof properties, false);
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacadeQV::startBBUSleep(uint32_t ctrlId) {
    env::FunctionLogger fl("VexKitFacadeQV::startBBUSleep");
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_BBU_SLEEP, ctrlId);
    return fireVexkitCommand(p, fl.name());
}

uint32_t VexKitFacadeQV::getBBUFRUInfo(uint32_t ctrlId, _QV_MFC_MFG_2& fru) {
    env::FunctionLogger fl("VexKitFacadeQV::getBBUFRUInfo");
    // Cleared here because the packet built in fireDirectAs covers only the descriptor, never this
    // record. Without it, a failed command could leave the caller's old bytes looking like an
    // answer.
    std::memset(&fru, 0, sizeof fru);
    _VK_DCMD_INPUT_T input = facade::directCommand(QV_DCMD_CTRL_MFC_BBU_FRU, VK_DIR_FROM_DEVICE, &fru, sizeof fru);
    return fireDirectAs(*this, ctrlId, input, fl.name());
}

uint32_t VexKitFacadeQV::getConnectorInfo(uint32_t ctrlId, _QV_SAS_CONNECTORS& connectors) {
    env::FunctionLogger fl("VexKitFacadeQV::getConnectorInfo");
    std::memset(&connectors, 0, sizeof connectors);
    _VK_DCMD_INPUT_T input =
        facade::directCommand(QV_DCMD_SAS_CONNECTORS, VK_DIR_FROM_DEVICE, &connectors, sizeof connectors);
    return fireDirectAs(*this, ctrlId, input, fl.name());
}

uint32_t VexKitFacadeQV::getSASPHYConnections(uint32_t ctrlId, _QV_SAS_PHY_CONNECTIONS& connections) {
    env::FunctionLogger fl("VexKitFacadeQV::getConnectorInfo");
    std::memset(&connections, 0, sizeof connections);
    _VK_DCMD_INPUT_T input =
        facade::directCommand(QV_DCMD_SAS_PHY_CONNECTIONS, VK_DIR_FROM_DEVICE, &connections, sizeof connections);
    return fireDirectAs(*this, ctrlId, input, fl.name());
}

// ---- patrol-read properties ----

namespace {

// Writes the patrol-read properties (1/16) with the controller properties' sequence number.
template <class Record>
uint32_t writePatrolReadProperties(VexKitFacade& facade, uint32_t ctrlId, Record& record, char const* name) {
    // Every write first reads the controller properties, so one call sends two commands. If the
    // read fails, its status is returned and nothing is written.
    auto controller = std::make_unique<_QV_CTRL_PROP>();
    uint32_t const status = facade.getControllerProperties(ctrlId, *controller);
    if (status != 0) return status;
    _VK_LIB_CMD_PARAM_T p = facade::packet(VK_CTRL_SET_PATROL_READ_PROPERTIES, ctrlId, &record, sizeof record, false);
    // The sequence number is the first two bytes of the controller properties and travels in the
    // packet's device reference. It has to be copied after the packet is built and before it is
    // sent.
    std::memcpy(&p.devRef, controller.get(), 2);
    return facade.fireVexkitCommand(p, name);
}

}  // namespace

// This and the Ext variant share one template, and the record type alone decides how many bytes
// are written.
uint32_t VexKitFacadeQV::setPatrolReadProperties(uint32_t ctrlId, _QV_PR_PROPERTIES& properties) {
    env::FunctionLogger fl("VexKitFacadeQV::setPatrolReadProperties");
    return writePatrolReadProperties(*this, ctrlId, properties, fl.name());
}

uint32_t VexKitFacadeQV::setPatrolReadPropertiesExt(uint32_t ctrlId, _QV_PR_PROPERTIES_EXT& properties) {
    env::FunctionLogger fl("VexKitFacadeQV::setPatrolReadPropertiesExt");
    return writePatrolReadProperties(*this, ctrlId, properties, fl.name());
}

// ---- discovery ----

void VexKitFacadeQV::discoverBBU(unsigned ctrlId, fwk::dtype::TopLevelSystem* tls) {
    env::FunctionLogger fl("VexKitFacadeQV::discoverBBU");
    QVK_VERIFY(tls != nullptr, fl.name(), "tls assert failed");
    _QV_BBU_CONTAINER container;
    // Parts that are not read later, such as the capacity of type 6 or the detail word of type 3,
    // reach the BBU object as zeros.
    std::memset(&container, 0, sizeof container);
    uint32_t const status = getBBUStatus(ctrlId, container.status);
    uint8_t const type = container.status.batteryType;
    // A missing battery is a normal outcome: no further reads are sent, and the repository is not
    // touched, so an object recorded earlier is not updated here.
    if (status == QV_STATUS_BBU_NOT_PRESENT) {
        env::Trace::traceInfoFormat("%s - BBU not present", fl.name());
        return;
    }
    // The remaining reads fill what they can; their statuses do not decide anything.
    if (type != BBU_TYPE_WITHOUT_CAPACITY) {
        env::Trace::traceInfoFormat("%s - entering BBU NEW IF FUNCT ", fl.name());
        getBBUCapacityInfo(ctrlId, container.capacityInfo);
    }
    getBBUDesignInfo(ctrlId, container.designInfo);
    getBBUProperties(ctrlId, container.properties);
    // Any other failure of the status read ends here, after the remaining reads, without recording
    // a battery.
    if (status != 0) return;
    // Types 1, 2, 4 and 5 copy the word; for others, such as 3 or 6, the container's own field
    // stays zero. The firmware status below is copied for every type.
    if (hasDetailWord(type)) container.gasGaugeStatus = container.status.gasGaugeStatus;
    container.fwStatus = container.status.fwStatus;
    // The pack's FRU text too, as the refresh reads it: the battery's first answers carry it,
    // not only those after its first refresh 30000 ms later.
    vxk::dtype::BBU::readFruText(fl.name(), *this, ctrlId, container);
    updateRepositoryBBU(ctrlId, container, tls);
}

void VexKitFacadeQV::updateRepositoryBBU(unsigned ctrlId, _QV_BBU_CONTAINER& bbu, fwk::dtype::TopLevelSystem* tls) {
    env::FunctionLogger fl("VexKitFacadeQV::updateRepositoryBBU");
    QVK_VERIFY(tls != nullptr, fl.name(), "tls assert failed");
    // The serial number is part of the identity, so a replaced pack with another serial gets a new
    // OID instead of updating the old object. The design read's status is not checked, so a read
    // that leaves the record zeroed gives number 0.
    fwk::dtype::OID const oid = childOid(tls, deviceName(ctrlId, ":BBU ", bbu.designInfo.serialNo));
    auto* battery = new vxk::dtype::BBU(oid, tls, bbu);
    QVK_VERIFY(battery != nullptr, fl.name(), "vxkObj assert failed");
    createOrModifyRepositoryObject(battery, false);
}

void VexKitFacadeQV::discoverConnectorData(unsigned ctrlId, fwk::dtype::TopLevelSystem* tls) {
    env::FunctionLogger fl("VexKitFacadeQV::discoverConnectorData");
    QVK_VERIFY(tls != nullptr, fl.name(), "tls assert failed");
    auto connectors = std::make_unique<_QV_SAS_CONNECTORS>();
    uint32_t status = getConnectorInfo(ctrlId, *connectors);
    // Unlike battery discovery, which returns quietly, a failed read here throws to the caller.
    if (status != 0) throw env::QelaException(fl.name(), static_cast<int>(status), "Data discovery failed for Connector", "", __LINE__, __FILE__);
    auto phys = std::make_unique<_QV_SAS_PHY_CONNECTIONS>();
    // Both tables must be read successfully before the first connector is recorded, so a failure
    // here does not leave a partly updated set.
    status = getSASPHYConnections(ctrlId, *phys);
    if (status != 0)
        throw env::QelaException(fl.name(), static_cast<int>(status), "Data discovery failed for PHY Connector", "",
                                 __LINE__, __FILE__);
    // The firmware's count is bounded by the entries the table holds.
    uint32_t const count = std::min<uint32_t>(connectors->connectorCount, QV_MAX_SAS_CONNECTORS);
    for (uint32_t i = 0; i < count; ++i) {
        _QV_SAS_CONNECTOR_INFO& entry = connectors->entries[i];
        // The name may fill its field without a terminating null, so the length is limited to the
        // size of the field.
        std::string const name(entry.sasConnectorName, strnlen(entry.sasConnectorName, sizeof entry.sasConnectorName));
        env::Trace::traceDebugFormat("connector name is %s", name.c_str());
        // Traces the count as the firmware reported it, which can be larger than the number of
        // entries the loop visits.
        env::Trace::traceDebugFormat("conninfo.count %d", static_cast<int>(connectors->connectorCount));
        env::Trace::traceDebugFormat("%s - getting Connector data for Connector %d", fl.name(), static_cast<int>(i));
        updateRepositoryConnector(ctrlId, entry, tls, static_cast<int>(i));
    }
}

void VexKitFacadeQV::updateRepositoryConnector(unsigned ctrlId, _QV_SAS_CONNECTOR_INFO& info,
                                               fwk::dtype::TopLevelSystem* tls, int index) {
    env::FunctionLogger fl("VexKitFacadeQV::updateRepositoryConnector");
    QVK_VERIFY(tls != nullptr, fl.name(), "tls assert failed");
    // The identity is the position in the firmware's table, not the connector's name, so
    // rediscovery finds the same object as long as the order of the table holds.
    fwk::dtype::OID const oid = childOid(tls, deviceName(ctrlId, ":Connector", static_cast<unsigned>(index)));
    auto* connector = new vxk::dtype::Connector(oid, tls, ctrlId, info, index);
    QVK_VERIFY(connector != nullptr, fl.name(), "vxkObj assert failed");
    createOrModifyRepositoryObject(connector, false);
}

// ---- patrol read ----

uint32_t VexKitFacadeQV::performPatrolReadOpMode(uint32_t ctrlId, int mode) {
    env::FunctionLogger fl("VexKitFacadeQV::performPatrolReadOpMode");
    fwk::dtype::TopLevelSystem* system = controllerSystem(ctrlId, fl.name(), false);
    if (system == nullptr) return 1;
    traceMaxExtLds(ctrlId, fl.name());
    _QV_PR_PROPERTIES properties;
    uint32_t const status = getPatrolReadProperties(ctrlId, properties);
    if (status != 0) return status;
    // The caller's numbers are not the firmware's: 0 becomes manual (1), 1 becomes automatic (0),
    // and any other value becomes disabled (2).
    properties.opMode = mode == 0 ? PR_MODE_MANUAL : mode == 1 ? PR_MODE_AUTO : PR_MODE_DISABLED;
    return setPatrolReadProperties(ctrlId, properties);
}

// Sets the mode first and then sends the start or stop command. Only a start records a job and
// passes jobId on; the other path leaves the string as it was.
uint32_t VexKitFacadeQV::performPatrolReadOperation(uint32_t ctrlId, int action, bool flag, std::string& jobId) {
    env::FunctionLogger fl("VexKitFacadeQV::performPatrolReadOperation");
    fwk::dtype::TopLevelSystem* system = controllerSystem(ctrlId, fl.name(), false);
    if (system == nullptr) return 1;
    traceMaxExtLds(ctrlId, fl.name());
    _QV_PR_PROPERTIES properties;
    uint32_t status = getPatrolReadProperties(ctrlId, properties);
    if (status != 0) return status;
    bool const start = action == vxk::dtype::InternalController::PATROL_READ_START;
    // A start in automatic mode begins with the property write: from there to the job's record the
    // event thread waits before it records a job for the card's report of the start.
    env::Lock records(start ? &jobRecordMutex() : nullptr);
    // A start with flag false selects automatic mode with an immediate start time. A start with
    // flag true selects manual mode, and so does a stop, whatever the flag says.
    if (!start || flag) {
        properties.opMode = PR_MODE_MANUAL;
    } else {
        properties.opMode = PR_MODE_AUTO;
        properties.startTime = PR_START_AT_ONCE;
    }
    status = setPatrolReadProperties(ctrlId, properties);
    // If the mode cannot be written, neither the start nor the stop command is sent and no job is
    // recorded.
    if (status != 0) return status;
    if (start) {
        _VK_LIB_CMD_PARAM_T p = facade::packet(VK_CTRL_START_PATROL_READ, ctrlId);
        // One counter value serves both as the job's number and, as text, as its OID. The OID is
        // built without a parent, unlike those of batteries and connectors.
        auto const number = static_cast<uint32_t>(fwk::dtype::JobComponent::getJobCounter());
        std::string const text = env::System::unsignedLongLongToString(number);
        JobRequest const request{JobKind::PATROL_READ, computl::Util::makeOid(nullptr, text.c_str()), number,
                                 static_cast<uint16_t>(ctrlId), system, ""};
        // The lock taken above stays in scope through this call, so the job is recorded before the
        // event thread can go on.
        return fireAndRecordJob(p, fl.name(), request, "memory allocation for job failed", jobId);
    }
    // An action the controller object does not define sends code 0 with no buffer, which the
    // library refuses.
    _VK_LIB_CMD_PARAM_T p = facade::packet(
        action == vxk::dtype::InternalController::PATROL_READ_STOP ? VK_CTRL_STOP_PATROL_READ : VK_CTRL_GET_INFO,
        ctrlId);
    return fireVexkitCommand(p, fl.name());
}

}  // namespace vxk::adap
