/*
 * Answers, for each virtual disk, which operations its controller allows at the moment, in two
 * phases. While the repository is held, all or byKey picks the volumes, keySnapshot copies the
 * parts of the InstanceID, and snapshot copies the name, the controller's OID and the target id
 * for the card. After that, readCard finds the controller again by its OID, queries it once and
 * fills the two optional members of VolumeOperations. The property rows read nothing but that
 * struct, so an unanswered query shows as a missing value.
 */
#include "cim/prov/smi13/dod/blockservices/StorageVolumeOperationalCapabilitiesProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/VirtualDisk.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::blockservices {

namespace kit = cim::prov::kit;

namespace {

constexpr char VOLUME_OPS_PROVIDER[] = "StorageVolumeOperationalCapabilitiesProvider";

// The SAS address part of the InstanceID, then the separator, then the target id.
constexpr std::size_t LENGTH_OF_SASADDRESS = 16;

// Allowed-operation bits and the operation value each adds, in the order they are listed.
struct OperationBit {
    int bit;
    const char* value;
};
// Bits 0 to 6 give the values "1" to "7" and bits 17 to 23 give "8" to "14"; the bits in between
// add nothing to the list. Bit 14 is one of those and is read on its own for SSCCacheable.
constexpr OperationBit OPERATION_BITS[] = {{0, "1"},   {1, "2"},   {2, "3"},   {3, "4"},   {4, "5"},
                                           {5, "6"},   {6, "7"},   {17, "8"},  {18, "9"},  {19, "10"},
                                           {20, "11"}, {21, "12"}, {22, "13"}, {23, "14"}};

bool bitSet(std::uint32_t operations, int bit) { return (operations >> bit & 1u) != 0; }

// An empty key is refused with the path; a key too short for the address, the separator and a
// target id names no volume (byKey).
const kit::KeyCodec VOLUME_OPS_KEY{"InstanceID", kit::KeyForm::WHOLE, "",
                                   {"failed to form InstanceId from path", env::TRACE_ERROR, kit::EMPTY_LIST, kit::WITH_PATH,
                                    
                                    kit::AbsentKey::FAILS}};

// A flag of the allowed-operation bits, when the card answered.
kit::Reader<VolumeOperations> volumeOpsFlag(int bit) {
    // The bit is captured by value because the reader is stored in the property table and runs
    // long after this call has returned.
    return [bit](const VolumeOperations& v) -> kit::Value {
        // No answer from the card leaves the flag without a value; a "0" here would claim that the
        // card refuses the operation.
        if (!v.operations)
            return kit::Value();
        return bitSet(*v.operations, bit) ? "1" : "0";
    };
}

// clang-format off
const kit::PropertyRow<VolumeOperations> VOLUME_OPS_KEYS[] = {
    {"InstanceID",                   cim::adap::STRING,  [](const VolumeOperations& v) -> kit::Value { return v.sas + UNDERSCORE + v.targetId; }},
};
const kit::PropertyRow<VolumeOperations> VOLUME_OPS_PROPERTIES[] = {
    {"ElementName",                  cim::adap::STRING,  [](const VolumeOperations& v) -> kit::Value { return v.name + " Current Capabilities"; }},
    {"SuspendCCBGI",                 cim::adap::UINT32,  volumeOpsFlag(17)},
    {"ResumeCCBGI",                  cim::adap::UINT32,  volumeOpsFlag(18)},
    {"SuspendRecon",                 cim::adap::UINT32,  volumeOpsFlag(19)},
    {"ResumeRecon",                  cim::adap::UINT32,  volumeOpsFlag(20)},
    {"SSCCacheable",                 cim::adap::BOOLEAN, [](const VolumeOperations& v) -> kit::Value {
         if (!v.operations)
             return kit::Value();
         return kit::boolean(bitSet(*v.operations, 14)); }},
    {"CurrentlySupportedOperations", cim::adap::UINT16,  [](const VolumeOperations& v) -> kit::Value {
         // After a failed query this shows the single entry "0" while the flags stay without a
         // value, because readCard fills the two optionals separately.
         return v.supported ? kit::Value::list(*v.supported) : kit::Value(); }},
};
// clang-format on

const kit::ClassRows<VolumeOperations> VOLUME_OPS_ROWS{VOLUME_OPS_PROVIDER, "StorageVolumeOperationalCapabilities",
                                                       VOLUME_OPS_KEY, kit::rows(VOLUME_OPS_KEYS),
                                                       kit::rows(VOLUME_OPS_PROPERTIES)};

} // namespace

