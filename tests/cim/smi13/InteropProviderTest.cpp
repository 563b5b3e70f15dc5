// The interop providers against the tables they publish: the 14 registered profiles, the 20
// registered subprofiles and the one software identity, each with its exact InstanceID, names,
// versions, organizations and cross-reference properties; enumeration order and location, the
// exact look-up of single instances, and the static InstanceID helpers.

#include "cim/adap/CimException.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimValue.h"
#include "cim/prov/smi13/VantrelInteropDispatcher.h"
#include "cim/prov/smi13/interop/RegisteredProfileProvider.h"
#include "cim/prov/smi13/interop/RegisteredSubProfileProvider.h"
#include "cim/prov/smi13/interop/SoftwareIdentityProvider.h"
#include "env/System.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using cim::adap::CimInstance;
using cim::adap::CimObjectPath;
using cim::adap::CimValue;
using cim::prov::Provider;
using cim::prov::smi13::VantrelInteropDispatcher;
using namespace cim::prov::smi13::interop;

// Also the InstanceID of the one software identity, and the value of RegisteredProfile_InstanceID
// in 19 of the 20 subprofiles. The same key therefore names a profile and a software identity, and
// only the class name in a path tells them apart.
const char HHRC_ID[] = "QVK:Host Hardware RAID Controller_1.2.0";
// The profile that HHRC_ID refers to through HostHardwareRaid_InstanceID. No other profile is
// expected to carry that property.
const char HHR_ID[] = "QVK:Host Hardware RAID_1.2.0";

CimValue text(const std::string& value) {
    return CimValue(value, cim::adap::STRING);
}
// The number is passed as decimal text, such as "14", with the CIM type given separately.
CimValue uint16(const std::string& value) {
    return CimValue(value, cim::adap::UINT16);
}
CimValue uint16s(const std::vector<std::string>& values) {
    return CimValue(values, cim::adap::UINT16);
}
CimValue texts(const std::vector<std::string>& values) {
    return CimValue(values, cim::adap::STRING);
}

using Properties = cim::adap::CimPropertyMap;

// Compares in both directions: the size check catches a property the provider adds beyond the
// expected ones, and the loop catches one that is missing or has another value. The size check is
// an EXPECT, so the loop still runs after a mismatch and names the property that differs.
void expectProperties(const CimInstance& instance, const Properties& expected) {
    std::unique_ptr<cim::adap::CimPropertyMap> const actual = instance.getProperties();
    EXPECT_EQ(actual->size(), expected.size());
    for (auto const& entry : expected) {
        SCOPED_TRACE(entry.first);
        auto const it = actual->find(entry.first);
        // The end iterator must not be dereferenced below, so a missing property ends this helper.
        // ASSERT returns from the helper only; the calling test goes on with its next row.
        ASSERT_NE(it, actual->end());
        // The failure message prints the type of the actual value, while the trace above supplies
        // the property name.
        EXPECT_TRUE(it->second == entry.second) << it->second.getType();
    }
}

// One expected profile. In the table, other is "Morvath" exactly where organization is "1", and
// empty where it is "2" or "14".
struct ProfileRow {
    // In each row this equals "QVK:" + name + "_" + version, for example "QVK:" + "Fan" + "_" +
    // "1.0.0". It is spelled out so that the test doesn't repeat the rule it checks.
    const char* instanceId;
    const char* name;
    const char* version;
    const char* organization;
    const char* other;
    std::vector<std::string> types;
    // Can't be derived from the name: the prefix may be "QVK:", "DMTF:", "DMTF: " or absent, and
    // some rows end in " Profile".
    const char* elementName;
};

