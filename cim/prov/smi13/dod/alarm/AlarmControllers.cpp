#include "cim/prov/smi13/dod/alarm/AlarmControllers.h"

namespace cim::prov::smi13::dod::alarm {

bool hasAlarmHardware(fwk::dtype::RepositoryObject* object, const char* step) {
    vxk::dtype::Controller* controller = base::asController(object, step, "dynamic cast on controller failed");
    return base::attrInt(controller, base::ctrlattr::HW_PRESENT_ALARM) == 1;
}

} // namespace cim::prov::smi13::dod::alarm
