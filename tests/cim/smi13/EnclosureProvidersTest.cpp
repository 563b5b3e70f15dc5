// The enclosure chassis, its enclosure-services modules (component, controller, capabilities,
// firmware identity) and the drive slots through the CIM host over the simulated card: the
// default card, then a card with a Balmoth enclosure reached over two paths, a backplane and a
// second controller whose enclosure has the same device id.

#include "tests/cim/smi13/ControllerProviderFixture.h"

#include "tests/cim/DeliveredIndications.h"

#include <dlfcn.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

namespace {

using ctrltest::prop;
using cimtest::contains;
using cimtest::itemWith;
using cimtest::pathOf;

constexpr char SAS0[] = "500605B000000000";
constexpr char SAS1[] = "500605B000010000";

// Controller 0: the plain enclosure 252 (modules critical and OK), the Balmoth enclosure 10
// (modules not installed, OK, OK; reached over connectors 0 and 1 of a multipath controller) and
// the backplane 20; controller 1: an enclosure 252 of its own.
constexpr char TOPOLOGY[] = R"({"controllers": [
  {"sasAddress": "0x500605B000000000", "multipath": true, "serialNo": "SIMBP0001",
   "enclosures": [
     {"deviceId": 252, "connector": 0, "slots": 12, "product": "SIM-JBOD-12", "sims": [2, 1]},
     {"deviceId": 10, "connector": 1, "secondConnector": 0, "slots": 8, "product": "BH-SIM-2U",
      "sims": [5, 1, 1], "moduleFirmware": ["0A01", "0A02"], "moduleSkus": ["SKU-A", "SKU-B"],
      "vendorConfig": {"mode": 3, "type": "SAS-12G", "part": "PN-0042", "firmwareVersion": "0107"},
      "serviceTag": "SVC0000001", "assetTag": "ASSET00002", "assetName": "rack 4"},
     {"deviceId": 20, "connector": 255, "slots": 4, "vendor": "SIMBP", "product": "BACKPLANE",
      "vendorConfig": {"mode": 1, "type": "8-bay", "part": "BP-0008", "kernelRevision": "0K01",
                       "firmwareVersion": "0A07"}}],
   "drives": [{"deviceId": 0, "enclosure": 252, "slot": 0}, {"deviceId": 1, "enclosure": 252, "slot": 5},
              {"deviceId": 2, "enclosure": 10, "slot": 3}, {"deviceId": 3, "enclosure": 20, "slot": 1}]},
  {"sasAddress": "0x500605B000010000",
   "enclosures": [{"deviceId": 252, "connector": 0, "slots": 4, "sims": 1}],
   "drives": [{"deviceId": 0, "enclosure": 252, "slot": 2}]}]})";

std::vector<std::string> sorted(std::vector<std::string> items) {
    std::sort(items.begin(), items.end());
    return items;
}

// Backplanes of every kind on controller 0: "BACKPLANE" without vendor bytes (30), "SGPIO" (31),
// "BACKPLANE" with vendor bytes but no drive (32) and with both (33); controller 1 (no serial
// number) has a backplane 33 of its own.
constexpr char BACKPLANES[] = R"({"controllers": [
  {"sasAddress": "0x500605B000000000", "serialNo": "none",
   "enclosures": [
     {"deviceId": 30, "connector": 255, "slots": 2, "product": "BACKPLANE"},
     {"deviceId": 31, "connector": 255, "slots": 2, "product": "SGPIO"},
     {"deviceId": 32, "connector": 255, "slots": 2, "product": "BACKPLANE",
      "vendorConfig": {"mode": 2, "type": "2-bay", "part": "BP-0002", "kernelRevision": "K002", "firmwareVersion": "A002"}},
     {"deviceId": 33, "connector": 255, "slots": 2, "product": "BACKPLANE",
      "vendorConfig": {"mode": 0, "type": "4-bay", "part": "BP-0004", "kernelRevision": "K004", "firmwareVersion": "A004"}}],
   "drives": [{"deviceId": 0, "enclosure": 30, "slot": 0}, {"deviceId": 1, "enclosure": 31, "slot": 0},
              {"deviceId": 2, "enclosure": 33, "slot": 1}]},
  {"sasAddress": "0x500605B000010000", "serialNo": "SIMBP0002",
   "enclosures": [{"deviceId": 33, "connector": 255, "slots": 2, "product": "BACKPLANE",
                   "vendorConfig": {"mode": 0, "type": "4-bay", "part": "BP-1004", "kernelRevision": "K104", "firmwareVersion": "A104"}}],
   "drives": [{"deviceId": 0, "enclosure": 33, "slot": 0}]}]})";

// Whether the card's enclosure had its location indicator switched on (-1: no such enclosure).
int located(uint32_t ctrlId, uint16_t enclosure) {
    auto fn = reinterpret_cast<int (*)(uint32_t, uint16_t)>(dlsym(RTLD_DEFAULT, "DrovSimCmdEnclosureLocated"));
    return fn != nullptr ? fn(ctrlId, enclosure) : -2;
}