// Row order doesn't matter, since the test finds each instance by its ID. The number of rows does:
// a new profile needs a row here and a higher count in the tests that expect 14.
const std::vector<ProfileRow>& profiles() {
    static const std::vector<ProfileRow> rows = {
        {HHR_ID, "Host Hardware RAID", "1.2.0", "14", "",
         {"QVK_QuorvanHBA", "QVK_IntegratedRAIDController"}, "QVK:Host Hardware RAID"},
        {HHRC_ID, "Host Hardware RAID Controller", "1.2.0", "14", "",
         {"QVK_QuorvanHBA", "QVK_IntegratedRAIDController", "QVK_PortController"},
         "QVK:Host Hardware RAID Controller"},
        {"QVK:Server_1.3.0", "Server", "1.3.0", "14", "",
         {"QVK_ObjectManager", "QVK_QuorvanHBA", "QVK_IntegratedRAIDController"}, "QVK:Server"},
        {"QVK:Morvath Support_1.0", "Morvath Support", "1.0", "1", "Morvath",
         {"QVK_VexKitCommandService", "QVK_SupportService", "QVK_QuorvanHBA"},
         "Morvath Support Profile"},
        {"QVK:RAID Controller Alarm_1.0.0", "RAID Controller Alarm", "1.0.0", "1", "Morvath",
         {"QVK_AlarmDevice", "QVK_QuorvanHBA"}, "DMTF:RAID Controller Alarm"},
        {"QVK:Diagnostics_2.0.0", "Diagnostics", "2.0.0", "2", "",
         {"QVK_DiskDefaultDiagnostic", "QVK_QuorvanHBA", "QVK_IntegratedRAIDController"},
         "QVK:Diagnostics"},
        {"QVK:Fan_1.0.0", "Fan", "1.0.0", "2", "",
         {"QVK_EnclosureFan", "QVK_QuorvanHBA", "QVK_IntegratedRAIDController"}, "DMTF: Fan Profile"},
        {"QVK:Power Supply_1.1.0", "Power Supply", "1.1.0", "2", "",
         {"QVK_PowerSupply", "QVK_QuorvanHBA", "QVK_IntegratedRAIDController"},
         "DMTF: Power Supply Profile"},
        {"QVK:Alarm Device_1.0.0", "Alarm Device", "1.0.0", "2", "",
         {"QVK_AlarmDevice", "QVK_QuorvanHBA", "QVK_IntegratedRAIDController"},
         "DMTF: Alarm Device Profile"},
        {"QVK:Battery_1.0.0", "Battery", "1.0.0", "2", "", {"QVK_Battery", "QVK_QuorvanHBA"},
         "DMTF: Battery Profile"},
        {"QVK:Software_1.3.0", "Software", "1.3.0", "14", "", {"Quorvan:SelfCheckTest"}, "QVK:Software"},
        {"QVK:Erasure Profile_1.0", "Erasure Profile", "1.0", "1", "Morvath",
         {"QVK_ErasureService", "QVK_QuorvanHBA"}, "QVK:Erasure Profile"},
        {"QVK:Physical Package Profile_1.0", "Physical Package Profile", "1.0", "1", "Morvath",
         {"QVK_PhysicalCard", "QVK_QuorvanHBA"}, "QVK:Physical Package Profile"},
        {"QVK:Storage Enclosure_1.0", "Storage Enclosure", "1.0", "1", "Morvath",
         {"QVK_EnclosureProduct", "QVK_QuorvanHBA"}, "QVK:Storage Enclosure"},
    };
    return rows;
}

// The 19 subprofiles that differ only in name; the twentieth, "VexKit Cmd", is checked separately.
// "Fan", "Power Supply" and "Storage Enclosure" are also profile names, but with other versions,
// so their InstanceIDs stay distinct.
const std::vector<std::string>& hhrcSubprofiles() {
    static const std::vector<std::string> names = {
        "Block Services", "Disk Drive Lite", "Physical Asset", "Drive Sparing",
        "Software Identity", "Software Update", "Generic Initiator Ports",
        "SAS/SATA Initiator Ports", "DA Target Ports", "Storage Enclosure", "Extent Composition",
        "Job Control", "Fan", "Power Supply", "Physical Package", "Indications", "Import", "Logs",
        "Ports"};
    return names;
}

