#ifndef VXK_ADAP_VEXKITFACADE_H
#define VXK_ADAP_VEXKITFACADE_H

// The facade of one storage library family: the provider's way to one library's commands for the
// controllers it serves. This is the part of its interface that the storage objects call while
// they fill or refresh themselves; every read takes the controller id first and returns the
// library status unchanged (0 = success). The library-family facades replace these with their
// working forms; the base answers 1 ("not supported") and leaves the record as it was.
//
// Threads: safe for concurrent use; the library serialises the commands of one controller.

#include <cstdint>
#include <string>

#include "cardlib/records/EnclBbuRecords.h"

namespace vxk {
namespace adap {

class VexKitFacade {
public:
    // Result of an operation the facade's family does not offer.
    static constexpr unsigned NOT_SUPPORTED = 1;

    VexKitFacade() = default;
    virtual ~VexKitFacade() = default;
    VexKitFacade(VexKitFacade const&) = delete;
    VexKitFacade& operator=(VexKitFacade const&) = delete;

    // Battery reads into the caller's record. getBBUStatus answers 0x22
    // (QV_STATUS_BBU_NOT_PRESENT) when the controller has no battery. getBBUFRUInfo fills the
    // 32-byte FRU text area of the battery pack.
    virtual unsigned getBBUStatus(uint32_t controllerId, _QV_BBU_STATUS& status);
    virtual unsigned getBBUCapacityInfo(uint32_t controllerId, _QV_BBU_CAPACITY_INFO& capacity);
    virtual unsigned getBBUDesignInfo(uint32_t controllerId, _QV_BBU_DESIGN_INFO& design);
    virtual unsigned getBBUProperties(uint32_t controllerId, _QV_BBU_PROPERTIES& properties);
    virtual unsigned getBBUFRUInfo(uint32_t controllerId, char (&fruText)[32]);

    // The enclosure services module's FRU number, serial number and zoning texts of an enclosure;
    // the texts the read could not fill are left as they were.
    virtual unsigned getEsmFRUandSRNo(uint32_t enclosureDeviceId, uint32_t controllerId, std::string& fru,
                                      std::string& serial, std::string& zoning);
};

} // namespace adap
} // namespace vxk

#endif // VXK_ADAP_VEXKITFACADE_H
