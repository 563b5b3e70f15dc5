#ifndef CIM_PROV_SMI13_DOD_PHYSICAL_ENCLOSURECHASSISPROVIDER_H
#define CIM_PROV_SMI13_DOD_PHYSICAL_ENCLOSURECHASSISPROVIDER_H

// QVK_EnclosureChassis: every storage enclosure of every controller (one Enclosure object each),
// Tag "<controller SAS>_<device id>". A Balmoth enclosure shows its asset data and backplane
// configuration, and ModifyInstance writes its asset name, asset tag and service tag into the
// enclosure; on controllers of the card library the instance also shows whether the enclosure is
// reached over two paths and the names of the connectors that lead to it, both asked of the card
// after the read hold is released. "setlocationindicator" switches the enclosure's location
// indicator on. Enclosure changes raise lifecycle indications, which show the stored values only
// (no card command runs inside a commit).
//
// Threads: no state of its own; requests run on several request threads at once, the indication
// hooks on the committing thread.

#include "cim/prov/ProviderKit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vxk::dtype {
class InternalController;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::physical {

// What an instance shows of one enclosure.
struct ChassisView {
    std::string sas;       // the controller's SAS address
    std::string deviceId;  // decimal
    bool described = false;  // a Controller object has the SAS address: everything below is filled
    bool balmoth = false;
    std::string assetName, assetTag, serviceTag, backplaneType, backplanePart, firmwareVersion;
    long long mode = 0;
    std::string position, type, vendor, version, model, serial, sku;
    std::string productName;  // the configuration's product id as the text its bytes hold
    bool fault = false;
    bool cardLine = false;  // a controller of the card library: the card is asked
    std::string location, connectorIndex;  // empty: no connector found
    bool haRows = false;
    std::string haMultipathing, haActive;
    // For the questions to the card (borrowed for the request).
    vxk::dtype::InternalController* controller = nullptr;
    std::uint32_t controllerId = 0;
    std::uint16_t device = 0;
    std::uint8_t enclosureType = 0;
    // The card's answers (readCard).
    bool cardRead = false;
    bool inMultipath = false;
    std::vector<std::string> connectorNames;
};

// What a method or a modification needs of its enclosure, copied under the read hold.
struct ChassisTarget {
    fwk::dtype::OID oid;
    vxk::dtype::InternalController* controller = nullptr;  // null: the check fails in the handler
    std::uint16_t device = 0;
    bool balmoth = false;
};

class EnclosureChassisProvider : public cim::prov::kit::RowProvider<ChassisView>,
                                 public cim::prov::kit::LifecycleHooks {
public:
    explicit EnclosureChassisProvider(ProviderFacade* dispatcher);
    ~EnclosureChassisProvider() override;

    // The stored values of the enclosure (the card's answers are added by the deferred step of an
    // instance request; an indication has none of them).
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;

    // Writes "Name", "AssetTag" and "ServiceTag" of a Balmoth enclosure (an absent one keeps the
    // enclosure's text). Null when the path names no enclosure or one of another kind; a refused
    // write fails with CimException code 1. Returns a copy of `path`.
    std::unique_ptr<cim::adap::CimObjectPath> updateInstance(const cim::adap::CimObjectPath& path,
                                                             const cim::adap::CimInstance& instance) override;
    // The three texts a modification reads, each one value.
    cim::prov::kit::Rows<cim::prov::kit::ParameterRow> writtenProperties(bool creation) const override;
    // "setlocationindicator": 0 done, 4 no enclosure or refused, 5 with parameters; another name
    // answers 1 (5 with parameters: the arguments are checked first).
    cim::adap::CimValue executeMethod(const cim::adap::CimObjectPath& path, const std::string& methodName,
                                      const cim::adap::CimPropertyMap& inArgs,
                                      cim::adap::CimPropertyMap& outArgs) override;
    cim::prov::kit::Rows<cim::prov::kit::MethodSignature> methodSignatures() const override;

    // The method frame's target (under the read hold).
    ChassisTarget target(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request);
    cim::adap::CimValue setLocationIndicator(cim::prov::kit::MethodCall<ChassisTarget>& call);

    bool skipsUnfillableObjects() const override { return true; }

protected:
    cim::prov::kit::ObjectList all() override;
    // Every enclosure whose device id is the number after the first "_" and whose controller has
    // the SAS address before it.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;
    ChassisView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    ChassisView keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    bool readsCard() const override { return true; }
    void readCard(ChassisView& view) override;
};

} // namespace cim::prov::smi13::dod::physical

#endif // CIM_PROV_SMI13_DOD_PHYSICAL_ENCLOSURECHASSISPROVIDER_H