class InteropProviderTest : public ::testing::Test {
protected:
    // The reset comes first, so that the dispatcher is built after the environment is back in its
    // initial state. The namespace given here is the one instances carry when a request names
    // none.
    void SetUp() override {
        envtest::resetAll();
        m_Dispatcher = std::make_unique<VantrelInteropDispatcher>("root/pg_interop");
    }
    // Selects by class name alone, leaving host and namespace unset. The tests never delete the
    // returned pointer and use it only while m_Dispatcher is alive.
    Provider* provider(const char* className) {
        CimObjectPath path;
        path.setClassName(className);
        return m_Dispatcher->getProvider(path);
    }
    // Some tests pass an empty class name when they want only the key bindings, to combine them
    // with a host of their own.
    static CimObjectPath request(const std::string& className, const std::string& instanceId) {
        return instanceIdPath(className, instanceId);
    }

    // Built anew for each test, whereas the static members of RegisteredProfileProvider last for
    // the whole process and carry over from one test to the next.
    std::unique_ptr<VantrelInteropDispatcher> m_Dispatcher;
};

TEST_F(InteropProviderTest, RegisteredProfilesMatchTheirTable) {
    Provider* p = provider("QVK_RegisteredProfile");
    ASSERT_NE(p, nullptr);
    // The empty path names no host or namespace, so the loop below expects the local host name and
    // the dispatcher's namespace.
    auto const instances = p->enumerateInstances(CimObjectPath());
    ASSERT_EQ(instances->size(), 14u);
    std::map<std::string, const CimInstance*> byId;
    // Starts empty, which is less than any non-empty ID, so the first comparison passes.
    std::string previous;
    for (auto const& instance : *instances) {
        std::string const id = instance->getKey("InstanceID").getValue();
        // Strictly less, so a duplicate ID fails here too. By bytes, "QVK:Host Hardware RAID
        // Controller_1.2.0" comes before "QVK:Host Hardware RAID_1.2.0", because the blank (0x20)
        // is less than "_" (0x5F).
        EXPECT_LT(previous, id) << "byte order of InstanceID";
        previous = id;
        // The map holds plain pointers into instances, which must outlive it.
        byId[id] = instance.get();
        EXPECT_EQ(instance->getClassName(), "QVK_RegisteredProfile");
        EXPECT_EQ(instance->getHost(), env::System::getHostName());
        EXPECT_EQ(instance->getNameSpace(), "root/pg_interop");
    }
    for (ProfileRow const& row : profiles()) {
        SCOPED_TRACE(row.instanceId);
        // Needed before the byId[...] below: operator[] would insert a null pointer for an unknown
        // ID, and that would then be dereferenced. With 14 distinct IDs and 14 rows, finding each
        // row also proves that no unlisted profile is published.
        ASSERT_EQ(byId.count(row.instanceId), 1u);
        // The std::string makes this compare characters; two const char pointers would be compared
        // by address.
        bool const hhrc = std::string(row.instanceId) == HHRC_ID;
        // SoftwareIdentity_InstanceID is expected in each profile, with empty text except for
        // HHRC_ID. HostHardwareRaid_InstanceID is instead left out where it doesn't apply, and the
        // size check in expectProperties tells the two cases apart.
        Properties expected{{"InstanceID", text(row.instanceId)},
                            {"RegisteredName", text(row.name)},
                            {"RegisteredVersion", text(row.version)},
                            {"RegisteredOrganization", uint16(row.organization)},
                            {"OtherRegisteredOrganization", text(row.other)},
                            {"SupportedSystemTypes", texts(row.types)},
                            {"AdvertiseTypes", uint16s({"3"})},
                            {"ElementName", text(row.elementName)},
                            {"SoftwareIdentity_InstanceID", text(hhrc ? HHRC_ID : "")}};
        // Only the referencing profile names the profile it references.
        if (hhrc)
            expected.emplace("HostHardwareRaid_InstanceID", text(HHR_ID));
        expectProperties(*byId[row.instanceId], expected);
    }
    // A blank sorts before "_".
    EXPECT_EQ((*instances->begin())->getKey("InstanceID").getValue(), "QVK:Alarm Device_1.0.0");
}

