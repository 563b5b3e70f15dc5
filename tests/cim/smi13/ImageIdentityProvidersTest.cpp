// The BIOS, firmware package and UEFI driver identities and the three available-software classes
// through the CIM host over the simulated card (controller-line controllers) and the
// integrated-RAID stand-in (integrated-RAID and initiator-target controllers).

#include "tests/cim/smi13/ControllerProviderFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ctrltest {
namespace {

constexpr int PENDING_COUNT = 23;
constexpr int BIOS_VERSION = 216;

std::string keyPath(const std::string& cls, const std::string& key) {
    return "root/qvk:" + cls + ".InstanceID=\"" + key + "\"";
}

// One class of the image identities: its name and the kind word of its keys.
struct ImageClass {
    const char* cls;
    const char* kind;
};
const ImageClass IMAGE_CLASSES[] = {
    {"QVK_ControllerBIOSIdentity", "BIOS"},
    {"QVK_FirmwarePackageIdentity", "Package"},
    {"QVK_UEFIDriverIdentity", "UEFIDriver"},
};

class ImageIdentityProvidersTest : public ControllerProviderTest {
protected:
    // The instance of `cls` read by `key`; empty (after a failure) unless it is found.
    std::string get(const std::string& cls, const std::string& key) {
        cimhost::Answer const answer = m_Host->getInstance(keyPath(cls, key));
        EXPECT_EQ(0, answer.rc) << cls << " " << key << ": " << answer.message;
        return answer.rc == 0 ? answer.items.at(0) : std::string();
    }
    std::vector<std::string> all(const std::string& cls) {
        cimhost::Answer const answer = instances(cls);
        EXPECT_EQ(0, answer.rc) << answer.message;
        return answer.items;
    }
};

// The firmware identity's release date is the active firmware component's build date and time as
// the controller reports them (the card's topology sets them): a date and time of the card's form
// give the CIM datetime, a time that is not six digits gives none.
TEST_F(ImageIdentityProvidersTest, TheFirmwaresReleaseDateComesFromTheControllersBuildDate) {
    struct Row {
        const char* name;
        const char* date;
        const char* time;
        const char* release;
    } const rows[] = {
        {"a June build", "Jun 14 2024", "09:30:00", "20240614093000.000000+000"},
        {"a month in capitals, a one-digit day", "DEC 5 2019", "23:59:59", "20191205235959.000000+000"},
        {"an unknown month counts as January", "Xyz 01 2020", "00:00:01", "20200101000001.000000+000"},
        {"a time of five digits", "Jun 14 2024", "9:30:00", "<absent>"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::string const topology = std::string(R"({"controllers":[{"firmwareBuildDate":")") + row.date +
                                     R"(","firmwareBuildTime":")" + row.time + R"("}]})";
        restartOver(topology);
        std::string const firmware = get("QVK_ControllerFirmwareIdentity", sasOf(0) + "_CurrentFirmware");
        EXPECT_EQ(row.release, prop(firmware, "ReleaseDate")) << firmware;
    }
}

