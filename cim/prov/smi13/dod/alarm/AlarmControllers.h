#ifndef CIM_PROV_SMI13_DOD_ALARM_ALARMCONTROLLERS_H
#define CIM_PROV_SMI13_DOD_ALARM_ALARMCONTROLLERS_H

// The controllers the two alarm classes present: the controller-line controllers whose hardware
// has an alarm when listing; the controller of a SAS address, whatever its family, when looked up
// by key. A listing leaves out, with an ERROR trace, a controller that cannot say whether it has
// an alarm (and one whose instance cannot be filled), so that one incomplete Controller object
// does not fail every controller's instance; a look-up of that controller still fails (code 1).
//
// Threads: stateless beyond the kit's; runs under the instance template's read hold.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "vxk/dtype/Controller.h"

#include <memory>
#include <utility>

namespace cim::prov::smi13::dod::alarm {

// True when Controller `object` has alarm hardware; another object fails the check
// "dynamic cast on controller failed", a Controller without the attribute the lookup failure.
bool hasAlarmHardware(fwk::dtype::RepositoryObject* object, const char* step);

template <typename Snapshot>
class AlarmControllerProvider : public cim::prov::kit::RowProvider<Snapshot> {
public:
    using cim::prov::kit::RowProvider<Snapshot>::RowProvider;

    bool skipsUnfillableObjects() const override { return true; }

protected:
    cim::prov::kit::ObjectList all() override {
        std::string const step = cim::prov::kit::stepName(this->classRows().providerName, "getMappedObjectList");
        base::ObjectList found = base::controllersWhere(base::ctrlattr::LIBTYPE, vxk::dtype::Controller::LIBTYPE_QV);
        auto kept = std::make_unique<fwk::rep::RepositoryObjectList>();
        for (fwk::dtype::RepositoryObject* object : *found) {
            bool present = false;
            if (this->fillOrSkip(step.c_str(), object, [&]() { present = hasAlarmHardware(object, step.c_str()); }) &&
                present)
                kept->push_back(object);
        }
        return kept;
    }
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override {
        std::string const step = cim::prov::kit::stepName(this->classRows().providerName, "getMappedObjectList");
        base::ObjectList found = base::controllersBySasAddress(key.head);
        auto kept = std::make_unique<fwk::rep::RepositoryObjectList>();
        for (fwk::dtype::RepositoryObject* object : *found)
            if (hasAlarmHardware(object, step.c_str()))
                kept->push_back(object);
        return kept;
    }
};

} // namespace cim::prov::smi13::dod::alarm

#endif // CIM_PROV_SMI13_DOD_ALARM_ALARMCONTROLLERS_H