TEST_F(InteropProviderTest, EnumerationCarriesTheRequestLocation) {
    for (const char* className : {"QVK_RegisteredProfile", "QVK_RegisteredSubProfile",
                                  "QVK_SoftwareIdentity"}) {
        SCOPED_TRACE(className);
        Provider* p = provider(className);
        ASSERT_NE(p, nullptr);
        // The namespace differs from the dispatcher's only in letter case, so the checks below
        // show that the request's spelling is returned unchanged rather than replaced by
        // "root/pg_interop".
        CimObjectPath located("h", "root/PG_InterOp", className, {});
        auto const instances = p->enumerateInstances(located);
        auto const names = p->instanceNames(located);
        // The loop advances name without testing for its end, so the sizes must match first.
        ASSERT_EQ(names->size(), instances->size());
        auto name = names->begin();
        for (auto const& instance : *instances) {
            EXPECT_EQ(instance->getHost(), "h");
            EXPECT_EQ(instance->getNameSpace(), "root/PG_InterOp");
            // Pairs the two results by position, so names and instances must come in the same
            // order as well as with the same content.
            EXPECT_EQ((*name)->toStr(false), instance->getObjectPath().toStr(false));
            ++name;
        }
        // The cache keeps its own location.
        auto const again = p->enumerateInstances(CimObjectPath());
        // Had the located request written its namespace into the cached instances, this second
        // enumeration would return "root/PG_InterOp".
        EXPECT_EQ((*again->begin())->getNameSpace(), "root/pg_interop");
    }
}

TEST_F(InteropProviderTest, SingleProfileLookUpIsExact) {
    Provider* p = provider("QVK_RegisteredProfile");
    // The class name is in lower case on purpose: it matches regardless of case, while the
    // InstanceID must match exactly, as the first miss below shows.
    auto found = p->getInstance(request("qvk_registeredprofile", HHRC_ID));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getHost(), env::System::getHostName());
    EXPECT_EQ(found->getNameSpace(), "root/pg_interop");
    EXPECT_EQ(found->getProperty("RegisteredName").getValue(), "Host Hardware RAID Controller");

    CimObjectPath noKey;
    noKey.setClassName("QVK_RegisteredProfile");
    struct Case {
        const char* name;
        CimObjectPath path;
    };
    // Each case spoils one part of a request and leaves the rest usable. "other host", for
    // instance, has the right namespace, class and key, and fails on the host alone. A miss is
    // answered with null, not with an exception.
    Case const misses[] = {
        {"other case", request("QVK_RegisteredProfile", "qvk:host hardware raid controller_1.2.0")},
        {"no key", noKey},
        {"empty id", request("QVK_RegisteredProfile", "")},
        {"other class", request("QVK_SoftwareIdentity", HHRC_ID)},
        {"other host", CimObjectPath("elsewhere.invalid", "root/pg_interop", "QVK_RegisteredProfile",
                                     request("", HHRC_ID).getKeys())},
    };
    for (auto const& c : misses) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p->getInstance(c.path), nullptr);
    }
}