// Every class lists the current identity of its controllers, and a pending one right after it
// while a controller holds pending image components; keys that name no identity are not found.
TEST_F(ImageIdentityProvidersTest, CurrentAndPendingIdentitiesOfEachClass) {
    std::string const card = sasOf(0);
    for (ImageClass const& c : IMAGE_CLASSES) {
        SCOPED_TRACE(c.cls);
        std::string const current = card + "_Current" + c.kind;
        std::string const pending = card + "_Pending" + c.kind;
        std::vector<std::string> const before = all(c.cls);
        EXPECT_FALSE(itemWith(before, current).empty());
        EXPECT_TRUE(itemWith(before, pending).empty());
        // The package covers the controller line only.
        bool const lineOnly = std::string(c.kind) == "Package";
        EXPECT_EQ(lineOnly, itemWith(before, sasOf(IR_ID) + "_Current" + c.kind).empty());
        EXPECT_EQ(lineOnly, itemWith(before, sasOf(IT_ID) + "_Current" + c.kind).empty());

        struct Key {
            const char* name;
            std::string key;
            int rc;
        } const keys[] = {
            {"current", current, 0},
            // The look-up takes the current identity, which answers only to its own key.
            {"both kinds: current", pending + "_Current" + c.kind, 6},
            {"no kind", card + "_Other", 6},
            {"no underscore", card, 6},
            {"unknown controller", "0000000000000001_Current" + std::string(c.kind), 6},
            {"pending, nothing pending", pending, 6},
        };
        for (Key const& k : keys) {
            SCOPED_TRACE(k.name);
            cimhost::Answer const answer = m_Host->getInstance(keyPath(c.cls, k.key));
            EXPECT_EQ(k.rc, answer.rc) << answer.message;
            if (answer.rc == 0) {
                EXPECT_EQ(k.key, prop(answer.items.at(0), "InstanceID"));
                EXPECT_NE("Pending Version", prop(answer.items.at(0), "VersionString"));
            }
        }
    }

    setControllerAttributes(0, {{PENDING_COUNT, 2}});
    for (ImageClass const& c : IMAGE_CLASSES) {
        SCOPED_TRACE(c.cls);
        std::vector<std::string> const after = all(c.cls);
        std::string const pending = card + "_Pending" + c.kind;
        std::string const listed = itemWith(after, pending);
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ("Pending Version", prop(listed, "VersionString")) << listed;
        EXPECT_EQ(card + "_Pending", prop(listed, "SystemIdentity")) << listed;
        for (const char* absent : {"Name", "Description", "Manufacturer", "SerialNumber", "IdentityInfoType",
                                   "LegacyBIOSVersionString"})
            EXPECT_EQ("<absent>", prop(listed, absent)) << absent;
        // Current first.
        std::size_t currentAt = after.size(), pendingAt = after.size();
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (contains(after[i], card + "_Current" + c.kind))
                currentAt = i;
            if (contains(after[i], pending))
                pendingAt = i;
        }
        EXPECT_EQ(currentAt + 1, pendingAt);
        std::string const read = get(c.cls, pending);
        EXPECT_EQ("Pending Version", prop(read, "VersionString")) << read;
    }
}

