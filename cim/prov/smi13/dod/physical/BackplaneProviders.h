#ifndef CIM_PROV_SMI13_DOD_PHYSICAL_BACKPLANEPROVIDERS_H
#define CIM_PROV_SMI13_DOD_PHYSICAL_BACKPLANEPROVIDERS_H

// The server backplanes a controller reports among its enclosures (one Backplane object each):
//   QVK_BackplaneChassis                 every backplane, Tag "<SAS>_<device id>", with the connector
//                                        that serves it;
//   QVK_BackplaneAppFirmwareIdentity,
//   QVK_BackplaneKernelFirmwareIdentity  the two firmware images of a backplane of the maker's own
//                                        design ("BACKPLANE": its vendor configuration is kept as
//                                        bytes) that has drives, InstanceID as the chassis' Tag;
//   QVK_ServerBackplaneController,
//   QVK_ServerBackplaneCard              a backplane with drives and vendor configuration text;
//   QVK_ServerDriveCage                  a "BACKPLANE" backplane with drives.
// The firmware, controller, card and cage classes present one server backplane for the whole
// system: an enumeration lists the first qualifying backplane only, a path may name any. A
// backplane whose vendor configuration has no value is read as one without it. A backplane that
// cannot be described is left out of an enumeration with an ERROR trace.
//
// Threads: no state of their own; requests run on several request threads at once.

#include "cim/prov/ProviderKit.h"

#include <string>

namespace cim::prov::smi13::dod::physical {

// What the backplane classes show of one backplane (each reads what it shows).
struct BackplaneView {
    std::string sas;       // the controller's SAS address
    std::string deviceId;  // decimal
    std::string driveCount;
    std::string vendorSpecInfo;  // hexadecimal bytes, a chip name, or empty (also when it has no value)
    std::string type, part, kernelRevision, firmwareVersion, mode;
    bool controllerLine = false;
    std::string systemClassWord;  // "QuorvanHBA", "InitiatorTargetController" or "IntegratedRAID"
    // The connector that serves the backplane (chassis; empty name and location: none found).
    bool connectorFound = false;
    std::string connectorName, connectorLocation, connectorIndex;
    // The controller's product name and serial number (firmware identities).
    std::string productName, serial;
};

// Which kind of backplane a class presents.
enum class BackplaneKind {
    ANY,              // the chassis: every backplane
    WITH_VENDOR_TEXT, // drives and a vendor configuration text (controller, card)
    PRODUCT,          // drives and vendor configuration bytes (firmware identities, drive cage)
};

class BackplaneProvider : public cim::prov::kit::RowProvider<BackplaneView> {
public:
    struct Traits {
        const char* provider;      // "BackplaneChassisProvider"
        BackplaneKind kind;
        const char* rootCheck;     // check message of the controller in the populate steps
        bool readsConnector;
        bool readsInventory;
    };
    BackplaneProvider(ProviderFacade* dispatcher, cim::prov::kit::ClassRows<BackplaneView> rows, Traits traits);
    bool skipsUnfillableObjects() const override { return true; }

protected:
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    BackplaneView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;

private:
    const Traits m_Traits;
};

class BackplaneChassisProvider : public BackplaneProvider {
public:
    explicit BackplaneChassisProvider(ProviderFacade* dispatcher);
};
class BackplaneAppFirmwareIdentityProvider : public BackplaneProvider {
public:
    explicit BackplaneAppFirmwareIdentityProvider(ProviderFacade* dispatcher);
};
class BackplaneKernelFirmwareIdentityProvider : public BackplaneProvider {
public:
    explicit BackplaneKernelFirmwareIdentityProvider(ProviderFacade* dispatcher);
};
class ServerBackplaneControllerProvider : public BackplaneProvider {
public:
    explicit ServerBackplaneControllerProvider(ProviderFacade* dispatcher);
};
class ServerBackplaneCardProvider : public BackplaneProvider {
public:
    explicit ServerBackplaneCardProvider(ProviderFacade* dispatcher);
};
class ServerDriveCageProvider : public BackplaneProvider {
public:
    explicit ServerDriveCageProvider(ProviderFacade* dispatcher);
};

} // namespace cim::prov::smi13::dod::physical

#endif // CIM_PROV_SMI13_DOD_PHYSICAL_BACKPLANEPROVIDERS_H