TEST_F(InteropProviderTest, ProfileInstanceIdHelpers) {
    // A name outside the table still gets an ID, with version 1.2.0 as the fallback, so a
    // well-formed result doesn't prove that the profile exists.
    EXPECT_EQ(RegisteredProfileProvider::getId("Unknown Profile"), "QVK:Unknown Profile_1.2.0");
    EXPECT_EQ(RegisteredProfileProvider::m_registeredOrganization, "14");
    // The returned ID is dropped; the call is made for the static m_systemTypes read next. Keep
    // other getId calls out from between, as these statics are shared.
    RegisteredProfileProvider::getId("Host Hardware RAID Controller");
    // Must hold before back() is called, which is undefined on an empty vector.
    ASSERT_EQ(RegisteredProfileProvider::m_systemTypes.size(), 3u);
    EXPECT_EQ(RegisteredProfileProvider::m_systemTypes.back(), "QVK_PortController");
    EXPECT_EQ(RegisteredProfileProvider::getDodId(), HHR_ID);
    EXPECT_EQ(RegisteredProfileProvider::getHhrcId(), HHRC_ID);
    EXPECT_EQ(RegisteredProfileProvider::getInstanceID("Diagnostics"), "QVK:Diagnostics_2.0.0");
    // The name has to match in full: "Diagnostics" gives version 2.0.0, but "Diagnostics Profile"
    // is unknown and falls back to 1.2.0.
    EXPECT_EQ(RegisteredProfileProvider::getInstanceID("Diagnostics Profile"),
              "QVK:Diagnostics Profile_1.2.0");
    EXPECT_EQ(RegisteredProfileProvider::getInstanceID("Morvath Support"), "QVK:Morvath Support_1.0");
    EXPECT_EQ(RegisteredProfileProvider::getInstanceID("Power Supply"), "QVK:Power Supply_1.1.0");
    // A second provider in the same process keeps the one cache of 14.
    RegisteredProfileProvider second(m_Dispatcher.get());
    // The map is static and thus shared with the dispatcher's own provider; 14 means the second
    // constructor added no further entries.
    EXPECT_EQ(RegisteredProfileProvider::m_InstanceMap.size(), 14u);
}

TEST_F(InteropProviderTest, RegisteredSubProfilesMatchTheirTable) {
    Provider* p = provider("QVK_RegisteredSubProfile");
    ASSERT_NE(p, nullptr);
    auto const instances = p->enumerateInstances(CimObjectPath());
    ASSERT_EQ(instances->size(), 20u);
    std::map<std::string, const CimInstance*> byId;
    for (auto const& instance : *instances)
        byId[instance->getKey("InstanceID").getValue()] = instance.get();
    // Of the order, this test checks only the first and the last ID, not each neighbouring pair as
    // the profile test does.
    EXPECT_EQ((*instances->begin())->getKey("InstanceID").getValue(), "QVK:Block Services_1.2.0");
    EXPECT_EQ(instances->front()->getClassName(), "QVK_RegisteredSubProfile");
    std::string last;
    for (auto const& instance : *instances)
        last = instance->getKey("InstanceID").getValue();
    EXPECT_EQ(last, "QVK:VexKit Cmd_1.0");
    for (std::string const& name : hhrcSubprofiles()) {
        SCOPED_TRACE(name);
        // For "Fan" this gives "QVK:Fan_1.2.0". The slash in "SAS/SATA Initiator Ports" goes into
        // the ID as it is.
        std::string const id = "QVK:" + name + "_1.2.0";
        ASSERT_EQ(byId.count(id), 1u);
        expectProperties(*byId[id], {{"InstanceID", text(id)},
                                     {"RegisteredName", text(name)},
                                     {"RegisteredVersion", text("1.2.0")},
                                     {"RegisteredOrganization", uint16("14")},
                                     {"AdvertiseTypes", uint16s({"3"})},
                                     {"ElementName", text("QVK:" + name)},
                                     {"RegisteredProfile_InstanceID", text(HHRC_ID)},
                                     {"SoftwareIdentity_InstanceID", text(HHRC_ID)},
                                     {"OtherRegisteredOrganization", text("")}});
    }
    // The twentieth entry departs from the common pattern in version, organization, element name
    // and parent profile, yet still refers to the software identity HHRC_ID. Together with the 19
    // names above it accounts for the full count of 20.
    ASSERT_EQ(byId.count("QVK:VexKit Cmd_1.0"), 1u);
    expectProperties(*byId["QVK:VexKit Cmd_1.0"],
                     {{"InstanceID", text("QVK:VexKit Cmd_1.0")},
                      {"RegisteredName", text("VexKit Cmd")},
                      {"RegisteredVersion", text("1.0")},
                      {"RegisteredOrganization", uint16("1")},
                      {"AdvertiseTypes", uint16s({"3"})},
                      {"ElementName", text("VexKit Cmd SubProfile")},
                      {"RegisteredProfile_InstanceID", text("QVK:Morvath Support_1.0")},
                      {"SoftwareIdentity_InstanceID", text(HHRC_ID)},
                      {"OtherRegisteredOrganization", text("Morvath")}});
}

