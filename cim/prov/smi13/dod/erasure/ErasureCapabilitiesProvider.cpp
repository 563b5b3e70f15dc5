#include "cim/prov/smi13/dod/erasure/ErasureCapabilitiesProvider.h"

#include "vxk/dtype/Controller.h"

namespace cim::prov::smi13::dod::erasure {

namespace {

namespace kit = cim::prov::kit;
using base::ControllerSas;
using namespace cim::prov::kit::types;

// "<SAS>_Capabilities for the Erasure Service": the address is the text without the suffix's
// first occurrence; a key without the suffix names nothing.
const kit::KeyCodec ERASURE_CAPABILITIES_KEY{"InstanceID", kit::KeyForm::SUFFIX_REMOVED,
                                             "_Capabilities for the Erasure Service", kit::SILENT_REFUSAL};

// clang-format off
const kit::PropertyRow<ControllerSas> ERASURE_CAPABILITIES_KEYS[] = {
    {"InstanceID", STRING, [](const ControllerSas& c) -> kit::Value { return ERASURE_CAPABILITIES_KEY.format(c.sas); }},
};
const kit::PropertyRow<ControllerSas> ERASURE_CAPABILITIES_PROPERTIES[] = {
    {"ElementName",                   STRING,  kit::constant("Capabilities for the Erasure Service")},
    {"SystemName",                    STRING,  [](const ControllerSas& c) -> kit::Value { return c.sas; }},
    {"ErasureMethod",                 STRING,  kit::constant("write zeros")},
    {"DefaultErasureMethod",          STRING,  kit::constant("write zeros")},
    {"CanEraseOnReturnToStoragePool", BOOLEAN, kit::constant("FALSE")},
    {"ElementTypesSupported",         UINT16,  kit::constantList({"1", "2"})},
};
// clang-format on

const kit::ClassRows<ControllerSas> ERASURE_CAPABILITIES_ROWS{
    "ErasureCapabilitiesProvider", "ErasureCapabilities", ERASURE_CAPABILITIES_KEY,
    kit::rows(ERASURE_CAPABILITIES_KEYS), kit::rows(ERASURE_CAPABILITIES_PROPERTIES)};

} // namespace

ErasureCapabilitiesProvider::ErasureCapabilitiesProvider(cim::prov::ProviderFacade* dispatcher)
    : ControllerRowProvider(dispatcher, ERASURE_CAPABILITIES_ROWS, base::ctrlattr::LIBTYPE, vxk::dtype::Controller::LIBTYPE_QV) {}

ErasureCapabilitiesProvider::~ErasureCapabilitiesProvider() = default;

ControllerSas ErasureCapabilitiesProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return base::controllerSasOf(object, "ErasureCapabilitiesProvider::populateKeyAttributes()", "Controller Object is NULL");
}

} // namespace cim::prov::smi13::dod::erasure
