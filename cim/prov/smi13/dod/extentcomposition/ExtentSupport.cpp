#include "cim/prov/smi13/dod/extentcomposition/ExtentSupport.h"

#include "cim/prov/KeptValues.h"

#include "env/QelaException.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/VirtualDisk.h"

#include <algorithm>
#include <memory>
#include <typeinfo>

namespace cim::prov::smi13::dod::extentcomposition {

namespace {

// The array OID text of a span tuple; empty when the tuple names none.
std::string spanArrayOf(fwk::dtype::TupleAttribute* span) {
    if (span == nullptr)
        return std::string();
    fwk::dtype::Attribute* element = span->getAttributeMap()[vxk::dtype::VirtualDisk::KEY_SPAN_ARRAY_OID];
    auto* value = dynamic_cast<fwk::dtype::ValueAttribute*>(element);
    return value != nullptr ? value->getStrValue(false) : std::string();
}

long long intOr(fwk::dtype::RepositoryObject* object, int key, long long otherwise) {
    fwk::dtype::ValueAttribute* value = object->getValueAttributePermissive(key);
    return value != nullptr ? value->getIntValue() : otherwise;
}

} // namespace

std::vector<std::string> textsOf(fwk::dtype::CollectionAttribute& collection) {
    std::vector<std::string> texts;
    fwk::dtype::CollectionIterator it(collection);
    while (it.hasNext()) {
        fwk::dtype::ValueAttribute* value = it.nextValue();
        if (value != nullptr)
            texts.push_back(value->getStrValue(false));
    }
    return texts;
}

std::string poolInstanceId(const std::string& sas, const std::string& poolOid) {
    return sas + "_Storage Pool_" + poolOid;
}

std::string arrayDeviceId(const std::string& sas, const std::string& arrayOid) { return sas + "_Array_" + arrayOid; }

const std::string& sasOf(vxk::dtype::InternalController* controller, cim::prov::kit::Request& request) {
    return request.text(controller->getOID(), cim::prov::kit::SLOT_SAS_ADDRESS, [controller]() {
        return vxk::dtype::InternalController::getControllerSasAddress(controller->getControllerId());
    });
}

vxk::dtype::InternalController* controllerOf(fwk::dtype::RepositoryObject* object, const char* context,
                                             const char* message) {
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, context, message);
    return controller;
}

std::string dataRedundancyOf(long long raidLevel) { return raidLevel == 1 || raidLevel == 10 ? "2" : "1"; }

std::string packageRedundancyOf(long long raidLevel) {
    if (raidLevel == 0)
        return "0";
    return raidLevel == 6 || raidLevel == 60 ? "2" : "1";
}

long long dataDrives(long long drives, long long parity) { return drives > parity ? drives - parity : 0; }

namespace {
VolumesByArray workedOutVolumesByArray(fwk::dtype::TopLevelSystem* system) {
    VolumesByArray byArray;
    std::unique_ptr<fwk::rep::RepositoryObjectList> volumes(
        system != nullptr ? fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::VirtualDisk))
                          : fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::VirtualDisk)));
    if (volumes == nullptr)
        return byArray;
    for (fwk::dtype::RepositoryObject* volume : *volumes) {
        QVK_VERIFY(dynamic_cast<vxk::dtype::VirtualDisk*>(volume) != nullptr, "volumesByArray",
                   "VD Object is NULL");
        auto* spans = dynamic_cast<fwk::dtype::CollectionAttribute*>(volume->getAttribute(vxk::dtype::VirtualDisk::KEY_SPAN));
        if (spans == nullptr || spans->numElements() == 0)
            continue;
        bool const single = intOr(volume, vxk::dtype::VirtualDisk::KEY_SPAN_DEPTH, 1) <= 1;
        long long const state = intOr(volume, vxk::dtype::VirtualDisk::KEY_STATE, -1);
        fwk::dtype::CollectionIterator it(*spans);
        std::string const first = spanArrayOf(it.nextTuple());
        if (first.empty())
            continue;
        byArray[first].push_back(VolumeOnArray{true, single, state});
        if (single)
            continue;
        std::vector<std::string> named{first};
        while (it.hasNext()) {
            std::string const array = spanArrayOf(it.nextTuple());
            if (array.empty() || std::find(named.begin(), named.end(), array) != named.end())
                continue;
            named.push_back(array);
            byArray[array].push_back(VolumeOnArray{false, false, state});
        }
    }
    return byArray;
}
} // namespace

std::shared_ptr<const VolumesByArray> volumesByArray(fwk::dtype::TopLevelSystem* system) {
    if (system == nullptr)
        return std::make_shared<const VolumesByArray>(workedOutVolumesByArray(nullptr));
    static cim::prov::kit::KeptValues<fwk::dtype::OID, VolumesByArray> kept;
    return kept.get(system->getOID(), [system]() { return workedOutVolumesByArray(system); });
}

} // namespace cim::prov::smi13::dod::extentcomposition