class EnclosureProvidersTest : public ctrltest::ControllerProviderTest {
protected:
    std::vector<std::string> all(const std::string& className) {
        cimhost::Answer const a = instances(className);
        EXPECT_EQ(0, a.rc) << className << ": " << a.message;
        return a.items;
    }
    static std::string path(const std::string& className, const std::vector<std::pair<std::string, std::string>>& keys) {
        std::string text = "root/qvk:" + className;
        char separator = '.';
        for (auto const& key : keys) {
            text += separator + key.first + "=\"" + key.second + "\"";
            separator = ',';
        }
        return text;
    }
    // The instance GetInstance answers for one key property (empty when it fails).
    std::string get(const std::string& className, const std::string& key, const std::string& value) {
        cimhost::Answer const a = m_Host->getInstance(path(className, {{key, value}}));
        return a.rc == 0 && a.items.size() == 1 ? a.items[0] : std::string();
    }
    static std::string chassis(const std::string& tag) {
        return path("QVK_EnclosureChassis", {{"CreationClassName", "QVK_EnclosureChassis"}, {"Tag", tag}});
    }
};

// Every class lists the default card's one enclosure, its one module and twelve slots, and each
// listed name gets its own instance back.
// (Each name gets its instance back in the conformance suite over every class.)
TEST_F(EnclosureProvidersTest, EveryClassListsItsInstancesOfTheCard) {
    struct Row {
        const char* className;
        std::size_t count;
    } const rows[] = {{"QVK_EnclosureChassis", 1},         {"QVK_ESMComponent", 1},
                      {"QVK_ESMController", 1},            {"QVK_ESMComponentCapabilities", 1},
                      {"QVK_ESMFirmwareIdentity", 1},      {"QVK_DriveSlot", 12}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.className);
        cimhost::Answer const listed = names(row.className);
        ASSERT_EQ(0, listed.rc) << listed.message;
        EXPECT_EQ(row.count, listed.items.size());
        EXPECT_EQ(row.count, all(row.className).size());
    }
}

TEST_F(EnclosureProvidersTest, DefaultCardShowsItsEnclosureModuleAndSlots) {
    std::string const c = get("QVK_EnclosureChassis", "Tag", "500605B000000000_252");
    ASSERT_NE("", c);
    EXPECT_EQ("3", prop(c, "PackageType"));
    EXPECT_EQ("SIM-JBOD-12", prop(c, "ElementName"));  // the product id's bytes as text, not hex
    EXPECT_EQ(std::string(SAS0) + "_SIM-JBOD-12_0", prop(c, "ConnectorIndex"));  // the same text
    EXPECT_EQ("22", prop(c, "ChassisPackageType"));
    EXPECT_EQ("{2}", prop(c, "OperationalStatus"));
    EXPECT_EQ(SAS0, prop(c, "Name"));
    EXPECT_EQ(SAS0, prop(c, "RaidContrSasAddr"));
    EXPECT_EQ("252", prop(c, "OtherIdentifyingInfo"));
    EXPECT_EQ("true", prop(c, "CanBeFRUed"));
    EXPECT_EQ(prop(c, "Model"), prop(c, "PartNumber"));
    // Not a Balmoth enclosure: no asset data; the card was asked about its paths.
    for (const char* absent : {"AssetTag", "ServiceTag", "BackplaneType", "EnclConfigMode", "BackplanePart",
                               "FirmwareVersion", "HaMultipathing", "HaMultipathingIsActive"})
        EXPECT_EQ("<absent>", prop(c, absent)) << absent;
    EXPECT_EQ("false", prop(c, "InMultipath"));
    EXPECT_NE("<absent>", prop(c, "ConnectorName"));

    std::string const module = get("QVK_ESMController", "DeviceID", "500605B000000000_252_ESMController_0");
    EXPECT_EQ("{2}", prop(module, "OperationalStatus"));
    EXPECT_EQ("500605B000000000_252", prop(module, "ChassisTag"));
    EXPECT_EQ("QVK_QuorvanHBA", prop(module, "SystemCreationClassName"));
    std::string const caps = get("QVK_ESMComponentCapabilities", "InstanceID", "500605B000000000_252_0");
    EXPECT_EQ("Enclosure Service Module0capabilities", prop(caps, "ElementName"));
    EXPECT_EQ("true", prop(caps, "FRUInfoSupported"));
    std::string const component = get("QVK_ESMComponent", "Tag", "500605B000000000_252_ESMController_0");
    EXPECT_EQ("9", prop(component, "PackageType"));
    EXPECT_EQ("<absent>", prop(component, "SKU"));  // an empty text reaches no client
    std::string const firmware = get("QVK_ESMFirmwareIdentity", "InstanceID", "500605B000000000_252_0");
    EXPECT_EQ("500605B000000000_252_ESMController_0", prop(firmware, "ESMDeviceID"));
    EXPECT_EQ("<absent>", prop(firmware, "Versionstring"));
    EXPECT_EQ("QVK SAS RAID Adaptor SIM00000001 ESM Firmware", prop(firmware, "Name"));

    std::string const slot = get("QVK_DriveSlot", "Tag", "500605B000000000_252_3");
    EXPECT_EQ("500605B000000000_252", prop(slot, "Chassis_Tag"));
    EXPECT_EQ("500605B000000000_252_3", prop(slot, "Drive_Tag"));
    EXPECT_EQ(prop(slot, "Chassis_Tag"), prop(slot, "ServerTag"));
    EXPECT_EQ("500605B000000000_252_3", prop(slot, "ElementName"));
    EXPECT_EQ("3", prop(slot, "Number"));
}

