/*
 * Turns stored enclosures and physical drives into product records. For an enumeration all() lists
 * the repository objects of one type; for a get byKey() splits the Name and filters by device id
 * and controller SAS address. keySnapshot() and snapshot() then copy one object's attributes into
 * a plain struct, from which the row tables read the CIM values. productName() and
 * productNameParts() are the two ends of one format, so the order of the ids must agree in both.
 * Only the enclosure class also supplies a listen row for lifecycle events.
 */
#include "cim/prov/smi13/dod/physical/PeripheralProductProviders.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "cim/prov/smi13/dod/physical/AssetSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::physical {

namespace kit = cim::prov::kit;
namespace base = cim::prov::smi13::dod::base;
namespace dl = cim::prov::smi13::dod::diskdrivelite;
using vxk::dtype::Enclosure;

namespace {

// ---- enclosure product ----

const kit::KeyCodec ENCLOSURE_PRODUCT_KEY = wholeTextKey("Name");

// Serves both Name and ElementName, and needs only the sas and deviceId fields. With SAS address
// "S" and device id 3 the name is "QVK EnclosureProduct_S_3", which byKey() takes apart into "S"
// and "3".
std::string enclosureProductName(const EnclosureProduct& e) {
    return productName("EnclosureProduct", e.sas, {e.deviceId});
}

// clang-format off
const kit::PropertyRow<EnclosureProduct> ENCLOSURE_PRODUCT_KEYS[] = {
    {"Name",              cim::adap::STRING, [](const EnclosureProduct& e) -> kit::Value { return enclosureProductName(e); }},
    {"IdentifyingNumber", cim::adap::STRING, [](const EnclosureProduct& e) -> kit::Value { return e.product; }},
    {"Vendor",            cim::adap::STRING, [](const EnclosureProduct& e) -> kit::Value { return e.vendor; }},
    {"Version",           cim::adap::STRING, [](const EnclosureProduct& e) -> kit::Value { return e.version; }},
};
// The three module fields are optionals and are handed over as they are, so an unset one remains
// different from an empty text at this point. SKUNumber repeats the product id that the keys give
// as IdentifyingNumber.
const kit::PropertyRow<EnclosureProduct> ENCLOSURE_PRODUCT_PROPERTIES[] = {
    {"Description",   cim::adap::STRING, [](const EnclosureProduct& e) -> kit::Value { return e.sas; }},
    {"ElementName",   cim::adap::STRING, [](const EnclosureProduct& e) -> kit::Value { return enclosureProductName(e); }},
    {"SKUNumber",     cim::adap::STRING, [](const EnclosureProduct& e) -> kit::Value { return e.product; }},
    {"FRUPartNumber", cim::adap::STRING, [](const EnclosureProduct& e) -> kit::Value { return e.fruPartNumber; }},
    {"SerialNumber",  cim::adap::STRING, [](const EnclosureProduct& e) -> kit::Value { return e.serialNumber; }},
    {"Zoning",        cim::adap::STRING, [](const EnclosureProduct& e) -> kit::Value { return e.zoning; }},
    {"Caption",       cim::adap::STRING, [](const EnclosureProduct&) -> kit::Value { return kit::creationClassName("EnclosureProduct"); }},
};
// clang-format on

const kit::ClassRows<EnclosureProduct> ENCLOSURE_PRODUCT_ROWS{
    "EnclosureProductProvider", "EnclosureProduct", ENCLOSURE_PRODUCT_KEY, kit::rows(ENCLOSURE_PRODUCT_KEYS),
    kit::rows(ENCLOSURE_PRODUCT_PROPERTIES)};

// The SAS address of the controller of `object`, an enclosure (the checks `notEnclosure` and
// "icObj object is NULL" under `context`).
std::string enclosureSas(fwk::dtype::RepositoryObject* object, const char* context, const char* notEnclosure) {
    // The type is checked before the controller is looked up, so a null pointer or an object of
    // another type fails with the caller's own message. `context` names the calling step, since
    // event handling and keySnapshot() share this function.
    QVK_VERIFY(dynamic_cast<Enclosure*>(object) != nullptr, context, notEnclosure);
    return dl::sasAddressOf(base::controllerObjectOf(object, context, "icObj object is NULL"));
}

// Describes to the lifecycle hooks which stored type to follow and how to get the identifying text
// of an object.
kit::ListenRow enclosureListenRow() {
    kit::ListenRow row;
    row.providerName = "EnclosureProductProvider";
    // Keeping the address is valid because a type_info object lives until the program ends.
    row.type = &typeid(Enclosure);
    row.description = "EnclosureProductProvider for enclosure configuration events";
    // The identifying text is the SAS address of the controller, not the enclosure's own id, so
    // enclosures behind one controller give the same text.
    row.idText = [](fwk::dtype::RepositoryObject* object, const char* step) {
        return enclosureSas(object, step, "enclosure object is NULL");
    };
    // This row supplies no test for leaving objects out.
    row.skipped = nullptr;
    return row;
}

// ---- disk drive product ----

const kit::KeyCodec DRIVE_PRODUCT_KEY = wholeTextKey("Name");

// clang-format off
const kit::PropertyRow<DiskDriveProduct> DRIVE_PRODUCT_KEYS[] = {
    {"Name",              cim::adap::STRING, [](const DiskDriveProduct& d) -> kit::Value { return d.name; }},
    {"IdentifyingNumber", cim::adap::STRING, [](const DiskDriveProduct& d) -> kit::Value { return d.vendorInfo; }},
    {"Vendor",            cim::adap::STRING, [](const DiskDriveProduct& d) -> kit::Value { return d.vendor; }},
    {"Version",           cim::adap::STRING, [](const DiskDriveProduct& d) -> kit::Value { return d.version; }},
};
// These rows read only name and vendorInfo, the two fields that snapshot() fills. A new row for
// another field needs that field set there as well.
const kit::PropertyRow<DiskDriveProduct> DRIVE_PRODUCT_PROPERTIES[] = {
    {"ElementName", cim::adap::STRING, [](const DiskDriveProduct& d) -> kit::Value { return d.name; }},
    {"SKUNumber",   cim::adap::STRING, [](const DiskDriveProduct& d) -> kit::Value { return d.vendorInfo; }},
};
// clang-format on

const kit::ClassRows<DiskDriveProduct> DRIVE_PRODUCT_ROWS{"DiskDriveProductProvider", "DiskDriveProduct",
                                                          DRIVE_PRODUCT_KEY, kit::rows(DRIVE_PRODUCT_KEYS),
                                                          kit::rows(DRIVE_PRODUCT_PROPERTIES)};

} // namespace

