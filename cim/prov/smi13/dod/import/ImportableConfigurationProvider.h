#ifndef CIM_PROV_SMI13_DOD_IMPORT_IMPORTABLECONFIGURATIONPROVIDER_H
#define CIM_PROV_SMI13_DOD_IMPORT_IMPORTABLECONFIGURATIONPROVIDER_H

// QVK_ImportableConfiguration: the foreign arrays and spares each controller would bring in on an
// import, asked from the controller on every request and held as detail objects that live only
// for that request (never in the repository). A foreign array none of whose drives is present has
// no drive to be named by and is not listed. The controllers are asked with no repository lock
// held (ListsFromTheCard): the templates call getMappedObjectList before their read hold, and it
// takes its own hold to choose the controllers.
//
// Threads: stateless; safe for concurrent use.

#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ListsFromTheCard.h"
#include "fwk/dtype/Component.h"
#include "vxk/dtype/InternalController.h"

#include <cstdint>
#include <list>
#include <string>

namespace cim::prov::smi13::dod::import {

class ImportableConfigurationProvider : public cim::prov::InstanceProvider, public cim::prov::ListsFromTheCard {
public:
    // One foreign array or spare of one controller, for one request.
    class ImportableConfigurationDetails : public fwk::dtype::Component {
    public:
        ImportableConfigurationDetails() : fwk::dtype::Component(fwk::dtype::OID(), false, nullptr) {}
        ~ImportableConfigurationDetails() override;
        std::string sasAddress;
        std::string configId;
        bool isSpare = false;
        std::string missingExtentCount;
        std::list<uint32_t> driveRefs;
    };

    explicit ImportableConfigurationProvider(cim::prov::ProviderFacade* dispatcher);
    ~ImportableConfigurationProvider() override;

    std::string getCreationClassName() override;
    // A new list of detail objects (owned by the caller, freed through do_cleanup).
    std::unique_ptr<fwk::rep::RepositoryObjectList> getMappedObjectList(const cim::adap::CimObjectPath* path) override;
    void populateKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override;
    // Deletes every detail object of the list.
    void do_cleanup(fwk::rep::RepositoryObjectList* list) override;

    // Appends the details of the controller object `controller`, of SAS address `sas` (all, or the
    // one an InstanceID names); false when the controller's foreign configuration could not be read
    // or the InstanceID is malformed. It asks the card: called with no repository lock held.
    bool populateImportableConfigurationDetails(vxk::dtype::InternalController& controller, const std::string& sas,
                                                fwk::rep::RepositoryObjectList& out, const std::string& instanceId);
    // The conversion behind it: takes over the records of `configuration` (freed on every path,
    // exceptions included) and appends detail objects to `out`.
    static bool detailsFromConfiguration(const std::string& sasAddress,
                                         vxk::dtype::InternalController::_ImportableConfiguration& configuration,
                                         const std::string& instanceId, fwk::rep::RepositoryObjectList& out,
                                         const char* context);
};

} // namespace cim::prov::smi13::dod::import

#endif // CIM_PROV_SMI13_DOD_IMPORT_IMPORTABLECONFIGURATIONPROVIDER_H
