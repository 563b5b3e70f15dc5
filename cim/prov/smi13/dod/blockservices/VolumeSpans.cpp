#include "cim/prov/smi13/dod/blockservices/VolumeSpans.h"

#include "cim/prov/KeptValues.h"
#include "cim/prov/Request.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Lasting.h"
#include "env/QelaException.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/rep/ObjectLists.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/VirtualDisk.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::blockservices {

namespace {

constexpr char VOLUME_SPANS_CONTEXT[] = "volumeSpansOf";

VolumeSpanRow spanRowOf(vxk::dtype::VirtualDisk& volume) {
    VolumeSpanRow row;
    row.oid = volume.getOID();
    {
        fwk::dtype::RepositoryObject::ScalarReads reads(volume);
        row.depth = diskdrivelite::integerIfScalar(reads, vxk::dtype::VirtualDisk::KEY_SPAN_DEPTH);
        row.state = diskdrivelite::integerIfScalar(reads, vxk::dtype::VirtualDisk::KEY_STATE);
        row.cachePolicy = diskdrivelite::textIfScalar(reads, vxk::dtype::vdattr::DISK_CACHE_POLICY);
    }
    auto* spans = dynamic_cast<fwk::dtype::CollectionAttribute*>(volume.getAttribute(vxk::dtype::VirtualDisk::KEY_SPAN));
    row.spanList = spans != nullptr;
    if (spans == nullptr)
        return row;
    fwk::dtype::CollectionIterator it = spans->iterator();
    while (it.hasNext()) {
        fwk::dtype::TupleAttribute* span = it.nextTuple();
        fwk::dtype::ValueAttribute* array =
            span != nullptr ? span->getValueAttribute(vxk::dtype::VirtualDisk::KEY_SPAN_ARRAY_OID) : nullptr;
        row.spans.push_back(array != nullptr ? std::optional<std::string>(array->getStrValue(false)) : std::nullopt);
    }
    return row;
}

VolumeSpanTable spanTableOf(fwk::dtype::TopLevelSystem* system) {
    VolumeSpanTable table;
    fwk::rep::ObjectList const volumes = fwk::rep::ownedList(
        system != nullptr ? fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(vxk::dtype::VirtualDisk))
                          : fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::VirtualDisk)));
    table.volumes.reserve(volumes->size());
    for (fwk::dtype::RepositoryObject* object : *volumes) {
        auto* volume = dynamic_cast<vxk::dtype::VirtualDisk*>(object);
        QVK_VERIFY(volume != nullptr, VOLUME_SPANS_CONTEXT, "VD Object is NULL");
        table.volumes.push_back(spanRowOf(*volume));
    }
    return table;
}

} // namespace

std::shared_ptr<const VolumeSpanTable> volumeSpansOf(fwk::dtype::TopLevelSystem* system) {
    if (system == nullptr)
        return std::make_shared<const VolumeSpanTable>(spanTableOf(nullptr));
    static auto& kept = env::lastingObject<cim::prov::kit::KeptValues<fwk::dtype::OID, VolumeSpanTable>>();
    return kept.get(system->getOID(), [system]() { return spanTableOf(system); });
}

vxk::dtype::VirtualDisk* readAgain(const VolumeSpanRow& row, const char* context) {
    auto* volume = dynamic_cast<vxk::dtype::VirtualDisk*>(cim::prov::kit::RequestScope::resolve(row.oid));
    QVK_VERIFY(volume != nullptr, context, "VD Object is NULL");
    return volume;
}

} // namespace cim::prov::smi13::dod::blockservices
