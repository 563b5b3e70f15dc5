#include "cim/prov/smi13/dod/import/ForeignExtentsCollectionProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/ReturnCodes.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/RepositoryObject.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

namespace cim::prov::smi13::dod::import {

using cim::adap::CimPropertyMap;
using namespace cim::prov::smi13::dod::base;

namespace {

namespace kit = cim::prov::kit;

// Only the text after the first "_" names the controller; the prefix itself is not checked.
const kit::KeyCodec FOREIGN_COLLECTION_KEY{"InstanceID", kit::KeyForm::AFTER_PREFIX, "Foreign", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<ControllerSas> FOREIGN_COLLECTION_KEYS[] = {
    {"InstanceID",  cim::adap::STRING, [](const ControllerSas& c) -> kit::Value { return FOREIGN_COLLECTION_KEY.format(c.sas); }},
};
const kit::PropertyRow<ControllerSas> FOREIGN_COLLECTION_PROPERTIES[] = {
    {"ElementName", cim::adap::STRING, [](const ControllerSas&) -> kit::Value { return FOREIGN_DRIVE_COLLECTION; }},
    {"SystemName",  cim::adap::STRING, [](const ControllerSas& c) -> kit::Value { return c.sas; }},
};
// clang-format on

const kit::ClassRows<ControllerSas> FOREIGN_COLLECTION_ROWS{
    "ForeignExtentsCollectionProvider", "ForeignExtentsCollection", FOREIGN_COLLECTION_KEY,
    kit::rows(FOREIGN_COLLECTION_KEYS), kit::rows(FOREIGN_COLLECTION_PROPERTIES)};

} // namespace

ForeignExtentsCollectionProvider::ForeignExtentsCollectionProvider(cim::prov::ProviderFacade* dispatcher)
    : ControllerSasProvider(dispatcher, FOREIGN_COLLECTION_ROWS,
                            {"ForeignExtentsCollectionProvider::snapshot", "Controller  Object is NULL"}) {}

ForeignExtentsCollectionProvider::~ForeignExtentsCollectionProvider() = default;

} // namespace cim::prov::smi13::dod::import
