#include "cim/prov/smi13/dod/disksparing/FailoverStorageExtentsCollectionProvider.h"

#include "cim/prov/smi13/dod/blockservices/IntegratedSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "vxk/dtype/Controller.h"

namespace cim {
namespace prov {
namespace smi13 {
namespace dod {
namespace disksparing {

namespace kit = cim::prov::kit;

namespace {

// "InstanceID" is the SAS address; a path without it fails as reading a null value fails.
const kit::KeyCodec FAILOVER_KEY{"InstanceID", kit::KeyForm::TEXT, "",
                                 {nullptr, env::TRACE_INFO, false, false, kit::AbsentKey::FAILS}};

// clang-format off
const kit::PropertyRow<FailoverCollection> FAILOVER_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const FailoverCollection& c) -> kit::Value { return c.sas; }},
};
const kit::PropertyRow<FailoverCollection> FAILOVER_PROPERTIES[] = {
    {"ComputerSystem_Name", cim::adap::STRING, [](const FailoverCollection& c) -> kit::Value { return c.sas; }},
};
// clang-format on

const kit::ClassRows<FailoverCollection> FAILOVER_ROWS{"FailoverStorageExtentsCollectionProvider",
                                                       "FailoverStorageExtentsCollection", FAILOVER_KEY,
                                                       kit::rows(FAILOVER_KEYS), kit::rows(FAILOVER_PROPERTIES)};

} // namespace

FailoverStorageExtentsCollectionProvider::FailoverStorageExtentsCollectionProvider(cim::prov::ProviderFacade* facade)
    : RowProvider(facade, FAILOVER_ROWS) {}

FailoverStorageExtentsCollectionProvider::~FailoverStorageExtentsCollectionProvider() = default;

kit::ObjectList FailoverStorageExtentsCollectionProvider::all() {
    return diskdrivelite::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Controller)));
}

kit::ObjectList FailoverStorageExtentsCollectionProvider::byKey(const kit::ParsedKey& key) {
    return blockservices::controllersBySas(key.head);
}

FailoverCollection FailoverStorageExtentsCollectionProvider::snapshot(fwk::dtype::RepositoryObject* object,
                                                                      kit::Request&) {
    return FailoverCollection{blockservices::sasOfController(
        object, "FailoverStorageExtentsCollectionProvider::populateKeyAttributes()", "Controller Object is NULL")};
}

} // namespace disksparing
} // namespace dod
} // namespace smi13
} // namespace prov
} // namespace cim