TEST_F(EnclosureProvidersTest, SetLocationIndicatorSwitchesTheCardsIndicatorOn) {
    std::string const enclosure = chassis("500605B000000000_252");
    EXPECT_EQ("5", invoke(enclosure, "SetLocationIndicator", {"Duration:uint16=5"}));
    EXPECT_EQ(0, located(0, 252));
    EXPECT_EQ("1", invoke(enclosure, "SwitchOff", {}));
    EXPECT_EQ("5", invoke(enclosure, "SwitchOff", {"Duration:uint16=5"}));  // the arguments are checked first
    EXPECT_EQ("0", invoke(enclosure, "SetLocationIndicator", {}));
    EXPECT_EQ(1, located(0, 252));
    // The enclosure is looked up first: a path that names none never reaches the method.
    EXPECT_EQ(6, m_Host->invokeMethod(chassis("500605B000000000_7"), "setlocationindicator", {}).rc);
    // A refusing card answers failed.
    adaptertest::SimCard::get().injectStatus(0, 0x09020000, 0x0C, 1);
    EXPECT_EQ("4", invoke(enclosure, "SETLOCATIONINDICATOR", {}));
}

// The second card: the keys each class reads, as tables of paths and whether they name an instance.
// A look-up may read a key leniently (numbers by their digits, any slot), but an instance answers
// only to its own key: the lenient texts name none.
TEST_F(EnclosureProvidersTest, KeysAreReadByEachClasssOwnRule) {
    restartOver(TOPOLOGY);
    struct Case {
        const char* className;
        const char* key;
        std::string value;
        bool found;
    } const cases[] = {
        {"QVK_EnclosureChassis", "Tag", "500605B000000000_252", true},
        {"QVK_EnclosureChassis", "Tag", "500605B000000000_10", true},
        {"QVK_EnclosureChassis", "Tag", "500605B000000000_10abc", false},  // characters after the digits
        {"QVK_EnclosureChassis", "Tag", "500605B000000000", false},       // no "_"
        {"QVK_EnclosureChassis", "Tag", "500605b000000000_252", false},   // the address is exact
        {"QVK_EnclosureChassis", "Tag", "500605B000000000_20", false},    // a backplane is no enclosure
        {"QVK_ESMComponent", "Tag", "500605B000000000_252_ESMController_1", true},
        {"QVK_ESMComponent", "Tag", "500605B000000000_0252_ESMController_1", false},  // read as numbers
        {"QVK_ESMComponent", "Tag", "500605B000000000_252_ESMController_0", false},  // module 0 is critical
        {"QVK_ESMComponent", "Tag", "500605B000000000_252_ESMController_-1", false},
        {"QVK_ESMComponent", "Tag", "500605B000000000_252_ESMController_2", false},  // past the last
        {"QVK_ESMComponent", "Tag", "500605B000000000_252_ESMControler_1", false},
        {"QVK_ESMController", "DeviceID", "500605B000000000_252_ESMController_0", true},  // every module
        {"QVK_ESMController", "DeviceID", "500605B000000000_0252_ESMController_1", false},
        {"QVK_ESMController", "DeviceID", "500605B000000000_252", false},
        {"QVK_ESMController", "DeviceID", "500605B000010000_252_ESMController_1", false},
        {"QVK_ESMComponentCapabilities", "InstanceID", "500605B000000000_252_1", true},
        {"QVK_ESMComponentCapabilities", "InstanceID", "500605B000000000_0252_1", false},  // text compare
        {"QVK_ESMComponentCapabilities", "InstanceID", "500605B000010000_252_x", false},   // "x" reads 0
        {"QVK_ESMComponentCapabilities", "InstanceID", "500605B000000000_252", false},
        {"QVK_ESMComponentCapabilities", "InstanceID", "500605B000000000_252_-1", false},
        {"QVK_ESMFirmwareIdentity", "InstanceID", "500605B000000000_10_2", true},
        {"QVK_ESMFirmwareIdentity", "InstanceID", "500605B000000000_10_0", false},  // not installed
        {"QVK_ESMFirmwareIdentity", "InstanceID", "500605B000000000_010_1", false},
        {"QVK_DriveSlot", "Tag", "500605B000000000_252_5", true},    // drive 1 sits in slot 5
        {"QVK_DriveSlot", "Tag", "500605B000000000_252_1", false},   // slots 1 to 4 are empty
        {"QVK_DriveSlot", "Tag", "500605B000000000_252_05", false},  // read as a number: slot 5
        {"QVK_DriveSlot", "Tag", "500605B000000000_252_-1", false},  // every slot, the first found
        {"QVK_DriveSlot", "Tag", "500605B000000000_252", false},
        {"QVK_DriveSlot", "Tag", "500605B000000000_20_1", true},     // a backplane's slot
        {"QVK_DriveSlot", "Tag", "500605B000000000_20_0", false},    // its empty first slot
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.value);
        cimhost::Answer const a = m_Host->getInstance(path(c.className, {{c.key, c.value}}));
        EXPECT_EQ(c.found ? 0 : 6, a.rc) << a.message;
    }
    // A path naming a key the class does not have names no instance.
    for (const char* className : {"QVK_EnclosureChassis", "QVK_ESMComponent", "QVK_ESMController",
                                  "QVK_ESMComponentCapabilities", "QVK_ESMFirmwareIdentity", "QVK_DriveSlot"}) {
        SCOPED_TRACE(className);
        EXPECT_EQ(6, m_Host->getInstance(path(className, {{"Other", "x"}})).rc);
    }
}