StorageVolumeOperationalCapabilitiesProvider::StorageVolumeOperationalCapabilitiesProvider(
    cim::prov::ProviderFacade* facade)
    : RowProvider(facade, VOLUME_OPS_ROWS) {}

StorageVolumeOperationalCapabilitiesProvider::~StorageVolumeOperationalCapabilitiesProvider() = default;

kit::ObjectList StorageVolumeOperationalCapabilitiesProvider::all() {
    return diskdrivelite::ownedList(
        fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::VirtualDisk)));
}

// The key is cut by position, not at a separator: characters 0 to 15 are the address, character 16
// is skipped unread, and the rest is the target id. A key of 17 characters or fewer gives an empty
// list; with 18 characters the target id is one character long.
kit::ObjectList StorageVolumeOperationalCapabilitiesProvider::byKey(const kit::ParsedKey& key) {
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    std::string const& instanceId = key.head;
    // Never cut beyond the key's end.
    if (instanceId.size() <= LENGTH_OF_SASADDRESS + 1)
        return result;
    std::string const sas = instanceId.substr(0, LENGTH_OF_SASADDRESS);
    std::string const target = instanceId.substr(LENGTH_OF_SASADDRESS + 1);
    // The logical drives of that target id of the controllers of that address, through their
    // systems' indexes: the other controllers' drives of the same target id are never looked at.
    for (vxk::dtype::InternalController* controller : diskdrivelite::systemsOwningSasAddress(sas)) {
        // splice moves the list nodes over, so the matches of several controllers that share one
        // address end up in one result.
        kit::ObjectList volumes = diskdrivelite::volumesWithTarget(controller, target);
        result->splice(result->end(), *volumes);
    }
    return result;
}

VolumeOperations StorageVolumeOperationalCapabilitiesProvider::keySnapshot(fwk::dtype::RepositoryObject* object,
                                                                           kit::Request&) {
    char const* const step = "StorageVolumeOperationalCapabilitiesProvider::populateKeyAttributes";
    QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(object) != nullptr, step, "virtualDisk Object is NULL");
    VolumeOperations volume;
    volume.sas = controllerSasAddress(diskdrivelite::controllerOf(object, step, "topLevelSystem Object is NULL"));
    volume.targetId = object->getValueAttributeStr(vdattr::TARGET_ID);
    return volume;
}

VolumeOperations StorageVolumeOperationalCapabilitiesProvider::snapshot(fwk::dtype::RepositoryObject* object,
                                                                        kit::Request&) {
    QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(object) != nullptr,
               "StorageVolumeOperationalCapabilitiesProvider::populateNonKeyAttributes", "virtualDisk Object is NULL");
    VolumeOperations volume;
    volume.name = object->getValueAttributeStr(vdattr::NAME);
    char const* const cardStep = "StorageVolumeOperationalCapabilitiesProvider::deferNonKeyAttributes";
    // The controller is kept as an OID and not as a pointer because readCard runs after the read
    // hold has ended, when the object may be gone.
    volume.controller = diskdrivelite::controllerOf(object, cardStep, "icObj Object is NULL")->getOID();
    // The card call takes an 8-bit target id, so the cast keeps the low byte of the stored number.
    volume.cardTarget = static_cast<std::uint8_t>(object->getValueAttributeInt(vdattr::TARGET_ID));
    return volume;
}

void StorageVolumeOperationalCapabilitiesProvider::readCard(VolumeOperations& volume) {
    vxk::dtype::InternalController* card = base::controllerAgain(volume.controller);
    // Both optionals stay empty in this case, so the instance shows neither the list nor a flag.
    if (card == nullptr)
        return;
    // The list begins with "0" whatever the card says. With the bits 0x24003 (0, 1, 14 and 17 set)
    // it becomes "0", "1", "2", "8", SuspendCCBGI shows "1", ResumeCCBGI "0" and SSCCacheable
    // true.
    std::vector<std::string> supported{"0"};
    std::uint32_t operations = 0;
    if (card->getAllowedOperationsonLD(operations, volume.cardTarget) != 0) {
        env::Trace::traceErrorFormat("%s getAllowedOperationsonLD() Failed!",
                                     "StorageVolumeOperationalCapabilitiesProvider::deferNonKeyAttributes");
    } else {
        for (OperationBit const& row : OPERATION_BITS)
            if (bitSet(operations, row.bit))
                supported.push_back(row.value);
        // The bits are stored on success alone; setting them after a failure would turn the
        // initial 0 into "not allowed" for the flag rows.
        volume.operations = operations;
    }
    volume.supported = std::move(supported);
}

} // namespace cim::prov::smi13::dod::blockservices
