#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_POTTEDSTORAGESETTINGPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_POTTEDSTORAGESETTINGPROVIDER_H

// Provider of "QVK_PottedStorageSetting": the predefined, read-only storage setting of every RAID
// level (and cache-volume and flash-module level) each controller offers, with the redundancy,
// stripe and cache values of that level. The settings have no repository objects: each request
// builds PottedStorageSettingDetails records and frees them in do_cleanup.
//
// Threads: no state of its own; runs under the template's read lock.

#include "cim/prov/InstanceProvider.h"
#include "fwk/dtype/Component.h"

#include <list>
#include <string>

namespace vxk::dtype {
class Controller;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::blockservices {

class PottedStorageSettingProvider : public cim::prov::InstanceProvider {
public:
    // One predefined setting of one controller, built per request and never stored.
    class PottedStorageSettingDetails : public fwk::dtype::Component {
    public:
        PottedStorageSettingDetails() : fwk::dtype::Component(fwk::dtype::OID(), false, nullptr) {}
        ~PottedStorageSettingDetails() override;
        char const* getAttributeName(int) override { return nullptr; }
        fwk::dtype::Attribute* getAttributeByName(char const*) override { return nullptr; }

        std::string elementName;
        std::string sasAddress;
        std::string noSinglePointOfFailure;
        std::string dataRedundancy[3];     // goal, max, min
        std::string packageRedundancy[3];  // goal, max, min
        std::string deltaReservation[3];   // goal, max, min
        std::string changeableType;
        std::string extentStripeLength[3];  // goal, min, max
        std::string parityLayout;
        std::string userDataStripeDepth[3];  // goal, min, max
        std::string cacheUsage[3];           // cache, read, write
        std::string encryption;
        std::string description;
        long long raidLevel = 0;
        bool cachingModuleNames = false;
    };

    explicit PottedStorageSettingProvider(cim::prov::ProviderFacade* facade);
    ~PottedStorageSettingProvider() override;

    std::string getCreationClassName() override;
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    void do_cleanup(fwk::rep::RepositoryObjectList* list) override;

    // Appends the controller's setting of `level` (-1: of every level it offers) when offered.
    void callPopulator(vxk::dtype::Controller* controller, long long level, std::list<fwk::dtype::RepositoryObject*>** list);
    // Builds the record of one level and appends it; true.
    bool populatePottedStorageSettingDetails(fwk::dtype::RepositoryObject* controller,
                                             std::list<fwk::dtype::RepositoryObject*>* list, long long level);
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_POTTEDSTORAGESETTINGPROVIDER_H
