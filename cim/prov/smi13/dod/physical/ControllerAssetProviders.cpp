/*
 * Describes two things about a controller, its memory and its asset capabilities, each as a small
 * struct filled from the controller and read by a table of rows. In both providers keySnapshot
 * yields the SAS address that the key rows show, while snapshot fills only what the property rows
 * read. The two snapshots are independent: unlike a design where one builds on the other, a
 * property row here can't rely on the SAS address.
 */
#include "cim/prov/smi13/dod/physical/ControllerAssetProviders.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/physical/AssetSupport.h"
#include "env/FunctionLogger.h"
#include "env/System.h"
#include "vxk/dtype/InternalController.h"

namespace cim::prov::smi13::dod::physical {

namespace kit = cim::prov::kit;
namespace base = cim::prov::smi13::dod::base;

namespace {

// ---- physical memory ----

const kit::KeyCodec MEMORY_KEY = wholeTextKey("Tag");

// clang-format off
const kit::PropertyRow<Memory> MEMORY_KEYS[] = {
    {"CreationClassName", cim::adap::STRING, [](const Memory&) -> kit::Value { return kit::creationClassName("PhysicalMemory"); }},
    {"Tag",               cim::adap::STRING, [](const Memory& m) -> kit::Value { return m.sas; }},
};
// MemoryType of the CIM schema's value map: 20 DDR (the card line), 11 Flash (the others).
const kit::PropertyRow<Memory> MEMORY_PROPERTIES[] = {
    {"MemoryType", cim::adap::UINT16, [](const Memory& m) -> kit::Value { return m.libtype == 0 ? "20" : "11"; }},
    {"Capacity",   cim::adap::UINT64, [](const Memory& m) -> kit::Value {
         // Shifting by 20 multiplies by 1048576, from MiB to bytes: 1024 MiB gives 1073741824. The
         // operand must already be 64 bits wide when it is shifted, since widening the result
         // afterwards would not bring back lost bits.
         return env::System::unsignedLongLongToString(m.mebibytes << 20); }},
};
// clang-format on

const kit::ClassRows<Memory> MEMORY_ROWS{"PhysicalMemoryProvider", "PhysicalMemory", MEMORY_KEY,
                                         kit::rows(MEMORY_KEYS), kit::rows(MEMORY_PROPERTIES)};

// ---- physical asset capabilities ----

const kit::KeyCodec CAPABILITIES_KEY = wholeTextKey("InstanceID");

// clang-format off
const kit::PropertyRow<AssetCapabilities> CAPABILITIES_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const AssetCapabilities& c) -> kit::Value { return c.sas; }},
};
// Neither row reads sas, which snapshot leaves unset. A new row that needs the address requires
// snapshot to fill it first.
const kit::PropertyRow<AssetCapabilities> CAPABILITIES_PROPERTIES[] = {
    {"ElementName",      cim::adap::STRING,  [](const AssetCapabilities& c) -> kit::Value { return c.elementName; }},
    {"FRUInfoSupported", cim::adap::BOOLEAN, [](const AssetCapabilities& c) -> kit::Value { return c.fruInfo ? "TRUE" : "FALSE"; }},
};
// clang-format on

const kit::ClassRows<AssetCapabilities> CAPABILITIES_ROWS{
    "PhysicalAssetCapabilitiesProvider", "PhysicalAssetCapabilities", CAPABILITIES_KEY,
    kit::rows(CAPABILITIES_KEYS), kit::rows(CAPABILITIES_PROPERTIES)};

} // namespace

// ---- physical memory ----

PhysicalMemoryProvider::PhysicalMemoryProvider(ProviderFacade* dispatcher) : ControllerRowProvider(dispatcher, MEMORY_ROWS) {}

PhysicalMemoryProvider::~PhysicalMemoryProvider() = default;

// The shared helper builds the Memory with its address; libtype and mebibytes are not set here, so
// only the key rows may be applied to the result.
Memory PhysicalMemoryProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    env::FunctionLogger fl("PhysicalMemoryProvider::populateKeyAttributes");
    return base::controllerSasKeyOf<Memory>(object, fl.name(), "Controller Object is NULL");
}

// Reads the two raw attributes and leaves their meaning to the rows: libtype 0 becomes MemoryType
// 20 and any other value 11, and the size is turned into bytes there.
Memory PhysicalMemoryProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    env::FunctionLogger fl("PhysicalMemoryProvider::populateNonKeyAttributes");
    // Called for its check alone, before the first attribute is read; the result is dropped.
    base::asController(object, fl.name(), "Controller Object is NULL");
    Memory memory;
    memory.libtype = base::attrInt(object, base::ctrlattr::LIBTYPE);
    // A 16-bit count of MiB: the bytes are counted in 64 bits (65535 MiB do not fit 32).
    memory.mebibytes = static_cast<unsigned long long>(base::attrInt(object, base::ctrlattr::MEMORY_SIZE));
    return memory;
}

// ---- physical asset capabilities ----

PhysicalAssetCapabilitiesProvider::PhysicalAssetCapabilitiesProvider(ProviderFacade* dispatcher)
    : ControllerRowProvider(dispatcher, CAPABILITIES_ROWS) {}

PhysicalAssetCapabilitiesProvider::~PhysicalAssetCapabilitiesProvider() = default;

// Sets the address for InstanceID only. The element name and the FRU flag depend on the
// controller's family, which is not looked at for a key.
AssetCapabilities PhysicalAssetCapabilitiesProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    env::FunctionLogger fl("PhysicalAssetCapabilitiesProvider::populateKeyAttributes");
    return base::controllerSasKeyOf<AssetCapabilities>(object, fl.name(), "Controller Object is NULL");
}

// Chooses the capabilities by asking the controller object for its family, not by reading an
// attribute as the memory snapshot does. That is why it needs the typed object from
// controllerObjectOf as well as the plain check before it.
AssetCapabilities PhysicalAssetCapabilitiesProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    env::FunctionLogger fl("PhysicalAssetCapabilitiesProvider::populateNonKeyAttributes");
    base::asController(object, fl.name(), "controller NULL");
    vxk::dtype::InternalController* root = base::controllerObjectOf(object, fl.name(), "topLevelSystem NULL");
    AssetCapabilities capabilities;
    // Only this branch sets fruInfo; for the other families it keeps the default that
    // AssetCapabilities gives it, so changing that default changes FRUInfoSupported for the chips.
    if (root->isQVController()) {
        capabilities.elementName = "Physical Card Capabilities";
        capabilities.fruInfo = true;
    } else {
        // Integrated RAID is the fallback: a controller that is neither of the card line nor
        // initiator-target gets this name without a test of its own. A further family would need
        // its own case ahead of it.
        capabilities.elementName =
            root->isITCtrlTLS() ? "Initiator Target chip capabilities" : "Integrated RAID chip capabilities";
    }
    return capabilities;
}

} // namespace cim::prov::smi13::dod::physical
