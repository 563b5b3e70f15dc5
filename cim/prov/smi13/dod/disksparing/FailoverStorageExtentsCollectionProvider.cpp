#include "cim/prov/smi13/dod/disksparing/FailoverStorageExtentsCollectionProvider.h"

namespace cim::prov::smi13::dod::disksparing {

namespace kit = cim::prov::kit;
using base::ControllerSas;

namespace {

// "InstanceID" is the SAS address; a path without it fails as reading a null value fails.
const kit::KeyCodec FAILOVER_KEY{"InstanceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<ControllerSas> FAILOVER_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const ControllerSas& c) -> kit::Value { return c.sas; }},
};
const kit::PropertyRow<ControllerSas> FAILOVER_PROPERTIES[] = {
    {"ComputerSystem_Name", cim::adap::STRING, [](const ControllerSas& c) -> kit::Value { return c.sas; }},
};
// clang-format on

const kit::ClassRows<ControllerSas> FAILOVER_ROWS{"FailoverStorageExtentsCollectionProvider",
                                                  "FailoverStorageExtentsCollection", FAILOVER_KEY,
                                                  kit::rows(FAILOVER_KEYS), kit::rows(FAILOVER_PROPERTIES)};

} // namespace

FailoverStorageExtentsCollectionProvider::FailoverStorageExtentsCollectionProvider(cim::prov::ProviderFacade* facade)
    : ControllerSasProvider(facade, FAILOVER_ROWS,
                            {"FailoverStorageExtentsCollectionProvider::populateKeyAttributes()",
                             "Controller Object is NULL"}) {}

FailoverStorageExtentsCollectionProvider::~FailoverStorageExtentsCollectionProvider() = default;

} // namespace cim::prov::smi13::dod::disksparing
