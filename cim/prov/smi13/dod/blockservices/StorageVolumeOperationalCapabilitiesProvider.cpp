#include "cim/prov/smi13/dod/blockservices/StorageVolumeOperationalCapabilitiesProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/blockservices/VolumeSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/VirtualDisk.h"

#include <typeinfo>

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace blockservices {

const char* const StorageVolumeOperationalCapabilitiesProvider::STORAGE_VOLUME_OPERATIONAL_CAPABILITIES =
    "StorageVolumeOperationalCapabilities";

namespace {

using cim::adap::CimValue;

// The SAS address part of the InstanceID, then the separator, then the target id.
constexpr std::size_t LENGTH_OF_SASADDRESS = 16;

// Allowed-operation bits and the operation value each adds, in the order they are listed.
struct OperationBit {
    int bit;
    const char* value;
};
constexpr OperationBit OPERATION_BITS[] = {{0, "1"},   {1, "2"},   {2, "3"},   {3, "4"},   {4, "5"},
                                           {5, "6"},   {6, "7"},   {17, "8"},  {18, "9"},  {19, "10"},
                                           {20, "11"}, {21, "12"}, {22, "13"}, {23, "14"}};

bool bitSet(std::uint32_t operations, int bit) { return (operations >> bit & 1u) != 0; }

} // namespace

StorageVolumeOperationalCapabilitiesProvider::StorageVolumeOperationalCapabilitiesProvider(
    cim::prov::ProviderFacade* facade)
    : cim::prov::InstanceProvider(facade) {}

StorageVolumeOperationalCapabilitiesProvider::~StorageVolumeOperationalCapabilitiesProvider() = default;

std::string StorageVolumeOperationalCapabilitiesProvider::getCreationClassName() {
    return env::VENDOR_STRING + UNDERSCORE + STORAGE_VOLUME_OPERATIONAL_CAPABILITIES;
}

std::unique_ptr<fwk::rep::RepositoryObjectList> StorageVolumeOperationalCapabilitiesProvider::getMappedObjectList(
    const cim::adap::CimObjectPath* path) {
    env::FunctionLogger fl("StorageVolumeOperationalCapabilitiesProvider::getMappedObjectList");
    diskdrivelite::ObjectList volumes =
        diskdrivelite::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::VirtualDisk)));
    if (path == nullptr)
        return volumes;
    auto result = std::make_unique<fwk::rep::RepositoryObjectList>();
    std::string const instanceId = path->getKey(INSTANCEID).getValue();
    if (instanceId.empty()) {
        env::Trace::traceErrorFormat("%s: failed to form InstanceId from path (%s)", fl.name(), path->toStr(false).c_str());
        return result;
    }
    // A key too short to hold the address, the separator and a target id names no volume; it is
    // never cut beyond its end.
    if (instanceId.size() <= LENGTH_OF_SASADDRESS + 1)
        return result;
    std::string const sas = instanceId.substr(0, LENGTH_OF_SASADDRESS);
    std::string const target = instanceId.substr(LENGTH_OF_SASADDRESS + 1);
    for (fwk::dtype::RepositoryObject* object : *volumes) {
        if (object->getValueAttributeStr(vdattr::TARGET_ID) != target)
            continue;
        auto* controller = dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
        if (controller != nullptr && controllerSasAddress(controller) == sas)
            result->push_back(object);
    }
    return result;
}

void StorageVolumeOperationalCapabilitiesProvider::populateKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                                         fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("StorageVolumeOperationalCapabilitiesProvider::populateKeyAttributes");
    QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(object) != nullptr, fl.name(), "virtualDisk Object is NULL");
    vxk::dtype::InternalController* controller =
        diskdrivelite::controllerOf(object, fl.name(), "topLevelSystem Object is NULL");
    properties.emplace(INSTANCEID, CimValue(controllerSasAddress(controller) +
                                                UNDERSCORE + object->getValueAttributeStr(vdattr::TARGET_ID),
                                            cim::adap::STRING));
}

void StorageVolumeOperationalCapabilitiesProvider::populateNonKeyAttributes(cim::adap::CimPropertyMap& properties,
                                                                            fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("StorageVolumeOperationalCapabilitiesProvider::populateNonKeyAttributes");
    QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(object) != nullptr, fl.name(), "virtualDisk Object is NULL");
    properties.emplace(ELEMENTNAME, CimValue(object->getValueAttributeStr(vdattr::NAME) + " Current Capabilities",
                                             cim::adap::STRING));
}

cim::prov::InstanceProvider::DeferredProperties StorageVolumeOperationalCapabilitiesProvider::deferNonKeyAttributes(
    fwk::dtype::RepositoryObject* object) {
    env::FunctionLogger fl("StorageVolumeOperationalCapabilitiesProvider::deferNonKeyAttributes");
    vxk::dtype::InternalController* controller = diskdrivelite::controllerOf(object, fl.name(), "icObj Object is NULL");
    auto const targetId = static_cast<std::uint8_t>(object->getValueAttributeInt(vdattr::TARGET_ID));
    return base::afterTheHold(controller->getOID(), [targetId](vxk::dtype::InternalController& card,
                                                                   cim::adap::CimPropertyMap& properties) {
        std::vector<std::string> supported{"0"};
        std::uint32_t operations = 0;
        if (card.getAllowedOperationsonLD(operations, targetId) != 0) {
            env::Trace::traceErrorFormat("%s getAllowedOperationsonLD() Failed!",
                                         "StorageVolumeOperationalCapabilitiesProvider::deferNonKeyAttributes");
        } else {
            for (OperationBit const& row : OPERATION_BITS)
                if (bitSet(operations, row.bit))
                    supported.push_back(row.value);
            auto flag = [operations](int bit) { return bitSet(operations, bit) ? "1" : "0"; };
            properties.emplace("SuspendCCBGI", CimValue(flag(17), cim::adap::UINT32));
            properties.emplace("ResumeCCBGI", CimValue(flag(18), cim::adap::UINT32));
            properties.emplace("SuspendRecon", CimValue(flag(19), cim::adap::UINT32));
            properties.emplace("ResumeRecon", CimValue(flag(20), cim::adap::UINT32));
            properties.emplace("SSCCacheable",
                               CimValue(bitSet(operations, 14) ? cim::adap::BOOLEAN_TRUE : cim::adap::BOOLEAN_FALSE,
                                        cim::adap::BOOLEAN));
        }
        properties.emplace("CurrentlySupportedOperations", CimValue(supported, cim::adap::UINT16));
    });
}

} // namespace blockservices
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