TEST_F(InteropProviderTest, SingleSubProfileLookUp) {
    Provider* p = provider("QVK_RegisteredSubProfile");
    EXPECT_NE(p->getInstance(request("QVK_RegisteredSubProfile", "QVK:Fan_1.2.0")), nullptr);
    // A valid subprofile key under the profile class finds nothing, as the provider checks the
    // class as well as the key.
    EXPECT_EQ(p->getInstance(request("QVK_RegisteredProfile", "QVK:Fan_1.2.0")), nullptr);
    // This is the InstanceID of the profile named "Fan"; the subprofile of that name has version
    // 1.2.0, so the two must not be mixed up.
    EXPECT_EQ(p->getInstance(request("QVK_RegisteredSubProfile", "QVK:Fan_1.0.0")), nullptr);
    EXPECT_EQ(p->getInstance(request("QVK_RegisteredSubProfile", "qvk:fan_1.2.0")), nullptr);
    EXPECT_EQ(p->getInstance(request("QVK_RegisteredSubProfile", "")), nullptr);
    // A path without InstanceID names no subprofile, as the profiles' own answer.
    CimObjectPath noKey;
    noKey.setClassName("QVK_RegisteredSubProfile");
    EXPECT_EQ(p->getInstance(noKey), nullptr);
}

TEST_F(InteropProviderTest, SoftwareIdentityIsTheProviderItself) {
    Provider* p = provider("QVK_SoftwareIdentity");
    ASSERT_NE(p, nullptr);
    auto const instances = p->enumerateInstances(CimObjectPath());
    ASSERT_EQ(instances->size(), 1u);
    // RegProfile_InstanceID joins its parts with "+", unlike the "QVK:name_version" form of the
    // other references, so it doesn't equal the InstanceID of any profile in the table.
    expectProperties(*instances->front(),
                     {{"InstanceID", text(HHRC_ID)},
                      {"Name", text("Morvath QELA CIM Provider")},
                      {"VersionString", text(QVK_PROJECT_VERSION)},
                      {"Manufacturer", text("Morvath Corporation")},
                      {"AdvertiseTypes", uint16s({"5"})},
                      {"RegProfile_InstanceID", text("SNIA+Host Hardware RAID Controller+1.2.0")}});
    // The build sets the version text from the project's version.
    EXPECT_FALSE(env::VERSION_STRING.empty());
    // Equality alone would also hold if both texts were empty, which is why the check before it is
    // needed.
    EXPECT_EQ(env::VERSION_STRING, QVK_PROJECT_VERSION);
    EXPECT_EQ(p->instanceNames(CimObjectPath())->size(), 1u);
    EXPECT_NE(p->getInstance(request("qvk_softwareidentity", HHRC_ID)), nullptr);
    EXPECT_EQ(p->getInstance(request("QVK_RegisteredProfile", HHRC_ID)), nullptr);
    // Class and key are right here, so it is the foreign host that makes the look-up fail.
    EXPECT_EQ(p->getInstance(CimObjectPath("elsewhere.invalid", "", "QVK_SoftwareIdentity",
                                           request("", HHRC_ID).getKeys())),
              nullptr);
    EXPECT_EQ(SoftwareIdentityProvider::getId(), HHRC_ID);
    // Requests the class does not serve keep the Provider defaults.
    EXPECT_THROW(p->deleteInstance(request("QVK_SoftwareIdentity", HHRC_ID)), cim::adap::CimException);
}

} // namespace
