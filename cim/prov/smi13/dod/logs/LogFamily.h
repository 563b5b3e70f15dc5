#ifndef CIM_PROV_SMI13_DOD_LOGS_LOGFAMILY_H
#define CIM_PROV_SMI13_DOD_LOGS_LOGFAMILY_H

// The controller families the logs name in their texts (element names, captions). Each log
// decides the family of a controller by its own rule; the texts are picked here.
//
// Constants and a pure function: any thread.

namespace cim::prov::smi13::dod::logs {

enum class LogFamily { CONTROLLER_LINE, INITIATOR_TARGET, INTEGRATED_RAID };

// The text of `family` among the three.
inline const char* familyText(LogFamily family, const char* controllerLine, const char* initiatorTarget,
                              const char* integratedRaid) {
    switch (family) {
    case LogFamily::CONTROLLER_LINE:
        return controllerLine;
    case LogFamily::INITIATOR_TARGET:
        return initiatorTarget;
    case LogFamily::INTEGRATED_RAID:
        break;
    }
    return integratedRaid;
}

} // namespace cim::prov::smi13::dod::logs

#endif // CIM_PROV_SMI13_DOD_LOGS_LOGFAMILY_H
