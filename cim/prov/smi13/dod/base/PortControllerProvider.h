#ifndef CIM_PROV_SMI13_DOD_BASE_PORTCONTROLLERPROVIDER_H
#define CIM_PROV_SMI13_DOD_BASE_PORTCONTROLLERPROVIDER_H

// QVK_PortController: every controller, of any family, as a port controller with its PCI
// identity, link speed and protocol, background-task rates, switches and volume health; its
// settings are writable through ModifyInstance (read, change the given fields, write the whole
// record back once), and its Controller objects' changes become lifecycle indications. Written on
// the kit's controller rows; nothing of an instance is asked of the card.
//
// Threads: stateless beyond the indication base; instance operations and updateInstance may run
// on several request threads at once, the indication hooks on the committing thread.

#include "cim/prov/AttributeRows.h"
#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"

#include <string>
#include <vector>

namespace cim::prov::smi13::dod::base {

// What an instance shows of its controller, copied under the read hold.
struct PortControllerView {
    std::string sas, systemClass;
    cim::prov::kit::AttributeTexts texts;  // the Controller's attributes shown as they are stored
    bool controllerLine = false;
    bool rebuildRate = false, ccRate = false, bgiRate = false, patrolRate = false, fdeOnlyShown = false;
    std::string elementName, protocol, description, coercion, controllerId, otherType, operationalStatus,
        maxControlled;
    std::vector<bool> switches;  // one per switch row, in row order
    bool ssdCopyback = false, ssdPatrolRead = false, useFdeOnly = false, encryptionInitialized = false;
};

class PortControllerProvider : public ControllerRowProvider<PortControllerView>,
                               public cim::prov::kit::LifecycleHooks {
public:
    static const std::string& OTHER_CONTROLLER_TYPE;
    static const std::string& OTHER;
    static const std::string& CONTROLLER_TYPE;
    static const std::string& SAS_3G;
    static const std::string& SAS_6G;
    static const std::string& SAS_12G;
    static const std::string& PREDICTIVE_FAILURE_POLL_RATE;
    static const std::string& CACHE_FLUSH_INTERVAL;
    static const std::string& ENABLE_CLUSTER_SUPPORT;
    static const std::string& ENABLE_AUTO_REBUILD_SUPPORT;
    static const std::string& ENABLE_HOT_SPARE_RESTORE;
    static const std::string& ENABLE_CONTROLLER_ALARM;
    static const std::string& ENABLE_BATTERY_WARNING;
    static const std::string& RECONSTRUCTION_RATE;
    static const std::string& COPY_BACK_ENABLE;
    static const std::string& USE_FDE_ONLY;
    static const std::string& ENCRYPTION_INITIALIZED;
    static const std::string& MAX_NO_CONTROLLED;
    static const std::string& PROTOCOL_SUPPORT;
    static const std::string& PROTOCOL_DESC;

    explicit PortControllerProvider(cim::prov::ProviderFacade* dispatcher);
    ~PortControllerProvider() override;

    // Writes the given settings. Null when the path's "DeviceID" names no controller. A number
    // that does not fit its field (or a switch coded otherwise than 0/1 where a number codes
    // it) is refused with CimException code 4 before anything is written; every other failure
    // is CimException code 1 "update operation failed", and nothing is written unless every
    // check passed.
    std::unique_ptr<cim::adap::CimObjectPath> updateInstance(const cim::adap::CimObjectPath& path,
                                                             const cim::adap::CimInstance& instance) override;

    // Registers for Controller events unless the dispatcher is external.
    void registerAsListener() override;
    // 1 when the repository's copy of the object has offline volumes, else 0.
    int stateChanged(fwk::dtype::RepositoryObject* previous, cim::adap::CimPropertyMap& properties) override;
    static bool isGoodEvent(int n) { return n == 0; }
    static bool isBadEvent(int n) { return !isGoodEvent(n); }

protected:
    PortControllerView keySnapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
    PortControllerView snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request& request) override;
};

} // namespace cim::prov::smi13::dod::base

#endif // CIM_PROV_SMI13_DOD_BASE_PORTCONTROLLERPROVIDER_H
