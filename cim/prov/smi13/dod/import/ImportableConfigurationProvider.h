#ifndef CIM_PROV_SMI13_DOD_IMPORT_IMPORTABLECONFIGURATIONPROVIDER_H
#define CIM_PROV_SMI13_DOD_IMPORT_IMPORTABLECONFIGURATIONPROVIDER_H

// QVK_ImportableConfiguration: the foreign arrays and spares each controller would bring in on an
// import, asked from the controller on every request and held as the kit's details, which live
// only for that request (never in the repository). A foreign array none of whose drives is present
// has no drive to be named by and is not listed. Which instances exist is known only once the card
// answered, so the listing itself asks the card (ListsFromTheCard): the templates call it before
// their read hold, and it takes its own hold to choose the controllers; the rows read the details.
//
// Threads: stateless; safe for concurrent use.

#include "cim/prov/ListsFromTheCard.h"
#include "cim/prov/ProviderKit.h"
#include "vxk/dtype/InternalController.h"

#include <cstdint>
#include <list>
#include <string>

namespace cim::prov::smi13::dod::import {

// One foreign array or spare of one controller, for one request.
struct ImportableConfiguration {
    std::string sasAddress;
    std::string configId;
    bool isSpare = false;
    std::string missingExtentCount;
    std::list<uint32_t> driveRefs;
};

class ImportableConfigurationProvider : public cim::prov::kit::DetailProvider<ImportableConfiguration>,
                                        public cim::prov::ListsFromTheCard {
public:
    using ImportableConfigurationDetails = ImportableConfiguration;

    explicit ImportableConfigurationProvider(cim::prov::ProviderFacade* dispatcher);
    ~ImportableConfigurationProvider() override;

    // Appends the details of the controller object `controller`, of SAS address `sas` (all, or the
    // one an InstanceID names); false when the controller's foreign configuration could not be read
    // or the InstanceID is malformed. It asks the card: called with no repository lock held.
    bool populateImportableConfigurationDetails(vxk::dtype::InternalController& controller, const std::string& sas,
                                                fwk::rep::RepositoryObjectList& out, const std::string& instanceId);
    // The conversion behind it: takes over the records of `configuration` (freed on every path,
    // exceptions included) and appends details to `out` (freed through do_cleanup).
    static bool detailsFromConfiguration(const std::string& sasAddress,
                                         vxk::dtype::InternalController::_ImportableConfiguration& configuration,
                                         const std::string& instanceId, fwk::rep::RepositoryObjectList& out,
                                         const char* context);

protected:
    // The foreign configurations of every controller, or the one an InstanceID names (by the SAS
    // address between its first and last blank, and the drive or spare after the last).
    cim::prov::kit::ObjectList all() override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;

private:
    // All when `key` is null.
    cim::prov::kit::ObjectList configurations(const std::string* key);
};

} // namespace cim::prov::smi13::dod::import

#endif // CIM_PROV_SMI13_DOD_IMPORT_IMPORTABLECONFIGURATIONPROVIDER_H