// Enumeration and a read by key show their own property sets: the BIOS read by key adds the serial
// number, the UEFI driver read by key drops SystemIdentity, the pending identities read by key show
// the active image's texts, and the package is a software bundle however it is read.
TEST_F(ImageIdentityProvidersTest, ReadByKeyKeepsItsOwnPropertySet) {
    std::string const card = sasOf(0);
    setControllerAttributes(0, {{PENDING_COUNT, 1}});
    struct Row {
        const char* name;
        const char* cls;
        std::string key;
        bool byKey;
        const char* property;
        std::string value;
    } const rows[] = {
        {"BIOS serial, enumerated", "QVK_ControllerBIOSIdentity", card + "_CurrentBIOS", false, "SerialNumber", "<absent>"},
        {"BIOS serial, by key", "QVK_ControllerBIOSIdentity", card + "_CurrentBIOS", true, "SerialNumber", "SIM00000001"},
        {"BIOS name", "QVK_ControllerBIOSIdentity", card + "_CurrentBIOS", false, "Name", "QVK SAS RAID Adaptor SIM00000001 BIOS"},
        {"BIOS classification", "QVK_ControllerBIOSIdentity", card + "_PendingBIOS", false, "Classifications", "{11}"},
        {"pending BIOS by key: active text", "QVK_ControllerBIOSIdentity", card + "_PendingBIOS", true, "LegacyBIOSVersionString", "3.30.02.2"},
        {"pending BIOS by key: description", "QVK_ControllerBIOSIdentity", card + "_PendingBIOS", true, "Description", "Controller BIOS"},
        {"package, enumerated", "QVK_FirmwarePackageIdentity", card + "_CurrentPackage", false, "Classifications", "{13}"},
        {"package, by key", "QVK_FirmwarePackageIdentity", card + "_CurrentPackage", true, "Classifications", "{13}"},
        {"package version", "QVK_FirmwarePackageIdentity", card + "_CurrentPackage", true, "VersionString", "12.15.0-0239"},
        {"package name", "QVK_FirmwarePackageIdentity", card + "_CurrentPackage", false, "Name", "QVK SAS RAID Adaptor SIM00000001 Software Bundle"},
        {"package system", "QVK_FirmwarePackageIdentity", card + "_CurrentPackage", true, "SystemName", card},
        {"pending package, enumerated", "QVK_FirmwarePackageIdentity", card + "_PendingPackage", false, "Classifications", "<absent>"},
        {"pending package, by key", "QVK_FirmwarePackageIdentity", card + "_PendingPackage", true, "Name", "<absent>"},
        {"UEFI system identity, enumerated", "QVK_UEFIDriverIdentity", card + "_CurrentUEFIDriver", false, "SystemIdentity", card + "_Current"},
        {"UEFI system identity, by key", "QVK_UEFIDriverIdentity", card + "_CurrentUEFIDriver", true, "SystemIdentity", "<absent>"},
        {"UEFI name", "QVK_UEFIDriverIdentity", card + "_CurrentUEFIDriver", true, "Name", "QVK SAS RAID Adaptor SIM00000001 UEFI"},
        {"UEFI classification", "QVK_UEFIDriverIdentity", card + "_CurrentUEFIDriver", true, "Classifications", "{2}"},
        {"pending UEFI by key: description", "QVK_UEFIDriverIdentity", card + "_PendingUEFIDriver", true, "Description", "Current UEFI Driver"},
        {"pending UEFI, enumerated", "QVK_UEFIDriverIdentity", card + "_PendingUEFIDriver", false, "Description", "<absent>"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::string const item = row.byKey ? get(row.cls, row.key) : itemWith(all(row.cls), row.key + "\"");
        ASSERT_FALSE(item.empty());
        EXPECT_EQ(row.value, prop(item, row.property)) << item;
    }
}

// The BIOS version text divides into its legacy, FCode and UEFI parts; the Quorvan family and the
// other families take the middle and the last part the other way round.
TEST_F(ImageIdentityProvidersTest, BiosVersionPartsByFamily) {
    setControllerText(0, BIOS_VERSION, "L1_F2_U3");
    setControllerText(IR_ID, BIOS_VERSION, "L1_U2_F3");
    struct Row {
        uint32_t ctrl;
        const char* cls;
        const char* kind;
        const char* nameStart;
    } const rows[] = {
        {0, "QVK_ControllerBIOSIdentity", "BIOS", "QVK SAS RAID Adaptor "},
        {0, "QVK_UEFIDriverIdentity", "UEFIDriver", "QVK SAS RAID Adaptor "},
        {IR_ID, "QVK_ControllerBIOSIdentity", "BIOS", "QVK SAS Adaptor "},
        {IR_ID, "QVK_UEFIDriverIdentity", "UEFIDriver", "QVK SAS Adaptor "},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(std::string(row.cls) + " " + sasOf(row.ctrl));
        std::string const key = sasOf(row.ctrl) + "_Current" + row.kind;
        for (std::string const& item : {get(row.cls, key), itemWith(all(row.cls), key)}) {
            EXPECT_EQ("L1", prop(item, "LegacyBIOSVersionString")) << item;
            EXPECT_EQ("F" + std::string(row.ctrl == 0 ? "2" : "3"), prop(item, "FcodeVersionString")) << item;
            EXPECT_EQ("U" + std::string(row.ctrl == 0 ? "3" : "2"), prop(item, "UEFIVersionString")) << item;
            EXPECT_EQ(0u, prop(item, "Name").rfind(row.nameStart, 0)) << item;
        }
    }
}

// Each available-software class lists the controllers of its family that hold pending image
// components, and only while they do; a read by key finds any controller.
TEST_F(ImageIdentityProvidersTest, AvailableSoftwareListsTheFamilysPendingControllers) {
    struct Row {
        const char* cls;
        uint32_t ctrl;
    } const rows[] = {
        {"QVK_AvailableSoftware", 0},
        {"QVK_IntegratedAvailableSoftware", IR_ID},
        {"QVK_InitiatorTargetAvailableSoftware", IT_ID},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.cls);
        EXPECT_TRUE(all(row.cls).empty());
        std::string const item = get(row.cls, sasOf(IR_ID));
        EXPECT_EQ(sasOf(IR_ID), prop(item, "InstanceID")) << item;
        EXPECT_EQ("Available Software", prop(item, "ElementName")) << item;
        EXPECT_EQ(sasOf(IR_ID) + "_Pending", prop(item, "SystemIdentity")) << item;
        EXPECT_EQ(6, m_Host->getInstance(keyPath(row.cls, "0000000000000001")).rc);
    }
    for (Row const& row : rows)
        setControllerAttributes(row.ctrl, {{PENDING_COUNT, 1}});
    for (Row const& row : rows) {
        SCOPED_TRACE(row.cls);
        std::vector<std::string> const listed = all(row.cls);
        ASSERT_EQ(1u, listed.size());
        EXPECT_EQ(sasOf(row.ctrl), prop(listed.front(), "InstanceID"));
    }
    setControllerAttributes(0, {{PENDING_COUNT, 0}});
    EXPECT_TRUE(all("QVK_AvailableSoftware").empty());
}

} // namespace
} // namespace ctrltest
