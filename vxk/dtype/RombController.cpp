#include "vxk/dtype/RombController.h"

#include <cstring>

#include "env/FunctionLogger.h"
#include "env/System.h"
#include "env/Trace.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/dtype/InternalControllerSupport.h"

namespace vxk::dtype {

namespace {
constexpr InternalController::RAIDLevel ROMB_ACCEPTED_LEVELS[] = {InternalController::RAID_0, InternalController::RAID_1, InternalController::RAID_1E};
}  // namespace

bool RombController::validateRaidLevel(RAIDLevel level) {
    env::FunctionLogger fl("RombController::validateRaidLevel");
    for (RAIDLevel accepted : ROMB_ACCEPTED_LEVELS)
        if (accepted == level) return true;
    return false;
}

namespace {

// PCI expansion ROM layout.
constexpr uint16_t ROM_SIGNATURE = 0xAA55;
constexpr uint16_t BLANK_SIGNATURE = 0xBB55;
constexpr uint32_t PCI_DATA_POINTER = 0x18;
constexpr uint32_t HEADER_SIZE = PCI_DATA_POINTER + 2;  // the last header byte read
constexpr uint32_t PCI_DATA_MIN = 24;                   // the structure must lie this far inside
constexpr uint32_t CODE_TYPE = 0x14;
constexpr uint8_t VERSION_MARKER[] = {0x40, 0x28, 0x23, 0x29};
constexpr int TYPE_OTHER = 4;
constexpr int TYPE_UNUSABLE = static_cast<int>(0xFFFFFFFF);

uint16_t u16At(uint8_t const* image, uint32_t offset) {
    return static_cast<uint16_t>(image[offset] | (image[offset + 1] << 8));
}

bool hasMarker(uint8_t const* image, uint32_t size) {
    for (uint32_t i = 0; i + sizeof VERSION_MARKER <= size; ++i)
        if (std::memcmp(image + i, VERSION_MARKER, sizeof VERSION_MARKER) == 0) return true;
    return false;
}

bool checksumOk(uint8_t const* image, uint32_t size) {
    uint8_t sum = 0;
    for (uint32_t i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + image[i]);
    return sum == 0;
}

// The result of the checks both image operations share.
enum class RomCheck { SHORT, BLANK, BAD_SIGNATURE, BAD_CHECKSUM, NO_PCIR, BAD_PCIR, GOOD };

RomCheck checkRom(char const* name, uint32_t size, uint8_t const* image, bool forceChecksum) {
    if (image == nullptr || size < 2) {
        env::Trace::traceDebugFormat("%s - Image of %u bytes is shorter than its header", name, size);
        return RomCheck::SHORT;
    }
    uint16_t const signature = u16At(image, 0);
    if (signature == BLANK_SIGNATURE) {
        env::Trace::traceDebugFormat("%s - This appears to be the special non-functional (blank) image!", name);
        return RomCheck::BLANK;
    }
    if (signature != ROM_SIGNATURE) {
        env::Trace::traceDebugFormat("%s - Image's ROM signature %04x is invalid", name, signature);
        return RomCheck::BAD_SIGNATURE;
    }
    if ((forceChecksum || hasMarker(image, size)) && !checksumOk(image, size)) {
        env::Trace::traceDebugFormat("%s -  Image's checksum is invalid!\n", name);
        return RomCheck::BAD_CHECKSUM;
    }
    if (size < HEADER_SIZE) {
        env::Trace::traceDebugFormat("%s - Image of %u bytes is shorter than its header", name, size);
        return RomCheck::SHORT;
    }
    uint32_t const p = u16At(image, PCI_DATA_POINTER);
    if (p + PCI_DATA_MIN >= size) {
        env::Trace::traceDebugFormat("%s - Image's PCIR signature not found!\n", name);
        return RomCheck::NO_PCIR;
    }
    if (std::memcmp(image + p, "PCIR", 4) != 0) {
        env::Trace::traceDebugFormat("%s - Image's PCIR signature is invalid!\n", name);
        return RomCheck::BAD_PCIR;
    }
    return RomCheck::GOOD;
}

}  // namespace

int RombController::getImageType(uint32_t size, uint8_t*& image) {
    env::FunctionLogger fl("RombController::getImageType");
    switch (checkRom(fl.name(), size, image, false)) {
    case RomCheck::SHORT:
    case RomCheck::BLANK:
    case RomCheck::NO_PCIR:
        return TYPE_UNUSABLE;
    case RomCheck::BAD_SIGNATURE:
    case RomCheck::BAD_CHECKSUM:
    case RomCheck::BAD_PCIR:
        return TYPE_OTHER;
    case RomCheck::GOOD:
        break;
    }
    uint8_t const code = image[u16At(image, PCI_DATA_POINTER) + CODE_TYPE];
    return code == 0 || code == 1 || code == 3 ? code : TYPE_OTHER;
}

int RombController::verifyBiosFcodeImage(uint32_t size, uint8_t*& image, int flag) {
    env::FunctionLogger fl("RombController::verifyBiosFcodeImage");
    RomCheck const check = checkRom(fl.name(), size, image, flag == 0);
    return check == RomCheck::GOOD || check == RomCheck::BLANK ? 1 : 0;
}

uint32_t RombController::checkConsistency(int targetId, std::string& jobId, std::string poolOid) {
    env::FunctionLogger fl("RombController::checkConsistency");
    return ctrl::withFacade(*this, fl.name(), [&](adap::VexKitFacade& facade, uint32_t id) {
        return facade.startCheckConsistency(id, static_cast<uint8_t>(targetId), jobId, poolOid);
    });
}

uint32_t RombController::abortBackgroundInitialization(uint32_t) { return 1; }

uint32_t RombController::getFirmwareTimeSeconds(uint32_t& seconds) {
    env::FunctionLogger fl("RombController::getFirmwareTimeSeconds");
    unsigned long long const epoch2000 = env::System::getTimeMillis(2000, env::JANUARY, 1, 0, 0, 0, 0);
    seconds = static_cast<uint32_t>((env::System::getCurrentTimeMillis() - epoch2000) / 1000);
    return 0;
}

}  // namespace vxk::dtype
