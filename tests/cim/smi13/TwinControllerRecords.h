#ifndef TESTS_CIM_SMI13_TWINCONTROLLERRECORDS_H
#define TESTS_CIM_SMI13_TWINCONTROLLERRECORDS_H

// Controller ids that are not unique across systems: each controller given a Controller record of
// its id in every other controller's system as well, so that a query of that id over every
// system finds another system's record first for all controllers but one.

#include "tests/cim/smi13/StoredObjectEdits.h"

#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/OID.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"

#include <functional>
#include <map>
#include <string>

namespace cimtest {

struct TwinRecords {
    std::size_t controllers = 0;  // the controllers with a record of their own
    std::size_t twinFirst = 0;    // of them, those whose id now finds a twin first
};

// Adds the twins in one commit: "twin-<id>-in-<other>", address "TWIN<id>IN<other>", and what
// `more` adds to each. The counts tell whether the confusion came about (twinFirst is one less
// than controllers when it did).
inline TwinRecords addTwinControllerRecords(const std::function<void(vxk::dtype::Controller&)>& more = {}) {
    namespace ctrlattr = cim::prov::smi13::dod::diskdrivelite::ctrlattr;
    auto const firstAddressOf = [](unsigned id) { return vxk::dtype::InternalController::getControllerSasAddress(id); };
    std::map<unsigned, std::string> own;
    std::map<unsigned, fwk::dtype::TopLevelSystem*> systems;
    for (vxk::dtype::Controller* record : objectsOf<vxk::dtype::Controller>()) {
        auto* controller = dynamic_cast<vxk::dtype::InternalController*>(record->getTopLevelSystem());
        if (controller == nullptr)
            continue;
        own[controller->getControllerId()] = firstAddressOf(controller->getControllerId());
        systems[controller->getControllerId()] = controller;
    }
    inTransaction([&](fwk::dvapi::TransactionId id) {
        for (auto const& mine : systems)
            for (auto const& [otherId, system] : systems) {
                unsigned const controllerId = mine.first;
                if (otherId == controllerId)
                    continue;
                std::string const oidText = "twin-" + std::to_string(controllerId) + "-in-" + std::to_string(otherId);
                std::string const address = "TWIN" + std::to_string(controllerId) + "IN" + std::to_string(otherId);
                auto* twin = new vxk::dtype::Controller(fwk::dtype::OID(oidText.c_str(), static_cast<int>(oidText.size())),
                                                        system);
                twin->addAttribute(ctrlattr::CONTROLLER_ID, new fwk::dtype::IntegralValue(controllerId));
                twin->addAttribute(ctrlattr::SAS_ADDRESS, new fwk::dtype::StringValue(address.c_str()));
                if (more)
                    more(*twin);
                fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, twin);
            }
    });
    TwinRecords made;
    made.controllers = own.size();
    for (auto const& entry : own)
        made.twinFirst += firstAddressOf(entry.first) != entry.second ? 1 : 0;
    return made;
}

} // namespace cimtest

#endif // TESTS_CIM_SMI13_TWINCONTROLLERRECORDS_H