TEST_F(EnclosureProvidersTest, TwoControllersWithOneEnclosureIdAreToldApartByTheirAddress) {
    restartOver(TOPOLOGY);
    std::vector<std::string> tags;
    for (auto const& c : all("QVK_EnclosureChassis"))
        tags.push_back(prop(c, "Tag"));
    EXPECT_EQ(sorted({"500605B000000000_252", "500605B000000000_10", "500605B000010000_252"}), sorted(tags));
    EXPECT_EQ(SAS1, prop(get("QVK_EnclosureChassis", "Tag", "500605B000010000_252"), "RaidContrSasAddr"));
    EXPECT_EQ(SAS0, prop(get("QVK_EnclosureChassis", "Tag", "500605B000000000_252"), "RaidContrSasAddr"));
    // Slots: enclosures first (2 + 1 + 1), then the backplane (1); each numbered by the slot the
    // card puts its drive in, whatever slots before it are empty.
    std::vector<std::string> slots;
    for (auto const& s : all("QVK_DriveSlot"))
        slots.push_back(prop(s, "Tag") + "=" + prop(s, "Drive_Tag"));
    ASSERT_EQ(5u, slots.size());
    EXPECT_EQ("500605B000000000_20_1=500605B000000000_20_3", slots.back());
    EXPECT_EQ(sorted({"500605B000000000_252_0=500605B000000000_252_0", "500605B000000000_252_5=500605B000000000_252_1",
                      "500605B000000000_10_3=500605B000000000_10_2", "500605B000010000_252_2=500605B000010000_252_0",
                      "500605B000000000_20_1=500605B000000000_20_3"}),
              sorted(slots));
}

TEST_F(EnclosureProvidersTest, BalmothEnclosureShowsAssetsPathsAndItsModulesByPosition) {
    restartOver(TOPOLOGY);
    std::string const c = get("QVK_EnclosureChassis", "Tag", "500605B000000000_10");
    ASSERT_NE("", c);
    EXPECT_EQ("rack 4", prop(c, "Name"));
    EXPECT_EQ("ASSET00002", prop(c, "AssetTag"));
    EXPECT_EQ("SVC0000001", prop(c, "ServiceTag"));
    EXPECT_EQ("SAS-12G", prop(c, "BackplaneType"));
    EXPECT_EQ("Split", prop(c, "EnclConfigMode"));
    EXPECT_EQ("PN-0042", prop(c, "BackplanePart"));
    EXPECT_EQ("0107", prop(c, "FirmwareVersion"));
    EXPECT_EQ(SAS0, prop(c, "RaidContrSasAddr"));
    EXPECT_EQ("true", prop(c, "InMultipath"));
    EXPECT_EQ("true", prop(c, "CanBeFRUed"));

    // Statuses (5, 1, 1): the OK modules 1 and 2 take the texts at their own positions.
    std::vector<std::string> skus, versions, statuses;
    for (auto const& m : all("QVK_ESMComponent"))
        if (contains(pathOf(m), "_10_"))
            skus.push_back(prop(m, "Tag") + "=" + prop(m, "SKU"));
    for (auto const& f : all("QVK_ESMFirmwareIdentity"))
        if (contains(pathOf(f), "_10_"))
            versions.push_back(prop(f, "InstanceID") + "=" + prop(f, "Versionstring"));
    for (auto const& m : all("QVK_ESMController"))
        statuses.push_back(prop(m, "DeviceID") + "=" + prop(m, "OperationalStatus"));
    EXPECT_EQ((std::vector<std::string>{"500605B000000000_10_ESMController_1=SKU-B",
                                        "500605B000000000_10_ESMController_2=<absent>"}),
              skus);
    EXPECT_EQ((std::vector<std::string>{"500605B000000000_10_1=0A02", "500605B000000000_10_2=<absent>"}), versions);
    EXPECT_EQ(sorted({"500605B000000000_252_ESMController_0={6}", "500605B000000000_252_ESMController_1={2}",
                      "500605B000000000_10_ESMController_0={0}", "500605B000000000_10_ESMController_1={2}",
                      "500605B000000000_10_ESMController_2={2}", "500605B000010000_252_ESMController_0={2}"}),
              sorted(statuses));
    EXPECT_EQ("0A02", prop(get("QVK_ESMFirmwareIdentity", "InstanceID", "500605B000000000_10_1"), "Versionstring"));
}

