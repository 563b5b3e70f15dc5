// The foreign-configuration import classes: the service's three methods through the CIM host on
// the simulated card and the integrated-RAID stand-in, and the conversion of the controller's
// importable-configuration records into instances, including a foreign array with no drive.

#include "tests/cim/smi13/ControllerProviderFixture.h"

#include "cim/prov/smi13/dod/import/ImportableConfigurationProvider.h"
#include "env/Trace.h"
#include "tests/env/EnvSandbox.h"

namespace ctrltest {
namespace {

using cim::prov::smi13::dod::import::ImportableConfigurationProvider;
using Configuration = vxk::dtype::InternalController::_ImportableConfiguration;

// The tests use these codes to count, read back or fail one kind of card command, so a status
// injected on the import leaves the scan and the clear alone.
constexpr uint32_t OP_FOREIGN_SCAN = 0x04060100;
constexpr uint32_t OP_FOREIGN_IMPORT = 0x04060400;
constexpr uint32_t OP_FOREIGN_CLEAR = 0x04060500;
constexpr uint32_t OP_FOREIGN_KEY = 0x01150800;
// This is a drive attribute's id, not a state: the tests set it to 1 on a drive to make a foreign
// key applicable.
constexpr int DRIVE_SECURED_BY_FOREIGN_LOCK = 63;
// Offset in a recorded key command where the key's text begins; check that the record is longer
// than this before reading there.
constexpr std::size_t MBOX = 12;

// The service's path; `systemClass` is its controller's system class (the service answers only to
// its own keys).
std::string importPath(const std::string& sas, const std::string& systemClass = "QVK_QuorvanHBA") {
    // Both arguments go into the path unescaped, so neither may hold a quote. The default system
    // class fits controller 0 only; callers for the other families pass their own.
    return "root/qvk:QVK_ImportableStorageService.CreationClassName=\"QVK_ImportableStorageService\","
           "Name=\"Importable Storage Service\",SystemCreationClassName=\"" + systemClass + "\",SystemName=\"" + sas +
           "\"";
}

// One service per controller, named by its controller's SAS address and system class.
TEST_F(ControllerProviderTest, ImportServiceIsNamedByItsControllersSystemClass) {
    struct Row {
        const char* family;
        uint32_t id;
        const char* systemClass;
    };
    Row const rows[] = {{"controller line", 0, "QVK_QuorvanHBA"},
                        {"integrated RAID", IR_ID, "QVK_IntegratedRAID"},
                        {"initiator-target", IT_ID, "QVK_InitiatorTargetController"}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.family);
        std::string const service = instanceOf("QVK_ImportableStorageService", sasOf(row.id));
        ASSERT_NE("", service);
        // The closing quote is part of the text searched for, so a longer class name with the same
        // beginning does not match.
        EXPECT_TRUE(contains(pathOf(service), std::string("SystemCreationClassName=\"") + row.systemClass + "\""))
            << pathOf(service);
        EXPECT_EQ(sasOf(row.id), prop(service, "SystemName"));
        EXPECT_EQ("QVK_ImportableStorageService", prop(service, "CreationClassName"));
        EXPECT_EQ("Importable Storage Service", prop(service, "Name"));
        EXPECT_EQ("Importable Storage Service", prop(service, "ElementName"));
    }
}

// The steps share the card's state: each call without arguments must bring the count of foreign
// configurations to 0, whether it was 2 or 1. The method names are spelled in different cases on
// purpose, since they must match regardless of case.
TEST_F(ControllerProviderTest, ImportAndClearTakeEveryForeignConfigurationOfTheController) {
    std::string const path = importPath(sasOf(0));
    EXPECT_EQ("0", invoke(path, "importconfiguration", {}));  // nothing foreign: nothing to do
    setForeignConfigs(0, 2);
    EXPECT_EQ("0", invoke(path, "ImportConfiguration", {}));
    EXPECT_EQ(0u, foreignConfigs(0));
    setForeignConfigs(0, 1);
    EXPECT_EQ("0", invoke(path, "CLEARCONFIGURATION", {}));
    EXPECT_EQ(0u, foreignConfigs(0));
    // The total is 1 although two imports ran earlier, so an import must not send the clear
    // command.
    EXPECT_EQ(1u, dcmdCount(0, OP_FOREIGN_CLEAR));

    struct Case {
        const char* name;
        std::string path;
        const char* method;
        std::vector<std::string> args;
        const char* expected;
    };
    // Naming a single configuration answers 5 on the controller line, but the initiator-target
    // import names one too and answers 1, so the family is judged before the arguments. A
    // shortened method name must not be taken for the full one.
    Case const cases[] = {
        {"one configuration named", path, "importconfiguration", {"Config=Array 1"}, "5"},
        {"clear one named", path, "clearconfiguration", {"Config=Array 1"}, "5"},
        {"initiator-target import", importPath(sasOf(IT_ID), "QVK_InitiatorTargetController"), "importconfiguration",
         {"Config=Array 1"}, "1"},
        {"initiator-target clear", importPath(sasOf(IT_ID), "QVK_InitiatorTargetController"), "clearconfiguration",
         {}, "1"},
        {"prefix of a name", path, "importconfig", {}, "1"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, invoke(c.path, c.method, c.args));
    }

    // The controller's refusals.
    setForeignConfigs(0, 1);
    // The foreign configuration set just above is needed here: with nothing foreign, the import
    // answers 0, as at the start of the test. Status 59 becomes 4097 for an import, but 4 for the
    // clear further down.
    adaptertest::SimCard::get().injectStatus(0, OP_FOREIGN_IMPORT, 59, 1);
    EXPECT_EQ("4097", invoke(path, "importconfiguration", {}));
    // The count of 2 covers both calls below, as import and clear each scan before acting.
    adaptertest::SimCard::get().injectStatus(0, OP_FOREIGN_SCAN, 0x01, 2);
    EXPECT_EQ("4", invoke(path, "importconfiguration", {}));
    EXPECT_EQ("4", invoke(path, "clearconfiguration", {}));
    adaptertest::SimCard::get().injectStatus(0, OP_FOREIGN_CLEAR, 59, 1);
    EXPECT_EQ("4", invoke(path, "clearconfiguration", {}));
    // An unknown controller fails the request itself with CIM status 6 (not found), so the host is
    // called directly to read the status and not a method's return value.
    EXPECT_EQ(6, m_Host->invokeMethod(importPath("unknown"), "importconfiguration", {}).rc);
}

TEST_F(ControllerProviderTest, ForeignSecurityKeyIsCheckedBeforeTheControllerAndNeverTraced) {
    std::string const path = importPath(sasOf(0));
    // Tracing is at its most talkative and the old log is removed, so the search at the end covers
    // what these calls write.
    env::Trace::setLevel(env::TRACE_VERBOSE, env::DEVICE_ALL);
    envtest::removeLog();
    std::string const key = "Foreign-Secret-1234";
    // One character more than the longest key accepted, which is the 32 characters sent further
    // down.
    std::string const tooLong(33, 'F');

    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* expected;
    };
    // The empty key passes the key's check and finds no drive to unlock.
    Case const refused[] = {{"no key", {}, "5"},
                            {"empty key", {"SecurityKey="}, "5"},
                            {"NULL key", {"SecurityKey:null="}, "5"},
                            {"33 characters", {"SecurityKey=" + tooLong}, "5"},
                            {"no foreign-locked drive", {"SecurityKey=" + key}, "5"}};
    // No drive carries the foreign lock yet, so even a well-formed key ends in 5.
    for (Case const& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, invoke(path, "SetForeignSecurityKey", c.args));
    }
    // All the refusals above were decided without sending a key command to the card.
    EXPECT_EQ(0u, dcmdCount(0, OP_FOREIGN_KEY));

    // From here on a drive needs the key, so the empty keys refused above now reach the controller
    // and answer 0.
    setFirstDriveAttribute(0, DRIVE_SECURED_BY_FOREIGN_LOCK, 1);
    // The empty key, given as NULL or as an empty text, is the controller's to judge.
    for (std::string const& empty : {std::string("SecurityKey:null="), std::string("SecurityKey=")}) {
        SCOPED_TRACE(empty);
        // The count is read anew for each form of the empty key, so the check is for exactly one
        // more command per call.
        uint32_t const sentBefore = dcmdCount(0, OP_FOREIGN_KEY);
        EXPECT_EQ("0", invoke(path, "setforeignsecuritykey", {empty}));
        EXPECT_EQ(sentBefore + 1, dcmdCount(0, OP_FOREIGN_KEY));
        std::vector<uint8_t> const field = lastDcmd(0, OP_FOREIGN_KEY);
        ASSERT_GT(field.size(), MBOX);
        EXPECT_EQ(0, field[MBOX]) << "the key field holds no text";
    }
    std::string const exact(32, 'E');
    ASSERT_EQ("0", invoke(path, "setforeignsecuritykey", {"SecurityKey=" + exact}));
    // The 19-character key must go last, because the record read next is that of the latest key
    // command. It fills bytes 12 to 30, so the record must be longer than 31 bytes.
    ASSERT_EQ("0", invoke(path, "setforeignsecuritykey", {"SecurityKey=" + key}));
    std::vector<uint8_t> const sent = lastDcmd(0, OP_FOREIGN_KEY);
    ASSERT_GT(sent.size(), MBOX + key.size());
    EXPECT_EQ(key, std::string(sent.begin() + MBOX, sent.begin() + MBOX + key.size()));
    // The same status that gives 4 when a scan fails gives 3 when the key command fails.
    adaptertest::SimCard::get().injectStatus(0, OP_FOREIGN_KEY, 0x01, 1);
    EXPECT_EQ("3", invoke(path, "setforeignsecuritykey", {"SecurityKey=" + key}));

    // Another family has no foreign-key operation; a key for no controller fails after its checks.
    setFirstDriveAttribute(IR_ID, DRIVE_SECURED_BY_FOREIGN_LOCK, 1);
    EXPECT_EQ("4", invoke(importPath(sasOf(IR_ID), "QVK_IntegratedRAID"), "setforeignsecuritykey", {"SecurityKey=" + key}));

    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
    std::vector<std::string> const lines = envtest::logLines();
    // Without this check an empty log would let the loop below pass without testing anything.
    EXPECT_FALSE(lines.empty());
    // The refused 33-character key is searched for as well, since a refusal could also write its
    // argument to the trace.
    for (auto const& line : lines) {
        EXPECT_FALSE(contains(line, key)) << line;
        EXPECT_FALSE(contains(line, exact)) << line;
        EXPECT_FALSE(contains(line, tooLong)) << line;
    }
}

