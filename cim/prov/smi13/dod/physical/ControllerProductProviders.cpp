#include "cim/prov/smi13/dod/physical/ControllerProductProviders.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/physical/AssetSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"

namespace cim::prov::smi13::dod::physical {

namespace kit = cim::prov::kit;
namespace base = cim::prov::smi13::dod::base;

namespace {

const kit::KeyCodec PRODUCT_KEY = wholeTextKey("IdentifyingNumber");

// The one product text of every controller-line controller (the class word has no "_", the
// product text has one).
std::string lineProduct() { return env::VENDOR_STRING + "_Quorvan_Product"; }

// clang-format off
const kit::PropertyRow<ControllerProduct> LINE_PRODUCT_KEYS[] = {
    {"Name",              cim::adap::STRING, [](const ControllerProduct&) -> kit::Value { return lineProduct(); }},
    {"IdentifyingNumber", cim::adap::STRING, [](const ControllerProduct& p) -> kit::Value { return p.sas; }},
    {"Vendor",            cim::adap::STRING, [](const ControllerProduct&) -> kit::Value { return env::OEM; }},
    {"Version",           cim::adap::STRING, [](const ControllerProduct& p) -> kit::Value { return p.driverVersion; }},
};
const kit::PropertyRow<ControllerProduct> LINE_PRODUCT_PROPERTIES[] = {
    {"ElementName", cim::adap::STRING, [](const ControllerProduct&) -> kit::Value { return lineProduct(); }},
    {"Description", cim::adap::STRING, [](const ControllerProduct&) -> kit::Value { return lineProduct(); }},
    {"Caption",     cim::adap::STRING, [](const ControllerProduct&) -> kit::Value { return lineProduct(); }},
    {"SKUNumber",   cim::adap::STRING, [](const ControllerProduct& p) -> kit::Value { return firstChars(p.product, 63); }},
};

const kit::PropertyRow<ControllerProduct> INTEGRATED_PRODUCT_KEYS[] = {
    {"Name",              cim::adap::STRING, [](const ControllerProduct& p) -> kit::Value { return p.product; }},
    {"IdentifyingNumber", cim::adap::STRING, [](const ControllerProduct& p) -> kit::Value { return p.sas; }},
    {"Vendor",            cim::adap::STRING, [](const ControllerProduct&) -> kit::Value { return env::VENDOR_STRING; }},
    {"Version",           cim::adap::STRING, kit::constant("Not Available")},
};
// clang-format on

const kit::ClassRows<ControllerProduct> LINE_PRODUCT_ROWS{"QuorvanProductProvider", "QuorvanProduct", PRODUCT_KEY,
                                                          kit::rows(LINE_PRODUCT_KEYS),
                                                          kit::rows(LINE_PRODUCT_PROPERTIES)};

const IntegratedProductTraits IR_PRODUCT_TRAITS{"IntegratedRaidProductProvider", "IntegratedRaidProduct",
                                                base::PERSONALITY_INTEGRATED_RAID};
const IntegratedProductTraits IT_PRODUCT_TRAITS{"InitiatorTargetProductProvider", "InitiatorTargetProduct",
                                                base::PERSONALITY_INITIATOR_TARGET};

kit::ClassRows<ControllerProduct> integratedRows(const IntegratedProductTraits& traits) {
    return {traits.providerName, traits.classWord, PRODUCT_KEY, kit::rows(INTEGRATED_PRODUCT_KEYS),
            kit::Rows<kit::PropertyRow<ControllerProduct>>{nullptr, 0}};
}
const kit::ClassRows<ControllerProduct> IR_PRODUCT_ROWS = integratedRows(IR_PRODUCT_TRAITS);
const kit::ClassRows<ControllerProduct> IT_PRODUCT_ROWS = integratedRows(IT_PRODUCT_TRAITS);

} // namespace

// ---- the controller line ----

QuorvanProductProvider::QuorvanProductProvider(ProviderFacade* dispatcher)
    : ControllerRowProvider(dispatcher, LINE_PRODUCT_ROWS, base::ctrlattr::LIBTYPE, 0) {}

QuorvanProductProvider::~QuorvanProductProvider() = default;

ControllerProduct QuorvanProductProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return read(object, "QuorvanProductProvider::populateKeyAttributes");
}

ControllerProduct QuorvanProductProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    return read(object, "QuorvanProductProvider::populateNonKeyAttributes");
}

ControllerProduct QuorvanProductProvider::read(fwk::dtype::RepositoryObject* object, const char* step) {
    env::FunctionLogger fl(step);
    base::asController(object, fl.name(), "Controller Object is NULL");
    ControllerProduct product;
    product.sas = base::attrText(object, base::ctrlattr::SAS_ADDRESS);
    product.driverVersion = base::attrText(object, base::ctrlattr::CONTROLLER_DRIVER_VERSION);
    product.product = base::attrText(object, base::ctrlattr::PRODUCT_NAME);
    return product;
}

// ---- integrated RAID and initiator target ----

IntegratedProductProvider::IntegratedProductProvider(ProviderFacade* dispatcher, const IntegratedProductTraits& traits,
                                                     const kit::ClassRows<ControllerProduct>& rows)
    : ControllerRowProvider(dispatcher, rows, base::ctrlattr::PERSONALITY, traits.personality), m_Traits(traits) {}

IntegratedProductProvider::~IntegratedProductProvider() = default;

IntegratedRaidProductProvider::IntegratedRaidProductProvider(ProviderFacade* dispatcher)
    : IntegratedProductProvider(dispatcher, IR_PRODUCT_TRAITS, IR_PRODUCT_ROWS) {}
InitiatorTargetProductProvider::InitiatorTargetProductProvider(ProviderFacade* dispatcher)
    : IntegratedProductProvider(dispatcher, IT_PRODUCT_TRAITS, IT_PRODUCT_ROWS) {}

ControllerProduct IntegratedProductProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    env::FunctionLogger fl(kit::stepName(m_Traits.providerName, "populateKeyAttributes"));
    base::asController(object, fl.name(), "Controller Object is NULL");
    ControllerProduct product;
    product.sas = base::attrText(object, base::ctrlattr::SAS_ADDRESS);
    product.product = base::attrText(object, base::ctrlattr::PRODUCT_NAME);
    return product;
}

} // namespace cim::prov::smi13::dod::physical