TEST_F(EnclosureProvidersTest, AssetWriteReachesTheEnclosureAndReadsBack) {
    restartOver(TOPOLOGY);
    enableIndications();
    std::size_t const before = cimtest::deliveredIndications(*m_Host).size();
    std::string const balmoth = chassis("500605B000000000_10");
    cimhost::Answer const written =
        m_Host->modifyInstance(balmoth, {"Name=rack 5", "AssetTag=ASSET00099", "ServiceTag=SVC0000042"});
    ASSERT_EQ(0, written.rc) << written.message;
    std::string const c = get("QVK_EnclosureChassis", "Tag", "500605B000000000_10");
    EXPECT_EQ("rack 5", prop(c, "Name"));
    EXPECT_EQ("ASSET00099", prop(c, "AssetTag"));
    EXPECT_EQ("SVC0000042", prop(c, "ServiceTag"));
    std::vector<std::string> const changed = indicationsOf(before, "QVK_InstModification", "QVK_EnclosureChassis");
    ASSERT_FALSE(changed.empty());
    EXPECT_TRUE(contains(changed.back(), "ASSET00099")) << changed.back();

    // Only the asset tag: the other two stay.
    ASSERT_EQ(0, m_Host->modifyInstance(balmoth, {"AssetTag=ASSET00100"}).rc);
    std::string const after = get("QVK_EnclosureChassis", "Tag", "500605B000000000_10");
    EXPECT_EQ("rack 5", prop(after, "Name"));
    EXPECT_EQ("ASSET00100", prop(after, "AssetTag"));
    EXPECT_EQ("SVC0000042", prop(after, "ServiceTag"));
    // A value of another type is written as its text.
    cimhost::Answer const number = m_Host->modifyInstance(balmoth, {"ServiceTag:uint32=4711"});
    ASSERT_EQ(0, number.rc) << number.message;
    EXPECT_EQ("4711", prop(get("QVK_EnclosureChassis", "Tag", "500605B000000000_10"), "ServiceTag"));

    struct Case {
        const char* name;
        std::vector<std::string> properties;
        bool accepted;
    } const cases[] = {
        {"10-character tags, 32-character name",
         {"ServiceTag=ABCDEFGHIJ", "AssetTag=KLMNOPQRST", "Name=" + std::string(32, 'n')}, true},
        {"11-character service tag", {"ServiceTag=ABCDEFGHIJK"}, false},
        {"11-character asset tag", {"AssetTag=ABCDEFGHIJK"}, false},
        {"33-character name", {"Name=" + std::string(33, 'n')}, false},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.name);
        cimhost::Answer const a = m_Host->modifyInstance(balmoth, k.properties);
        if (k.accepted) {
            EXPECT_EQ(0, a.rc) << a.message;
        } else {
            EXPECT_EQ(1, a.rc);
            EXPECT_TRUE(contains(a.message, "update operation failed, can not set enclosure chassis properties"))
                << a.message;
        }
    }
    std::string const last = get("QVK_EnclosureChassis", "Tag", "500605B000000000_10");
    EXPECT_EQ("ABCDEFGHIJ", prop(last, "ServiceTag"));
    EXPECT_EQ(std::string(32, 'n'), prop(last, "Name"));
    // Another kind of enclosure is not written.
    cimhost::Answer const other = m_Host->modifyInstance(chassis("500605B000000000_252"), {"AssetTag=X"});
    EXPECT_EQ(1, other.rc);
    EXPECT_TRUE(contains(other.message, "Enclosure type is not BALMOTH")) << other.message;
    EXPECT_EQ("<absent>", prop(get("QVK_EnclosureChassis", "Tag", "500605B000000000_252"), "AssetTag"));
}

TEST_F(EnclosureProvidersTest, TheDefaultCardHasNoBackplane) {
    for (const char* className : {"QVK_BackplaneChassis", "QVK_BackplaneAppFirmwareIdentity",
                                  "QVK_BackplaneKernelFirmwareIdentity", "QVK_ServerBackplaneController",
                                  "QVK_ServerBackplaneCard", "QVK_ServerDriveCage"}) {
        SCOPED_TRACE(className);
        EXPECT_TRUE(all(className).empty());
    }
}

// A backplane on one of the controller's SAS connectors shows that connector: its name, the
// location the controller reports for it and the index text of the backplane's connector.
TEST_F(EnclosureProvidersTest, ABackplaneOnAConnectorShowsIt) {
    restartOver(R"({"controllers": [{"sasAddress": "0x500605B000000000", "enclosures": [
        {"deviceId": 20, "backplane": true, "connector": 1, "slots": 4, "product": "BACKPLANE"}],
        "drives": [{"deviceId": 3, "enclosure": 20, "slot": 1}]}]})");
    std::string const c = get("QVK_BackplaneChassis", "Tag", "500605B000000000_20");
    ASSERT_NE("", c);
    EXPECT_EQ("Port 4 - 7", prop(c, "ConnectorName"));
    EXPECT_EQ("1", prop(c, "Location"));
    EXPECT_EQ("500605B000000000_Backplane_20_1", prop(c, "ConnectorIndex"));
}

