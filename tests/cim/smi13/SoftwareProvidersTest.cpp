// The software inventory providers through the CIM host over the simulated card.

#include "standins/cimhost/CimHost.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "vxk/dtype/Controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cimtest::contains;
using cimtest::property;

// Each identity key in these tests is this value plus a suffix, so the active image answers to
// 500605B000000000_CurrentFirmware.
constexpr char SAS[] = "500605B000000000";

class SoftwareProvidersTest : public cimtest::SimCardHostTest {
protected:
    // The key goes between the quotes unescaped, so malformed keys reach the provider exactly as a
    // test spells them. A key holding a quote itself would end the value early.
    static std::string firmwarePath(const std::string& key) {
        return "root/qvk:QVK_ControllerFirmwareIdentity.InstanceID=\"" + key + "\"";
    }
    // Scans the stored controllers and returns the first whose attribute 153 equals `sas`, or null
    // when none does, so a caller has to check the result before editing through it.
    vxk::dtype::Controller* controllerWithSas(const std::string& sas) {
        for (vxk::dtype::Controller* c : cimtest::objectsOf<vxk::dtype::Controller>())
            if (c->getValueAttributeStr(153) == sas)
                return c;
        return nullptr;
    }
};

TEST_F(SoftwareProvidersTest, CurrentFirmwareShowsTheActiveImage) {
    cimhost::Answer const current = m_Host->getInstance(firmwarePath(std::string(SAS) + "_CurrentFirmware"));
    // This stops the test on a failed answer, before `items.at(0)` could throw on an empty list.
    ASSERT_EQ(0, current.rc) << current.message;
    std::string const& item = current.items.at(0);
    EXPECT_EQ("{10}", property(item, "Classifications")) << item;
    EXPECT_EQ(std::string(SAS) + "_Current", property(item, "SystemIdentity")) << item;
    EXPECT_EQ("2.130.403-4660", property(item, "VersionString")) << item;
    EXPECT_EQ("20240110102030.000000+000", property(item, "ReleaseDate")) << item;
    // The comparison is exact: the two spaces before "Firmware" belong to the expected text, while
    // the driver's name further down has single spaces throughout.
    EXPECT_EQ("QVK SAS RAID Adaptor SIM00000001  Firmware", property(item, "Name")) << item;
    EXPECT_EQ(SAS, property(item, "ComputerSystem_Name")) << item;
}

// Keys that name no firmware identity are not found (status 6), whatever part of them is wrong.
TEST_F(SoftwareProvidersTest, KeysOfNoIdentityAreNotFound) {
    // The last row is the control: the same controller with the exact suffix answers 0, which ties
    // each 6 above it to what is wrong in that row's key.
    struct Row {
        const char* name;
        std::string key;
        int rc;
    } const rows[] = {
        {"no kind", std::string(SAS) + "_Other", 6},
        {"no underscore", SAS, 6},
        {"unknown controller", "0000000000000001_CurrentFirmware", 6},
        {"pending, nothing pending", std::string(SAS) + "_PendingFirmware", 6},
        // The look-up takes the current identity, which answers only to its own key.
        {"both kinds: current", std::string(SAS) + "_PendingFirmware_CurrentFirmware", 6},
        {"the own key with more after it", std::string(SAS) + "_CurrentFirmwareAAAA", 6},
        {"the own key", std::string(SAS) + "_CurrentFirmware", 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        cimhost::Answer const answer = m_Host->getInstance(firmwarePath(row.key));
        EXPECT_EQ(row.rc, answer.rc) << answer.message;
        // Only a found instance has properties to compare; its InstanceID must repeat the
        // requested key unchanged.
        if (answer.rc == 0) {
            EXPECT_EQ(row.key, property(answer.items.at(0), "InstanceID"));
            EXPECT_EQ("2.130.403-4660", property(answer.items.at(0), "VersionString"));
        }
    }
}

TEST_F(SoftwareProvidersTest, PendingFirmwareFollowsTheCurrentWhileImagesWait) {
    std::string const firmware = "root/qvk:QVK_ControllerFirmwareIdentity";
    // Counts the items that contain `part`, not its occurrences: an item that repeats the key in
    // several properties still adds one.
    auto countOf = [](const std::vector<std::string>& items, const std::string& part) {
        std::size_t n = 0;
        for (std::string const& item : items)
            n += contains(item, part) ? 1 : 0;
        return n;
    };
    // This listing has to come before the controller is edited, as it is the baseline for the size
    // comparison below.
    cimhost::Answer const before = m_Host->enumerateInstances(firmware);
    ASSERT_EQ(0, before.rc) << before.message;
    EXPECT_EQ(1u, countOf(before.items, std::string(SAS) + "_CurrentFirmware"));
    EXPECT_EQ(0u, countOf(before.items, std::string(SAS) + "_PendingFirmware"));

    vxk::dtype::Controller* controller = controllerWithSas(SAS);
    ASSERT_NE(nullptr, controller);
    // Setting attribute 23 to 1 on the stored controller is the only change between the two
    // listings, so the extra identity must come from it.
    cimtest::modifyInts(controller, {{23, 1}});
    cimhost::Answer const after = m_Host->enumerateInstances(firmware);
    ASSERT_EQ(0, after.rc) << after.message;
    // Exactly one more item: the pending identity is added beside the current one and does not
    // replace it.
    ASSERT_EQ(before.items.size() + 1, after.items.size());
    std::string const pending = cimtest::itemWith(after.items, std::string(SAS) + "_PendingFirmware");
    ASSERT_FALSE(pending.empty());
    EXPECT_EQ("Pending Version", property(pending, "VersionString")) << pending;
    EXPECT_EQ(std::string(SAS) + "_Pending", property(pending, "SystemIdentity")) << pending;
    // `property` yields the text "<absent>" for a property the instance lacks, so these must be
    // missing altogether, not merely empty.
    for (const char* absent : {"Name", "ReleaseDate", "SerialNumber", "Manufacturer", "Description"})
        EXPECT_EQ("<absent>", property(pending, absent)) << absent;
    // The same key answers 6 in KeysOfNoIdentityAreNotFound, where attribute 23 is not set;
    // look-up and listing must agree.
    EXPECT_EQ(0, m_Host->getInstance(firmwarePath(std::string(SAS) + "_PendingFirmware")).rc);
}

} // namespace

