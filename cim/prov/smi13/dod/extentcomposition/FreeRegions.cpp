#include "cim/prov/smi13/dod/extentcomposition/FreeRegions.h"

#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/Array.h"

#include <memory>
#include <typeinfo>

namespace cim::prov::smi13::dod::extentcomposition {

std::vector<FreeRegion> freeRegionsOfPool(const std::string& poolOid, fwk::dtype::TopLevelSystem* system) {
    std::vector<FreeRegion> regions;
    fwk::rep::RepositoryReadLock lock;
    // By the pool OID's attribute index: a pool's arrays without a walk over every array.
    fwk::dtype::StringValue const wanted(poolOid.c_str());
    std::unique_ptr<fwk::rep::RepositoryObjectList> arrays(
        system != nullptr
            ? fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(system, wanted, vxk::dtype::Array::KEY_POOL_OID,
                                                                   typeid(vxk::dtype::Array))
            : fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(wanted, vxk::dtype::Array::KEY_POOL_OID,
                                                                   typeid(vxk::dtype::Array)));
    if (arrays == nullptr)
        return regions;
    for (fwk::dtype::RepositoryObject* object : *arrays) {
        auto* array = dynamic_cast<vxk::dtype::Array*>(object);
        QVK_VERIFY(array != nullptr, "freeRegionsOfPool", "dynamic cast on Array object is failed");
        fwk::dtype::ValueAttribute* oid = array->getValueAttributePermissive(vxk::dtype::Array::KEY_ARRAY_OID);
        auto* free = dynamic_cast<fwk::dtype::CollectionAttribute*>(array->getAttribute(vxk::dtype::Array::KEY_FREE_INFO));
        if (free == nullptr)
            continue;
        std::string const arrayOid = oid != nullptr ? oid->getStrValue(false) : std::string();
        fwk::dtype::CollectionIterator it(*free);
        while (it.hasNext()) {
            fwk::dtype::TupleAttribute* tuple = it.nextTuple();
            if (tuple == nullptr)
                continue;
            env::Trace::traceDebugFormat("tuple->numElements(): %d", tuple->numElements());
            regions.push_back(FreeRegion{
                arrayOid, static_cast<unsigned long long>(tuple->getIntValue(vxk::dtype::Array::KEY_START_BLOCK)),
                static_cast<unsigned long long>(tuple->getIntValue(vxk::dtype::Array::KEY_NUM_BLOCKS))});
        }
    }
    return regions;
}

} // namespace cim::prov::smi13::dod::extentcomposition
