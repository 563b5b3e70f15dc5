#ifndef CIM_PROV_SMI13_DOD_BLOCKSERVICES_POTTEDSTORAGESETTINGPROVIDER_H
#define CIM_PROV_SMI13_DOD_BLOCKSERVICES_POTTEDSTORAGESETTINGPROVIDER_H

// Provider of "QVK_PottedStorageSetting": the predefined, read-only storage setting of every RAID
// level (and cache-volume and flash-module level) each controller offers, with the redundancy,
// stripe and cache values of that level. No stored object stands for a setting: written on the
// provider kit as Details, each request makes one per setting from the controller's Controller
// object (with the request's block size as it then is) and frees them when it ends.
//
// Threads: no state of its own; runs under the template's read lock.

#include "cim/prov/ProviderKit.h"

#include <string>
#include <vector>

namespace vxk::dtype {
class Controller;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::blockservices {

// One predefined setting of one controller.
struct PottedSettingValues {
    std::string instanceId;
    std::string elementName;
    std::string sasAddress;
    std::string noSinglePointOfFailure;
    std::string dataRedundancy[3];     // goal, max, min
    std::string packageRedundancy[3];  // goal, max, min
    std::string deltaReservation[3];   // goal, max, min; empty when the level has none
    std::string changeableType;
    std::string extentStripeLength[3];  // goal, min, max
    std::string parityLayout;
    std::string userDataStripeDepth[3];  // goal, min, max
    std::string cacheUsage[3];           // cache, read, write; empty when the level has none
    std::string encryption;
    std::string description;
};

class PottedStorageSettingProvider : public cim::prov::kit::DetailProvider<PottedSettingValues> {
public:
    explicit PottedStorageSettingProvider(cim::prov::ProviderFacade* facade);
    ~PottedStorageSettingProvider() override;

    // Frees the settings of the request (INFO "Destructor for custom class called" for each).
    void do_cleanup(fwk::rep::RepositoryObjectList* list) override;

protected:
    // The settings of every level each Controller object offers.
    cim::prov::kit::ObjectList all() override;
    // "<SAS>_RAID <level name> Default Storage Setting": the setting of that level of the
    // controller of that SAS address, when it offers it.
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;

private:
    // Appends the controller's setting of `level` (-1: of every level it offers) when offered.
    void callPopulator(vxk::dtype::Controller* controller, long long level, std::vector<PottedSettingValues>& list);
    // Appends the setting of one level.
    void populatePottedStorageSettingDetails(fwk::dtype::RepositoryObject* controller,
                                             std::vector<PottedSettingValues>& list, long long level);
};

} // namespace cim::prov::smi13::dod::blockservices

#endif // CIM_PROV_SMI13_DOD_BLOCKSERVICES_POTTEDSTORAGESETTINGPROVIDER_H
