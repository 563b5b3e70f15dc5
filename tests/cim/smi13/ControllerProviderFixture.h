#ifndef TESTS_CIM_SMI13_CONTROLLERPROVIDERFIXTURE_H
#define TESTS_CIM_SMI13_CONTROLLERPROVIDERFIXTURE_H

// The controller providers through the CIM host stand-in, over the real storage adapter with the
// simulated card (controller-line controllers 0 and 1) and the integrated-RAID stand-in
// (integrated-RAID controller 0x02000000, initiator-target controller 0x02000001). Tests read
// instances as the host prints them, change Controller attributes the way the controller object
// does (a modification transaction), inject firmware statuses and read what the firmware got.

#include "standins/cimhost/CimHost.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ctrltest {

constexpr uint32_t IR_ID = 0x02000000;
constexpr uint32_t IT_ID = 0x02000001;

using cimtest::contains;
using cimtest::itemWith;
using cimtest::linkedProvider;
using cimtest::pathOf;
// The printed value of property `name` of an instance text; "<absent>" when it has none.
inline std::string prop(const std::string& instance, const std::string& name) {
    return cimtest::property(instance, name);
}

// The last direct command with `opcode` controller `ctrlId` of the simulated card received: its
// 12 mailbox bytes, then the first bytes of the data it carried to the firmware; empty when none.
std::vector<uint8_t> lastDcmd(uint32_t ctrlId, uint32_t opcode);
uint32_t dcmdCount(uint32_t ctrlId, uint32_t opcode);
// What the simulated controller `ctrlId` flashed so far: the last image's size and byte sum, and
// the number of images.
struct FlashRecord {
    uint32_t size = 0;
    uint32_t sum = 0;
    uint32_t count = 0;
};
FlashRecord lastFlash(uint32_t ctrlId);
// The simulated controller stops (true) or resumes answering.
void setSilent(uint32_t ctrlId, bool silent);
// The simulated card's maintenance-command state: a phy's speed code (-1 never set) and the
// foreign configurations the scan finds.
int linkSpeedCode(uint32_t ctrlId, int phy);
uint32_t foreignConfigs(uint32_t ctrlId);
void setForeignConfigs(uint32_t ctrlId, uint32_t count);
// The simulated firmware answers the drives' allowed operations itself (on), with the format
// allowed, or leaves the answer to the card library (off, the default), which never allows it.
void setFwAllowedOps(uint32_t ctrlId, bool on);
// The simulated controller's firmware clock reads `seconds` from now on, and the events it logs
// carry that time.
void setFirmwareTime(uint32_t ctrlId, uint32_t seconds);
// The simulated controller deletes its volume of `targetId` by itself, as a tool beside the
// provider would, and logs the deletion; 0 when it did.
int cardDeletesVolume(uint32_t ctrlId, uint8_t targetId);
// The same tool makes a volume of `raidLevel` (the firmware's numbering) over a new array of the
// unconfigured drives `deviceIds` and the card logs it; its target id, or -1 when refused.
int cardCreatesVolume(uint32_t ctrlId, uint8_t raidLevel, std::vector<uint16_t> const& deviceIds);
// The same tool makes a volume of `blocksPerDrive` blocks of each drive of the existing array
// `arrayRef` (of `raidLevel`, the firmware's numbering) in its first stretch that holds them, named
// `name`; the new target id, or -1.
int cardMakesVolumeInArray(uint32_t ctrlId, uint8_t raidLevel, uint16_t arrayRef, uint64_t blocksPerDrive,
                           const char* name = "tool");
// The simulated controller hands out the lowest free target id to a new volume whatever the add
// command asks for (true), as some firmware does, or gives the asked one when it is free.
void setTargetsHandedOut(uint32_t ctrlId, bool on);
// A patrol read the simulated controller starts stays active for `statusReads` status reads (0:
// until it is stopped), the one running now included.
void setPatrolReadWindow(uint32_t ctrlId, uint32_t statusReads);
// The integrated-RAID stand-in's drive takes the state (logged as a state change).
void setTjDriveState(uint32_t ctrlId, uint16_t deviceId, uint16_t fwState);
// Packets of type/command the integrated-RAID stand-in received.
uint32_t tjPacketCount(uint8_t type, uint8_t cmd);
// The PCI device id the integrated-RAID stand-in reports for `ctrlId` from its next discovery on
// (0x72 unless set).
void setTjPciDeviceId(uint32_t ctrlId, uint16_t devId);

class ControllerProviderTest : public cimtest::SimCardHostTest {
protected:
    // The instance the path of root/qvk names; "" (with a failed expectation) when the request
    // fails. getStatus: the request's status alone.
    std::string get(const std::string& path);
    int getStatus(const std::string& path);
    // The one instance of `className` whose path holds `sas`.
    std::string instanceOf(const std::string& className, const std::string& sas);
    // The method's return value ("return = ..." removed); the answer's other items in `out`.
    std::string invoke(const std::string& path, const std::string& method, const std::vector<std::string>& args,
                       std::vector<std::string>* out = nullptr);
    // Changes integer attributes of the Controller object of `ctrlId` in one transaction.
    void setControllerAttributes(uint32_t ctrlId, std::vector<std::pair<int, long long>> changes);
    // Sets a text attribute of the Controller object of `ctrlId` in one transaction.
    void setControllerText(uint32_t ctrlId, int id, const std::string& text);
    // Sets integer attribute `id` of the first volume, resp. drive, of controller `ctrlId`.
    void setFirstVolumeAttribute(uint32_t ctrlId, int id, long long value);
    void setFirstDriveAttribute(uint32_t ctrlId, int id, long long value);

    static std::string sasOf(uint32_t ctrlId);
};

} // namespace ctrltest

#endif // TESTS_CIM_SMI13_CONTROLLERPROVIDERFIXTURE_H