namespace {

TEST_F(SoftwareProvidersTest, DriverIdentityOfEachControllerByItsSuffixedKey) {
    std::string const key = std::string(SAS) + "_Driver_Identity";
    cimhost::Answer const driver = m_Host->getInstance("root/qvk:QVK_DriverIdentity.InstanceID=\"" + key + "\"");
    ASSERT_EQ(0, driver.rc) << driver.message;
    std::string const& item = driver.items.at(0);
    EXPECT_EQ(key, property(item, "InstanceID")) << item;
    EXPECT_EQ("QVK SAS RAID Adaptor SIM00000001 Driver Software", property(item, "Name")) << item;
    EXPECT_EQ("{2}", property(item, "Classifications")) << item;
    EXPECT_EQ(SAS, property(item, "ComputerSystem_Name")) << item;
    // Without the suffix, or with an unknown controller, nothing is found.
    for (std::string const& other : {std::string(SAS), std::string("0000000000000001_Driver_Identity")})
        EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_DriverIdentity.InstanceID=\"" + other + "\"").rc) << other;
    cimhost::Answer const all = m_Host->enumerateInstances("root/qvk:QVK_DriverIdentity");
    ASSERT_EQ(0, all.rc) << all.message;
    // `itemWith` gives an empty string when no item matches, so this requires the listing to
    // include the identity fetched by key above.
    EXPECT_FALSE(cimtest::itemWith(all.items, key).empty());
}

} // namespace

namespace {

TEST_F(SoftwareProvidersTest, InstallationCapabilitiesNameBothInstallActions) {
    // The spaces are part of the key, and the bare controller value without this suffix must
    // answer 6, as the last check shows.
    std::string const key = std::string(SAS) + "_Software Installation Services Capabilities";
    std::string const cls = "root/qvk:QVK_SoftwareInstallationServiceCapabilities";
    cimhost::Answer const caps = m_Host->getInstance(cls + ".InstanceID=\"" + key + "\"");
    ASSERT_EQ(0, caps.rc) << caps.message;
    std::string const& item = caps.items.at(0);
    // Arrays are compared as text, so element order counts: "{5,4}" would fail.
    EXPECT_EQ("{4,5}", property(item, "SupportedAsynchronousActions")) << item;
    EXPECT_EQ("{2}", property(item, "SupportedSynchronousActions")) << item;
    EXPECT_EQ(SAS, property(item, "ElementName")) << item;
    EXPECT_EQ(6, m_Host->getInstance(cls + ".InstanceID=\"" + std::string(SAS) + "\"").rc);
}

} // namespace