TEST_F(EnclosureProvidersTest, BackplaneShowsItsChassisFirmwareControllerCardAndCage) {
    restartOver(TOPOLOGY);
    std::string const tag = "500605B000000000_20";
    std::string const c = get("QVK_BackplaneChassis", "Tag", tag);
    ASSERT_NE("", c);
    EXPECT_EQ(SAS0, prop(c, "Name"));
    EXPECT_EQ("Backplane", prop(c, "ElementName"));
    EXPECT_EQ("4", prop(c, "PackageType"));
    EXPECT_EQ("22", prop(c, "ChassisPackageType"));
    EXPECT_EQ("20", prop(c, "OtherIdentifyingInfo"));
    EXPECT_EQ("1", prop(c, "BackplanePDCount"));
    EXPECT_EQ(102u, prop(c, "VendorSpecInfo").size());  // the 51 vendor bytes in hexadecimal
    EXPECT_EQ("8-bay", prop(c, "BackplaneType"));
    EXPECT_EQ("BP-0008", prop(c, "BackplanePart"));
    EXPECT_EQ("0A07", prop(c, "FirmwareVersion"));
    EXPECT_EQ("0A07", prop(c, "VersionString"));
    // The backplane hangs on no connector of the controller.
    EXPECT_EQ("<absent>", prop(c, "ConnectorName"));
    EXPECT_EQ("<absent>", prop(c, "ConnectorIndex"));

    std::string const app = get("QVK_BackplaneAppFirmwareIdentity", "InstanceID", tag);
    EXPECT_EQ("0A07", prop(app, "VersionString"));
    EXPECT_EQ("QVK SAS RAID Adaptor SIMBP0001 BackPlaneApp Firmware", prop(app, "Name"));
    EXPECT_EQ("BackPlaneApp Firmware", prop(app, "Description"));
    EXPECT_EQ("{10}", prop(app, "Classifications"));
    std::string const kernel = get("QVK_BackplaneKernelFirmwareIdentity", "InstanceID", tag);
    EXPECT_EQ("0K01", prop(kernel, "VersionString"));
    EXPECT_EQ("QVK SAS RAID Adaptor SIMBP0001  BackPlaneKernel Firmware", prop(kernel, "Name"));
    EXPECT_EQ("BackplaneKernel Firmware", prop(kernel, "Description"));

    cimhost::Answer const controllers = instances("QVK_ServerBackplaneController");
    ASSERT_EQ(1u, controllers.items.size());
    std::string const controller = controllers.items[0];
    EXPECT_EQ("QVK_QuorvanHBA", prop(controller, "SystemCreationClassName"));
    EXPECT_EQ(SAS0, prop(controller, "SystemName"));
    EXPECT_EQ("20", prop(controller, "DeviceID"));
    EXPECT_EQ(tag, prop(controller, "Tag"));
    EXPECT_EQ("Backplane Controller", prop(controller, "ElementName"));
    std::string const card = get("QVK_ServerBackplaneCard", "Tag", tag);
    EXPECT_EQ("BP-0008", prop(card, "PartNumber"));
    EXPECT_EQ("1", prop(card, "ConfigurationMode"));
    EXPECT_EQ("Backplane Controller Card", prop(card, "ElementName"));
    std::string const cage = get("QVK_ServerDriveCage", "Tag", tag);
    EXPECT_EQ("8-bay", prop(cage, "Name"));
    EXPECT_EQ("BP-0008", prop(cage, "PartNumber"));
    EXPECT_EQ("19", prop(cage, "ChassisPackageType"));
    EXPECT_EQ("Server Drive Cage", prop(cage, "ElementName"));
    EXPECT_EQ(prop(controller, "SystemName"), prop(cage, "SystemName"));

    // The backplane controller and its two firmware identities reach each other.
    std::string const controllerPath = cimtest::pathOf(controller);
    cimhost::Answer const identities =
        m_Host->associatorNames(controllerPath, "QVK_ElementSoftwareIdentity", nullptr, nullptr, nullptr);
    ASSERT_EQ(0, identities.rc) << identities.message;
    std::vector<std::string> words;
    for (auto const& identity : identities.items)
        words.push_back(identity.substr(identity.find("QVK_"), identity.find('.') - identity.find("QVK_")));
    EXPECT_EQ(sorted({"QVK_BackplaneAppFirmwareIdentity", "QVK_BackplaneKernelFirmwareIdentity"}), sorted(words));
    for (auto const& identity : identities.items) {
        SCOPED_TRACE(identity);
        cimhost::Answer const back = m_Host->associatorNames(identity, "QVK_ElementSoftwareIdentity", nullptr, nullptr, nullptr);
        ASSERT_EQ(0, back.rc) << back.message;
        ASSERT_EQ(1u, back.items.size());
        EXPECT_TRUE(contains(back.items[0], "QVK_ServerBackplaneController.")) << back.items[0];
    }

    // Each listed name gets its own instance back.
    for (const char* className : {"QVK_BackplaneChassis", "QVK_BackplaneAppFirmwareIdentity",
                                  "QVK_BackplaneKernelFirmwareIdentity", "QVK_ServerBackplaneController",
                                  "QVK_ServerBackplaneCard", "QVK_ServerDriveCage"}) {
        SCOPED_TRACE(className);
        cimhost::Answer const listed = names(className);
        ASSERT_EQ(1u, listed.items.size());
        cimhost::Answer const got = m_Host->getInstance(listed.items[0]);
        ASSERT_EQ(0, got.rc) << got.message;
        EXPECT_EQ(got.items.at(0), itemWith(all(className), listed.items[0] + "\n"));
    }
}