// ---- enclosure product ----

EnclosureProductProvider::EnclosureProductProvider(ProviderFacade* dispatcher)
    : RowProvider(dispatcher, ENCLOSURE_PRODUCT_ROWS), LifecycleHooks(*this, enclosureListenRow()) {}

EnclosureProductProvider::~EnclosureProductProvider() = default;

kit::ObjectList EnclosureProductProvider::all() {
    // The query names no system, so the enclosures of all controllers are listed.
    return base::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(Enclosure)));
}

kit::ObjectList EnclosureProductProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl("EnclosureProductProvider::getMappedObjectList");
    auto found = std::make_unique<fwk::rep::RepositoryObjectList>();
    // Two parts are wanted after the class word: the SAS address and the device id. If the name
    // cannot be split that way, the caller gets an empty list, not a null one.
    std::optional<std::vector<std::string>> const parts = productNameParts(key.head, 2);
    if (!parts)
        return found;
    std::string const& sas = (*parts)[0];
    long long const deviceId = env::System::stringToLongLong((*parts)[1]);
    // The list is held in a variable because it must outlive the loop; dereferencing the temporary
    // result of all() in the loop header could leave the loop on a destroyed list.
    kit::ObjectList const enclosures = all();
    for (fwk::dtype::RepositoryObject* object : *enclosures) {
        QVK_VERIFY(dynamic_cast<Enclosure*>(object) != nullptr, fl.name(), "ptr_EnclObj object is NULL");
        // Comparing the number first spares the controller lookup for most candidates, and an
        // enclosure with another id cannot fail the controller check and spoil this get.
        if (object->getValueAttributeInt(Enclosure::KEY_DEVICE_ID) != deviceId)
            continue;
        // The loop goes on after a hit, so every enclosure with this id and SAS address is
        // returned.
        if (dl::sasAddressOf(base::controllerObjectOf(object, fl.name(), "icObj object is NULL")) == sas)
            found->push_back(object);
    }
    return found;
}

EnclosureProduct EnclosureProductProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    env::FunctionLogger fl("EnclosureProductProvider::populateKeyAttributes");
    EnclosureProduct product;
    // Comes first because it also verifies that the object is an Enclosure, before its attributes
    // are read.
    product.sas = enclosureSas(object, fl.name(), "EnclObj object is NULL");
    product.deviceId = object->getValueAttributeInt(Enclosure::KEY_DEVICE_ID);
    product.vendor = object->getValueAttributeStr(Enclosure::KEY_VENDOR_ID);
    product.product = object->getValueAttributeStr(Enclosure::KEY_PRODUCT_ID);
    product.version = object->getValueAttributeStr(enclattr::PRODUCT_VERSION);
    return product;
}