TEST_F(ControllerProviderTest, ImportableConfigurationNamesNeedASasAddressBetweenTwoSpaces) {
    // One space, no space, and two spaces around an address no controller has: each must end in
    // "not found".
    for (std::string const id : {"Array 5", "Array5", "Array nobody 5"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(6, m_Host->getInstance("root/qvk:QVK_ImportableConfiguration.InstanceID=\"" + id + "\"").rc);
    }
    // The card's foreign configurations add nothing to its current one: no instance.
    setForeignConfigs(0, 1);
    cimhost::Answer const all = instances("QVK_ImportableConfiguration");
    EXPECT_EQ(0, all.rc) << all.message;
    EXPECT_TRUE(all.items.empty());
}

// ---------------------------------------------------------------- records to instances

// Drive references: device id in the low 16 bits, sequence number in the high 16.
constexpr uint32_t R1 = 2u * 65536u + 3u;
// R2 is 196612, that is device 4 with sequence number 3. Instance names carry this whole number in
// decimal, not the device id alone.
constexpr uint32_t R2 = 3u * 65536u + 4u;
constexpr uint32_t R3 = 1u * 65536u + 9u;

// A configuration of one array of two present drives and one missing, one array whose drives are
// all missing, and one spare; the records are the conversion's to free.
void fill(Configuration& configuration) {
    auto* present = new vxk::dtype::InternalController::_ImportableArray();
    present->arrayRef = 1;
    present->drives = {R1, R2};
    present->missingDrives = 1;
    // This array counts three missing drives but lists none present, which is the case the
    // conversion has to leave out.
    auto* gone = new vxk::dtype::InternalController::_ImportableArray();
    gone->arrayRef = 2;
    gone->missingDrives = 3;
    auto* spare = new vxk::dtype::InternalController::_ImportableSpare();
    spare->deviceId = R3;
    configuration.arrays = {present, gone};
    configuration.spares = {spare};
}

// `ok` tells whether the id could be read, not whether something was found: a well-formed id
// without a match gives true and no instances.
struct Built {
    bool ok = false;
    std::vector<cim::adap::CimPropertyMap> instances;
};

// Runs the conversion as a request would: an empty id asks for every instance, any other for the
// one it names. Key and other properties are collected into one map per object.
Built build(const std::string& instanceId) {
    ImportableConfigurationProvider provider(nullptr);
    Configuration configuration;
    fill(configuration);
    fwk::rep::RepositoryObjectList details;
    Built built;
    built.ok = ImportableConfigurationProvider::detailsFromConfiguration("SAS1", configuration, instanceId, details,
                                                                        "test");
    EXPECT_TRUE(configuration.arrays.empty() && configuration.spares.empty());  // taken over and freed
    for (auto* object : details) {
        cim::adap::CimPropertyMap properties;
        provider.populateKeyAttributes(properties, object);
        provider.populateNonKeyAttributes(properties, object);
        built.instances.push_back(properties);
    }
    // The detail objects are released only after the loop has read them; the property maps in
    // `built` are kept separately.
    provider.do_cleanup(&details);
    return built;
}

// A missing property and a NUL one both read as "<nul>". A collection is joined in braces, so an
// empty one reads "{}" and stays distinct from NUL.
std::string text(const cim::adap::CimPropertyMap& properties, const std::string& name) {
    auto const it = properties.find(name);
    if (it == properties.end() || it->second.isNul())
        return "<nul>";
    if (it->second.isCollection()) {
        std::string joined;
        for (auto const& t : it->second.getValueCollection())
            joined += (joined.empty() ? "" : ",") + t;
        return "{" + joined + "}";
    }
    return it->second.getValue();
}

TEST(ImportableConfigurationRecords, EveryArrayWithADriveAndEverySpareBecomesOneInstance) {
    Built const all = build("");
    ASSERT_TRUE(all.ok);
    // The array without any present drive has nothing to be named by, and is left out.
    ASSERT_EQ(2u, all.instances.size());
    // Arrays come before spares in the result, and the indexes here rely on it. The array is named
    // by its first drive, giving "Array SAS1 131075".
    auto const& array = all.instances[0];
    EXPECT_EQ("Array SAS1 " + std::to_string(R1), text(array, "InstanceID"));
    EXPECT_EQ("Foreign Configuration: " + std::to_string(R1), text(array, "ElementName"));
    EXPECT_EQ("SAS1", text(array, "SystemName"));
    EXPECT_EQ("1", text(array, "MissingExtentCount"));
    EXPECT_EQ("4", text(array, "ElementType"));
    EXPECT_EQ("{" + std::to_string(R1) + "," + std::to_string(R2) + "}", text(array, "DriveRef"));
    auto const& spare = all.instances[1];
    EXPECT_EQ("Spare SAS1 " + std::to_string(R3), text(spare, "InstanceID"));
    EXPECT_EQ("6", text(spare, "ElementType"));
    EXPECT_EQ("0", text(spare, "MissingExtentCount"));
    EXPECT_EQ("{" + std::to_string(R3) + "}", text(spare, "DriveRef"));
}

TEST(ImportableConfigurationRecords, OneInstanceIsFoundByAnyOfItsDrives) {
    struct Case {
        std::string id;
        bool ok;
        std::size_t count;
        std::string instanceId;
    };
    // An array found by its second drive keeps the drive asked for in its InstanceID, not the
    // first one. The leading word must fit the kind of record: R1 belongs to an array, so asking
    // for it as a spare finds nothing. An id holding both words is answered as an array.
    Case const cases[] = {
        {"Array SAS1 " + std::to_string(R2), true, 1, "Array SAS1 " + std::to_string(R2)},
        {"Spare SAS1 " + std::to_string(R3), true, 1, "Spare SAS1 " + std::to_string(R3)},
        {"Spare SAS1 " + std::to_string(R1), true, 0, ""},
        {"Array Spare SAS1 " + std::to_string(R1), true, 1, "Array SAS1 " + std::to_string(R1)},
        {"Other SAS1 " + std::to_string(R1), true, 0, ""},
        {"Array SAS1 0", true, 0, ""},  // the array without drives cannot be named either
        {"NoSpace", false, 0, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.id);
        Built const one = build(c.id);
        EXPECT_EQ(c.ok, one.ok);
        // This must stop the test on a wrong count, because the first instance is read right after
        // it.
        ASSERT_EQ(c.count, one.instances.size());
        if (c.count == 1) {
            EXPECT_EQ(c.instanceId, text(one.instances[0], "InstanceID"));
        }
    }
}

TEST(ImportableConfigurationRecords, AnArrayWithoutDrivesLeavesDriveRefNul) {
    ImportableConfigurationProvider provider(nullptr);
    ImportableConfigurationProvider::ImportableConfigurationDetails details;
    details.sasAddress = "S";
    details.configId = "7";
    details.missingExtentCount = "2";
    // The detail lives on the stack here, so it must not be passed to the provider's cleanup as
    // the converted ones are.
    cim::prov::kit::Detail<ImportableConfigurationProvider::ImportableConfigurationDetails> detail(details);
    cim::adap::CimPropertyMap properties;
    provider.populateNonKeyAttributes(properties, &detail);
    // Without drives the property is NUL, not an empty collection, which would read "{}".
    EXPECT_EQ("<nul>", text(properties, "DriveRef"));
    EXPECT_EQ("Foreign Configuration: 7", text(properties, "ElementName"));
}

} // namespace
} // namespace ctrltest