// Which backplanes each class presents: the chassis every one, the firmware identities and the cage
// a "BACKPLANE" one with drives, the controller and card one with drives and a vendor text; a
// "BACKPLANE" whose vendor bytes have no value is read as one without them.
TEST_F(EnclosureProvidersTest, EachBackplaneClassPresentsItsKindOnly) {
    restartOver(BACKPLANES);
    struct Row {
        const char* className;
        const char* key;
        std::vector<const char*> found;  // device ids of controller 0 a path finds
    } const rows[] = {
        {"QVK_BackplaneChassis", "Tag", {"30", "31", "32", "33"}},
        {"QVK_BackplaneAppFirmwareIdentity", "InstanceID", {"33"}},
        {"QVK_BackplaneKernelFirmwareIdentity", "InstanceID", {"33"}},
        {"QVK_ServerBackplaneCard", "Tag", {"31", "33"}},
        {"QVK_ServerDriveCage", "Tag", {"33"}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.className);
        for (const char* device : {"30", "31", "32", "33"}) {
            bool const expected = std::find_if(row.found.begin(), row.found.end(), [&](const char* d) {
                                      return std::string(d) == device;
                                  }) != row.found.end();
            EXPECT_EQ(expected, get(row.className, row.key, std::string(SAS0) + "_" + device) != "") << device;
        }
        // The same device id on the other controller is its own.
        EXPECT_NE("", get(row.className, row.key, std::string(SAS1) + "_33"));
        // One server backplane for the whole system; the chassis lists every one.
        EXPECT_EQ(std::string(row.className) == "QVK_BackplaneChassis" ? 5u : 1u, all(row.className).size());
    }
    for (const char* device : {"30", "31", "32", "33"}) {
        SCOPED_TRACE(device);
        cimhost::Answer const a = m_Host->getInstance(
            path("QVK_ServerBackplaneController", {{"SystemName", SAS0}, {"DeviceID", device}}));
        EXPECT_EQ(std::string(device) == "31" || std::string(device) == "33" ? 0 : 6, a.rc);
    }
    EXPECT_EQ("<absent>", prop(get("QVK_BackplaneChassis", "Tag", std::string(SAS0) + "_30"), "VendorSpecInfo"));
    EXPECT_EQ("SGPIO", prop(get("QVK_BackplaneChassis", "Tag", std::string(SAS0) + "_31"), "VendorSpecInfo"));
    // Names without a serial number, and with one under the other controller.
    EXPECT_EQ("QVK SAS RAID Adaptor BackPlaneApp Firmware",
              prop(get("QVK_BackplaneAppFirmwareIdentity", "InstanceID", std::string(SAS0) + "_33"), "Name"));
    EXPECT_EQ("QVK SAS RAID Adaptor BackPlaneKernel Firmware",
              prop(get("QVK_BackplaneKernelFirmwareIdentity", "InstanceID", std::string(SAS0) + "_33"), "Name"));
    EXPECT_EQ("A104", prop(get("QVK_BackplaneAppFirmwareIdentity", "InstanceID", std::string(SAS1) + "_33"), "VersionString"));

    struct KeyCase {
        const char* className;
        const char* key;
        std::string value;
        bool found;
    } const keys[] = {
        // Read by the number's digits, but an instance answers only to its own key.
        {"QVK_ServerDriveCage", "Tag", std::string(SAS0) + "_33", true},
        {"QVK_ServerDriveCage", "Tag", std::string(SAS0) + "_33abc", false},  // letters after the number
        {"QVK_ServerDriveCage", "Tag", std::string(SAS0), false},            // no "_"
        {"QVK_ServerBackplaneCard", "Tag", "500605b000000000_33", false},    // the address is exact
        {"QVK_BackplaneChassis", "Tag", std::string(SAS0) + "_x", false},    // device id 0: none
        {"QVK_BackplaneAppFirmwareIdentity", "InstanceID", std::string(SAS0) + "_033", false},
    };
    for (KeyCase const& k : keys) {
        SCOPED_TRACE(std::string(k.className) + " " + k.value);
        EXPECT_EQ(k.found ? 0 : 6, m_Host->getInstance(path(k.className, {{k.key, k.value}})).rc);
    }
}


// A card of `drives` drives in enclosure 252 (controller 0), drive d in slot d, and no array.
std::string cardOfOneEnclosure(int drives) {
    std::string list;
    for (int d = 0; d < drives; ++d)
        list += std::string(d == 0 ? "" : ", ") + "{\"deviceId\": " + std::to_string(d) + ", \"enclosure\": 252}";
    return std::string(R"({"controllers": [{"sasAddress": "0x500605B000000000", "enclosures": [)") +
           R"({"deviceId": 252, "connector": 0, "slots": )" + std::to_string(drives) + R"(, "sims": 1}],)" +
           R"( "drives": [)" + list + "]}]}";
}

// "<slot>=<drive>" texts: the slot's tag and the tag of the drive it holds, both
// "<controller's address>_<enclosure>_<number>" (a drive's number is its device id).
std::string held(const char* sas, int enclosure, int slot, int drive) {
    std::string const chassis = std::string(sas) + "_" + std::to_string(enclosure) + "_";
    return chassis + std::to_string(slot) + "=" + chassis + std::to_string(drive);
}
// The slots of enclosure 252 of cardOfOneEnclosure(drives) with the drives of `gone` pulled.
std::vector<std::string> slotsOfOneEnclosure(int drives, std::vector<int> const& gone) {
    std::vector<std::string> slots;
    for (int d = 0; d < drives; ++d)
        if (std::find(gone.begin(), gone.end(), d) == gone.end())
            slots.push_back(held(SAS0, 252, d, d));
    return slots;
}

