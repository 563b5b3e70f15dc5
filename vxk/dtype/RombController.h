#ifndef VXK_DTYPE_ROMBCONTROLLER_H
#define VXK_DTYPE_ROMBCONTROLLER_H

// The controller root object of the integrated-RAID and initiator-target families. Persisted: the root restored from the repository file
// receives the rediscovered root as a modification. The controller subsystem adds the family's
// operations to this class.
//
// Threads: as fwk::dtype::RepositoryObject.

#include "vxk/dtype/InternalController.h"

namespace vxk::dtype {

class RombController : public InternalController {
public:
    // Empty object for the repository's restore.
    RombController() = default;
    // An empty root with only its OID.
    explicit RombController(fwk::dtype::OID oid) : InternalController(oid) {}
    // A root with only its OID and controller id.
    RombController(fwk::dtype::OID oid, uint32_t controllerId) : InternalController(oid, controllerId) {}
    RombController(fwk::dtype::OID oid, uint32_t controllerId, adap::_Vxk_System_Info& info)
        : InternalController(oid, controllerId, info) {}

    bool isQVController() override { return false; }
    bool persist() override { return true; }
    // A bare root of this class (owned by the caller), for the changes delivered as modifications
    // of the stored root: a change of another class would not reach repository.xml.
    fwk::dtype::Component* returnDeepCopy(fwk::dtype::OID oid, bool, fwk::dtype::TopLevelSystem*) override {
        return new RombController(oid);
    }

    // The levels the integrated-RAID and initiator-target families accept.
    bool validateRaidLevel(RAIDLevel level) override;

    // The option-ROM code type of a boot image (0 x86, 1 Open Firmware, 3 EFI), 4 for anything
    // else, 0xFFFFFFFF for the blank image, a ROM whose PCI data structure lies beyond the image,
    // and an image (or a null one) too short to hold the header fields read. Reads nothing
    // outside `size` bytes.
    int getImageType(uint32_t size, uint8_t*& image) override;
    // 1 when the image passes the option-ROM checks (the checksum also when `flag` is 0), else 0.
    int verifyBiosFcodeImage(uint32_t size, uint8_t*& image, int flag);
    uint32_t checkConsistency(int targetId, std::string& jobId, std::string poolOid) override;
    // These controllers cannot abort it: answers 1 and sends nothing.
    uint32_t abortBackgroundInitialization(uint32_t targetId) override;
    // Seconds since 2000-01-01 00:00:00 local time by the host clock; answers 0.
    uint32_t getFirmwareTimeSeconds(uint32_t& seconds) override;
    // The identity, image and drive-count head, the logical drives (only on controllers that
    // build them) and the drives; 0 when everything needed was read.
    uint32_t getConfigLogData(_FW_CONFIGLOG_DATA& log) override;
};

} // namespace vxk::dtype

#endif // VXK_DTYPE_ROMBCONTROLLER_H
