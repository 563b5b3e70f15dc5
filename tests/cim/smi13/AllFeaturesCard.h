#ifndef TESTS_CIM_SMI13_ALLFEATURESCARD_H
#define TESTS_CIM_SMI13_ALLFEATURESCARD_H

// The simulated card with every feature it can show switched on, for tests that must meet each
// road of a class: a property that only a feature brings (a volume's GUID with more than one HA
// node, its host-written data with write atomicity) is read only where the feature is on.
//
// Controller 0 (the controller line): a battery, two high-availability nodes, personality change,
// drive security and controller encryption, DLC, protection information, emulated drives, two
// paths, write atomicity and the SSD cache, and the firmware answering the allowed operations;
// a plain enclosure with current sensors and elements of every status, a Balmoth enclosure
// reached over two connectors, a backplane with vendor bytes and an SGPIO backplane, and a
// directly attached drive; RAID 5, 1, 10 and 6 volumes (the RAID 6 one degraded by a failed
// drive), a global and a dedicated spare, an unconfigured-bad drive and logged events.
// Controller 1: a cache backup module, one enclosure and free drives. Controller 2: no battery,
// no alarm, directly attached drives only. The integrated-RAID stand-in adds its controllers.
// AllFeaturesHostTest adds a job of every kind on controller 0 (tests/cim/smi13/ShapedCard.h).
//
// Threads: the test's thread.

#include "tests/cim/SimCardHostTest.h"
#include "tests/cim/smi13/ShapedCard.h"
#include "tests/vxk/adapter/AdapterSandbox.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>

namespace cimtest {

inline const char* allFeaturesTopology() {
    return R"({"controllers": [
  {"productName": "Sim RAID 8i", "serialNo": "SIMALL0001", "sasAddress": "0x500605B000000000",
   "protectionInformation": true, "emulatedDrives": true, "multipath": true,
   "haNodes": 2, "personalityChange": 1, "security": true, "controllerEncryption": true, "dlc": true,
   "battery": {"type": 1, "relativeCharge": 97, "chemistry": "LION", "mfgDate": {"year": 2023, "month": 4, "day": 9}},
   "enclosures": [
     {"deviceId": 252, "connector": 0, "slots": 12, "product": "SIM-JBOD-12", "powerSupplies": [1, 3],
      "fans": [1, 2, 5], "tempSensors": [1, 4], "alarms": 1, "sims": [1, 2], "currentSensors": 2},
     {"deviceId": 10, "connector": 1, "secondConnector": 0, "slots": 8, "product": "BH-SIM-2U",
      "sims": [5, 1, 1], "moduleFirmware": ["0A01", "0A02"], "moduleSkus": ["SKU-A", "SKU-B"],
      "powerSupplySkus": ["PS-A", "PS-B"], "sku": "BH-SKU", "serialNo": "BHSERIAL01",
      "vendorConfig": {"mode": 3, "type": "SAS-12G", "part": "PN-0042", "firmwareVersion": "0107"},
      "serviceTag": "SVC0000001", "assetTag": "ASSET00002", "assetName": "rack 4"},
     {"deviceId": 20, "connector": 255, "slots": 4, "vendor": "SIMBP", "product": "BACKPLANE",
      "vendorConfig": {"mode": 1, "type": "8-bay", "part": "BP-0008", "kernelRevision": "0K01",
                       "firmwareVersion": "0A07"}},
     {"deviceId": 21, "connector": 255, "slots": 2, "product": "SGPIO"}],
   "drives": [
     {"deviceId": 0, "enclosure": 252, "slot": 0, "sizeGiB": 300},
     {"deviceId": 1, "enclosure": 252, "slot": 1, "sizeGiB": 300, "secondPathSasAddress": "0x5000C50000100001"},
     {"deviceId": 2, "enclosure": 252, "slot": 2, "sizeGiB": 300, "sku": "SKU-HDD"},
     {"deviceId": 3, "enclosure": 252, "slot": 3, "sizeGiB": 300, "emulatedBlockSize": 1},
     {"deviceId": 4, "enclosure": 252, "slot": 4, "interface": "SATA", "media": "SSD", "sizeGiB": 200},
     {"deviceId": 5, "enclosure": 252, "slot": 5, "interface": "SATA", "media": "SSD", "sizeGiB": 200},
     {"deviceId": 6, "enclosure": 252, "slot": 6, "sizeGiB": 300},
     {"deviceId": 7, "enclosure": 252, "slot": 7, "sizeGiB": 300},
     {"deviceId": 8, "enclosure": 252, "slot": 8, "sizeGiB": 300},
     {"deviceId": 9, "enclosure": 252, "slot": 9, "sizeGiB": 300},
     {"deviceId": 11, "enclosure": 252, "slot": 10, "sizeGiB": 300},
     {"deviceId": 12, "enclosure": 252, "slot": 11, "sizeGiB": 300},
     {"deviceId": 13, "enclosure": 10, "slot": 0, "sizeGiB": 600},
     {"deviceId": 14, "enclosure": 10, "slot": 1, "sizeGiB": 600},
     {"deviceId": 15, "enclosure": 10, "slot": 2, "sizeGiB": 600},
     {"deviceId": 16, "enclosure": 10, "slot": 3, "sizeGiB": 600, "state": "failed"},
     {"deviceId": 17, "enclosure": 10, "slot": 4, "sizeGiB": 600, "state": "unconfigured-bad"},
     {"deviceId": 18, "enclosure": 20, "slot": 1, "sizeGiB": 300, "bootPartition": 1},
     {"deviceId": 19, "enclosure": 21, "slot": 0, "interface": "SATA", "sizeGiB": 300},
     {"deviceId": 22, "sizeGiB": 300}],
   "arrays": [{"ref": 0, "drives": [0, 1, 2, 3]}, {"ref": 1, "drives": [4, 5]}, {"ref": 2, "drives": [6, 7]},
              {"ref": 3, "drives": [8, 9]}, {"ref": 4, "drives": [13, 14, 15, 16]}],
   "logicalDrives": [
     {"targetId": 0, "name": "database", "raidLevel": 5, "arrays": [0], "sizeGiB": 400},
     {"targetId": 1, "name": "logs", "raidLevel": 5, "arrays": [0]},
     {"targetId": 2, "name": "cache", "raidLevel": 1, "arrays": [1]},
     {"targetId": 3, "name": "mirrored", "raidLevel": 1, "arrays": [2, 3]},
     {"targetId": 4, "name": "archive", "raidLevel": 6, "arrays": [4]}],
   "spares": [{"deviceId": 11}, {"deviceId": 12, "arrays": [0]}],
   "events": [{"code": 16, "locale": 32, "class": 0, "description": "Controller started"},
              {"code": 114, "locale": 2, "class": 1, "description": "Drive state changed"}]},
  {"productName": "Sim RAID 4i", "serialNo": "SIMALL0002", "sasAddress": "0x500605B000010000",
   "battery": {"type": 6, "packEnergy": 530, "capacitance": 68, "designCapacity": 900, "chemistry": "EDLC"},
   "enclosures": [{"deviceId": 252, "connector": 0, "slots": 4, "sims": 1}],
   "drives": [{"deviceId": 0, "enclosure": 252, "slot": 0}, {"deviceId": 1, "enclosure": 252, "slot": 1}]},
  {"productName": "Sim RAID 2i", "serialNo": "SIMALL0003", "sasAddress": "0x500605B000020000", "alarm": false,
   "drives": [{"deviceId": 0, "interface": "SATA", "media": "SSD"}, {"deviceId": 1}]}]})";
}