// A slot is the one the card puts the drive in, whatever slots before it lack: a pulled drive's slot
// is no longer listed and no other drive takes its number, a drive put back is in its slot again,
// and a drive pulled on one controller leaves an enclosure of the same device id on another as it
// is. The running provider (which follows the card's drive events) and one started afresh over the
// same card answer alike. Each slot's drive is seen three ways: the slot's Drive_Tag, the
// slot-to-drive association, and the drive's own Slot_No.
TEST_F(EnclosureProvidersTest, ASlotHoldsTheDriveTheCardPutsInItRunningAndAfterAStart) {
    auto const pull = reinterpret_cast<int (*)(uint32_t, uint16_t)>(dlsym(RTLD_DEFAULT, "DrovSimPullDrive"));
    auto const insert = reinterpret_cast<int (*)(uint32_t, uint16_t)>(dlsym(RTLD_DEFAULT, "DrovSimReinsertDrive"));
    ASSERT_NE(nullptr, pull);
    ASSERT_NE(nullptr, insert);
    struct Step {
        bool pulled;  // false: inserted again
        uint32_t ctrlId;
        uint16_t drive;
    };
    struct Row {
        const char* name;
        std::string topology;
        std::vector<Step> steps;
        std::vector<std::string> slots;
    } const rows[] = {
        {"a drive in the middle pulled", cardOfOneEnclosure(12), {{true, 0, 10}}, slotsOfOneEnclosure(12, {10})},
        {"that drive inserted again", cardOfOneEnclosure(12), {{true, 0, 10}, {false, 0, 10}},
         slotsOfOneEnclosure(12, {})},
        {"the first slot's drive pulled", cardOfOneEnclosure(12), {{true, 0, 0}}, slotsOfOneEnclosure(12, {0})},
        {"the last slot's drive pulled", cardOfOneEnclosure(12), {{true, 0, 11}}, slotsOfOneEnclosure(12, {11})},
        {"two drives pulled, one inserted again", cardOfOneEnclosure(12),
         {{true, 0, 3}, {true, 0, 4}, {false, 0, 3}}, slotsOfOneEnclosure(12, {4})},
        {"an enclosure's only drive pulled", cardOfOneEnclosure(1), {{true, 0, 0}}, {}},
        {"a backplane's drive pulled",
         R"({"controllers": [{"sasAddress": "0x500605B000000000", "enclosures": [
             {"deviceId": 20, "connector": 255, "slots": 4, "product": "BACKPLANE"}],
             "drives": [{"deviceId": 3, "enclosure": 20, "slot": 1}, {"deviceId": 5, "enclosure": 20, "slot": 3}]}]})",
         {{true, 0, 3}}, {held(SAS0, 20, 3, 5)}},
        {"a drive pulled on the second of two controllers with enclosure 252",
         R"({"controllers": [
             {"sasAddress": "0x500605B000000000", "enclosures": [{"deviceId": 252, "connector": 0, "slots": 4}],
              "drives": [{"deviceId": 0, "enclosure": 252, "slot": 0}, {"deviceId": 1, "enclosure": 252, "slot": 1}]},
             {"sasAddress": "0x500605B000010000", "enclosures": [{"deviceId": 252, "connector": 0, "slots": 4}],
              "drives": [{"deviceId": 0, "enclosure": 252, "slot": 0}, {"deviceId": 1, "enclosure": 252, "slot": 2},
                         {"deviceId": 2, "enclosure": 252, "slot": 3}]}]})",
         {{true, 1, 1}}, {held(SAS0, 252, 0, 0), held(SAS0, 252, 1, 1), held(SAS1, 252, 0, 0), held(SAS1, 252, 3, 2)}},
    };
    // What the three ways show, each as sorted "<slot>=<drive>" texts.
    auto const slotsSeen = [this] {
        std::vector<std::string> slots;
        for (auto const& s : all("QVK_DriveSlot")) {
            std::string const tag = prop(s, "Tag");
            EXPECT_EQ(tag, prop(s, "ElementName"));
            EXPECT_EQ(tag.substr(tag.rfind('_') + 1), prop(s, "Number")) << tag;
            slots.push_back(tag + "=" + prop(s, "Drive_Tag"));
        }
        return sorted(slots);
    };
    auto const associated = [this] {
        cimhost::Answer const a = names("QVK_PackageInConnector");
        EXPECT_EQ(0, a.rc) << a.message;
        auto const tagIn = [](const std::string& path, const std::string& role) {
            std::string::size_type const at = path.find("Tag=\\\"", path.find(role + "="));
            std::string::size_type const from = at + 6;
            return at == std::string::npos ? std::string("?") : path.substr(from, path.find("\\\"", from) - from);
        };
        std::vector<std::string> pairs;
        for (auto const& path : a.items)
            pairs.push_back(tagIn(path, "Antecedent") + "=" + tagIn(path, "Dependent"));
        return sorted(pairs);
    };
    auto const drivesSeen = [this] {
        std::vector<std::string> drives;
        for (auto const& d : all("QVK_PhysicalDrive")) {
            std::string const tag = prop(d, "Tag");
            if (tag.rfind(SAS0, 0) == 0 || tag.rfind(SAS1, 0) == 0)
                drives.push_back(prop(d, "Slot_No") + "=" + tag);
        }
        return sorted(drives);
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        restartOver(row.topology);
        for (Step const& step : row.steps) {
            ASSERT_EQ(0, (step.pulled ? pull : insert)(step.ctrlId, step.drive));
            ASSERT_TRUE(adaptertest::settleControllerEvents(step.ctrlId));
        }
        std::vector<std::string> const expected = sorted(row.slots);
        for (const char* side : {"the running provider", "a provider started again over the same card"}) {
            SCOPED_TRACE(side);
            EXPECT_EQ(expected, slotsSeen());
            EXPECT_EQ(expected, associated());
            EXPECT_EQ(expected, drivesSeen());
            m_Host->cleanupAll(true);
            ASSERT_EQ(0, cimtest::createMIsAfterTheirJobMonitorPass(*m_Host).rc);
        }
    }
}

} // namespace