EnclosureProduct EnclosureProductProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request& request) {
    // Starts from the key fields, since the property rows need sas, deviceId and product too.
    EnclosureProduct product = keySnapshot(object, request);
    env::FunctionLogger fl("EnclosureProductProvider::populateNonKeyAttributes");
    // For a value of 0 the three module fields stay unset and the record is returned with its key
    // data only.
    if (object->getValueAttributeInt(Enclosure::KEY_KLX_QDA33) == 0) {
        env::Trace::traceDebugFormat("%s:Not an KLXEnclosure", fl.name());
        return product;
    }
    // From here on the optionals are set even if the stored text is empty: an empty serial number
    // is then a known empty value, not a missing one.
    product.fruPartNumber = object->getValueAttributeStr(Enclosure::KEY_FRU_NUMBER);
    product.serialNumber = object->getValueAttributeStr(Enclosure::KEY_ESM_SERIAL);
    product.zoning = object->getValueAttributeStr(Enclosure::KEY_ZONING);
    return product;
}

// ---- disk drive product ----

DiskDriveProductProvider::DiskDriveProductProvider(ProviderFacade* dispatcher)
    : RowProvider(dispatcher, DRIVE_PRODUCT_ROWS) {}

DiskDriveProductProvider::~DiskDriveProductProvider() = default;

kit::ObjectList DiskDriveProductProvider::all() {
    return base::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::PhysicalDrive)));
}

kit::ObjectList DiskDriveProductProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl("DiskDriveProductProvider::getMappedObjectList");
    auto found = std::make_unique<fwk::rep::RepositoryObjectList>();
    // Three parts are wanted: "QVK DiskDriveProduct_S_8_12" gives SAS address "S", enclosure 8 and
    // device 12.
    std::optional<std::vector<std::string>> const parts = productNameParts(key.head, 3);
    if (!parts)
        return found;
    std::string const& sas = (*parts)[0];
    long long const enclosure = env::System::stringToLongLong((*parts)[1]);
    long long const device = env::System::stringToLongLong((*parts)[2]);
    // The null system means a search across all controllers. Device ids can repeat between them,
    // so the enclosure id and the SAS address still have to decide.
    kit::ObjectList const candidates =
        dl::objectsWithInt(nullptr, device, dl::pdattr::REF_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive));
    for (fwk::dtype::RepositoryObject* object : *candidates) {
        dl::asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
        // Tested before the controller is fetched, so a drive in another enclosure does not reach
        // the controller check.
        if (object->getValueAttributeInt(dl::pdattr::ENCL_DEVICE_ID) != enclosure)
            continue;
        if (dl::sasAddressOf(dl::controllerOf(object, fl.name(), "InternalController Object is NULL")) == sas) {
            found->push_back(object);
            // One drive is enough for a get; later candidates are not examined.
            break;
        }
    }
    return found;
}

DiskDriveProduct DiskDriveProductProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    env::FunctionLogger fl("DiskDriveProductProvider::populateKeyAttributes");
    dl::asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
    std::string const sas = dl::sasAddressOf(dl::controllerOf(object, fl.name(), "icObj object is null"));
    DiskDriveProduct product;
    // The enclosure id goes before the device id, the order in which byKey() reads parts 1 and 2.
    // Swapping them here would make the names of an enumeration unusable for a get.
    product.name = productName("DiskDriveProduct", sas,
                               {object->getValueAttributeInt(dl::pdattr::ENCL_DEVICE_ID),
                                object->getValueAttributeInt(dl::pdattr::REF_DEVICE_ID)});
    product.vendor = object->getValueAttributeStr(dl::pdattr::INQUIRY_VENDOR_ID);
    product.version = object->getValueAttributeStr(dl::pdattr::INQUIRY_PRODUCT_VERSION);
    product.vendorInfo = object->getValueAttributeStr(dl::pdattr::INQUIRY_VENDOR_INFO);
    return product;
}

// Does not build on keySnapshot(), unlike the enclosure's version: vendor and version stay empty
// in this record. The name must be composed exactly as there, because ElementName repeats the Name
// key.
DiskDriveProduct DiskDriveProductProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    env::FunctionLogger fl("DiskDriveProductProvider::populateNonKeyAttributes");
    dl::asDrive(object, fl.name(), "PhysicalDrive Object is NULL");
    std::string const sas = dl::sasAddressOf(dl::controllerOf(object, fl.name(), "InternalController Object is NULL"));
    DiskDriveProduct product;
    product.name = productName("DiskDriveProduct", sas,
                               {object->getValueAttributeInt(dl::pdattr::ENCL_DEVICE_ID),
                                object->getValueAttributeInt(dl::pdattr::REF_DEVICE_ID)});
    product.vendorInfo = object->getValueAttributeStr(dl::pdattr::INQUIRY_VENDOR_INFO);
    return product;
}

} // namespace cim::prov::smi13::dod::physical