// Loads allFeaturesTopology into the simulated card (reset by the sandbox before) and switches on
// controller 0's write atomicity and SSD cache and its firmware's answers to the allowed-operation
// queries. Call before the provider starts: discovery reads the features.
inline ::testing::AssertionResult shapeAllFeaturesCard() {
    adaptertest::SimCard& card = adaptertest::SimCard::get();
    if (card.loadTopologyText(allFeaturesTopology()) != 0)
        return ::testing::AssertionFailure() << "topology refused: " << card.lastError();
    auto volumeFeatures = reinterpret_cast<int (*)(uint32_t, int, int)>(dlsym(RTLD_DEFAULT, "DrovSimCmdSetVolumeFeatures"));
    auto allowedOps = reinterpret_cast<int (*)(uint32_t, int)>(dlsym(RTLD_DEFAULT, "DrovSimCmdSetFwAllowedOps"));
    if (volumeFeatures == nullptr || allowedOps == nullptr)
        return ::testing::AssertionFailure() << "the simulated card's controls are not loaded";
    if (volumeFeatures(0, 1, 1) != 0 || allowedOps(0, 1) != 0)
        return ::testing::AssertionFailure() << "controller 0 refused its features";
    return ::testing::AssertionSuccess();
}

// The provider in the CIM host over the all-features card, with a job of every kind.
class AllFeaturesHostTest : public SimCardHostTest {
protected:
    void SetUp() override {
        m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>();
        ASSERT_TRUE(shapeAllFeaturesCard());
        startHost();
        ASSERT_FALSE(HasFatalFailure());
        cardtest::addJobsOfEveryKind(*m_Host);
    }
};

} // namespace cimtest

#endif // TESTS_CIM_SMI13_ALLFEATURESCARD_H
