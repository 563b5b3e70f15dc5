// Connector, self-check settings, generated settings (persisted), command parameters and the
// controller event record.

#include "tests/vxk/VxkTestSupport.h"

#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/CommandParameters.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Connector.h"
#include "vxk/dtype/GeneratedStorageSetting.h"
#include "vxk/dtype/SelfCheckSettings.h"
#include "vxk/dtype/VxkEvent.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

using computl::Util;
using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;
using vxktest::intOf;
using vxktest::strOf;
using vxktest::textOid;

// The connector table as the firmware returns it; the second entry follows the first directly.
_QV_SAS_CONNECTORS connectorTable() {
    // Zero-initialised, so the four bytes of "NEXT" below are followed by a terminator.
    _QV_SAS_CONNECTORS table{};
    table.connectorCount = 2;
    table.entries[0].sasConnectorLocation = 0x21;
    table.entries[0].sasConnectorMuxIndex = 3;
    std::memcpy(table.entries[0].sasConnectorName, "Port 0 - 3 SFF-8643", 16);  // all 16 bytes, no zero
    table.entries[1].sasConnectorLocation = 0x7F;
    std::memcpy(table.entries[1].sasConnectorName, "NEXT", 4);
    return table;
}

TEST(Connector, FillsFromAnEntryWithoutReadingPastIt) {
    vxktest::TestSystem system(textOid("sys"));
    _QV_SAS_CONNECTORS table = connectorTable();
    OID oid = Util::makeOid(system.getOID(), "Controller 0:Connector0");
    vxk::dtype::Connector full(oid, &system, 0, table.entries[0], 0);
    // The name field has no terminating zero, so the text must end after its 16 bytes, in the
    // middle of "SFF-8643".
    EXPECT_EQ("Port 0 - 3 SFF-8", strOf(full, 3));
    EXPECT_EQ("33", intOf(full, 0));
    EXPECT_EQ("3", intOf(full, 2));
    EXPECT_EQ("0", intOf(full, 4));
    EXPECT_EQ("sys", strOf(full, 5));
    EXPECT_EQ(nullptr, full.getAttribute(1));  // the reserved bytes are never stored
    // The two parts are joined without a separator: 3 + 23 characters and the closing zero make 27
    // bytes. The explicit length keeps that zero in the expected string.
    EXPECT_EQ(std::string("sysController 0:Connector0\0", 27), vxktest::oidBytes(full.getOID()));

    vxk::dtype::Connector second(textOid("c1"), &system, 0, table.entries[1], 1);
    EXPECT_EQ("NEXT", strOf(second, 3));
    EXPECT_EQ("1", intOf(second, 4));
    // Compares pointers: both lookups must return the same object, not an equal copy.
    EXPECT_EQ(full.getAttribute(3), full.getAttributeByName("sasConnectorName"));
    // The name table still knows id 1, though the object holds no value for it.
    EXPECT_STREQ("sasConnectorReserved", full.getAttributeName(1));
}

TEST(SelfCheckSettings, DefaultsAndInstanceId) {
    vxk::dtype::SelfCheckSettings settings(textOid("sc"), nullptr, "  Quorvan:SC 7 ");
    EXPECT_EQ("  Quorvan:SC 7 ", strOf(settings, 0));  // unchanged, blanks included
    EXPECT_EQ("Quorvan self-check diagnostic", strOf(settings, 1));
    EXPECT_EQ("4", strOf(settings, 2));
    EXPECT_EQ("5", strOf(settings, 3));
    EXPECT_EQ(settings.getAttribute(3), settings.getAttributeByName("LoopControlParameter"));

    vxk::dtype::SelfCheckSettings bare(textOid("sc2"), nullptr);
    // Without an instance id the attribute is absent, not an empty string.
    EXPECT_EQ(nullptr, bare.getAttribute(0));
}

// A row's position in the table is not its id: row 0 holds id 18 and row 19 holds id 17.
// getAttributeName takes the id, so 19 gives arrayRef, while 17, the id in the last row, gives
// pData.
TEST(CommandParameters, TableOrderPutsTheOidFirst) {
    vxk::dtype::CommandParameters request(textOid("cp"), nullptr);
    EXPECT_EQ(20, vxk::dtype::CommandParameters::numAttributes);
    EXPECT_EQ(18, vxk::dtype::CommandParameters::attributeNames[0].id);
    EXPECT_EQ(17, vxk::dtype::CommandParameters::attributeNames[19].id);
    EXPECT_STREQ("arrayRef", request.getAttributeName(19));
    EXPECT_STREQ("pData", request.getAttributeName(17));
    // One past the highest id gives an empty string, not null.
    EXPECT_STREQ("", request.getAttributeName(20));
    request.addAttribute(18, Util::makeStringValue("cp"));
    // The name stands in row 0 but its value is stored under 18; a lookup that used the row as the
    // key would miss it.
    EXPECT_EQ(request.getAttribute(18), request.getAttributeByName("commandParametersOid"));
}

TEST(VxkEvent, RecordOfAControllerEvent) {
    OID oid = Util::makeOid(static_cast<char const*>(nullptr), "VxkEvent");
    vxk::dtype::VxkEvent event(oid, 4711, 0x71, 2, 3, 0x2A3B4C5D, "Drive failed", true, 1, 2, 9,
                               std::vector<int>{5, -1}, std::vector<std::string>{"PD 05"});
    EXPECT_EQ(nullptr, event.getTopLevelSystem());
    // The event keeps the id at the length makeOid gave it; nothing is appended to make it unique.
    EXPECT_EQ(Util::makeOid(static_cast<char const*>(nullptr), "VxkEvent").getDataLen(), event.getOID().getDataLen());
    EXPECT_EQ(4711, event.getSeqNum());
    EXPECT_EQ("true", event.getNonPersistent());
    EXPECT_EQ("1", event.getCtrlId());
    EXPECT_EQ("2", event.getLocaleCode());
    EXPECT_EQ("9", event.getArgType());
    // The integer arguments come back as decimal text, sign included.
    EXPECT_EQ((std::vector<std::string>{"5", "-1"}), event.getArgsUnion());
    EXPECT_EQ("", event.getTimeStampText());
    // Null here, where CommandParameters gives an empty string for an id it does not know.
    EXPECT_EQ(nullptr, event.getAttributeName(0));

    vxk::dtype::VxkEvent empty(oid);
    // -1 marks sequence number, code and severity as not set; the time stamp starts at 0 instead.
    EXPECT_EQ(-1, empty.getSeqNum());
    EXPECT_EQ(-1, empty.getCode());
    EXPECT_EQ(-1, empty.getSeverity());
    EXPECT_EQ(0, empty.getTimeStamp());
    EXPECT_EQ("false", empty.getNonPersistent());
    EXPECT_TRUE(empty.getArgsUnion().empty());
}

class Persistence : public vxktest::RepositoryFixture {};

TEST_F(Persistence, GeneratedSettingsSurviveARestartOthersDoNot) {
    vxktest::TestSystem* system = addSystem("Sys");
    OID settingOid = Util::makeOid(system->getOID(), ":GSS 1");
    auto* setting = new vxk::dtype::GeneratedStorageSetting(settingOid, system);
    for (int key = 0; key < vxk::dtype::GeneratedStorageSetting::numAttributes; ++key)
        setting->addAttribute(key, Util::makeStringValue(("value " + std::to_string(key)).c_str()));
    // Must follow the loop, which would otherwise replace it with "value 2". The integer among the
    // strings shows whether a value's type survives storage.
    setting->addAttribute(2, new fwk::dtype::IntegralValue(4LL));
    vxktest::commitCreation(setting);

    _QV_SAS_CONNECTORS table = connectorTable();
    // Connector and request are committed in the same way as the setting, so their absence after
    // the restart comes from their type and not from a skipped commit.
    vxktest::commitCreation(new vxk::dtype::Connector(textOid("Sys:Conn"), system, 0, table.entries[0], 0));
    auto* request = new vxk::dtype::CommandParameters(textOid("Sys:Cmd"), system);
    request->addAttribute(1, new fwk::dtype::IntegralValue(6LL));
    vxktest::commitCreation(request);

    // Copied as text before the restart, because system and setting are dangling pointers
    // afterwards.
    std::string const systemOid = system->getOID().toStr(true);
    restart();  // frees every object of the old repository

    RepositoryObject* back = fwk::rep::RepositoryQueryIntf::getInstance(settingOid, false);
    ASSERT_NE(nullptr, back);
    auto* restored = dynamic_cast<vxk::dtype::GeneratedStorageSetting*>(back);
    ASSERT_NE(nullptr, restored);
    ASSERT_NE(nullptr, restored->getTopLevelSystem());
    // The system is a new object too, so it is compared by its id text, not by address.
    EXPECT_EQ(systemOid, restored->getTopLevelSystem()->getOID().toStr(true));
    int stored = 0;
    // Adds 1 for each attribute that is set; ids 0 to 31 were all filled, hence 32.
    restored->forEachAttribute([&](int, fwk::dtype::Attribute* a) { stored += a != nullptr; });
    EXPECT_EQ(32, stored);
    EXPECT_EQ("value 0", strOf(*restored, 0));
    EXPECT_EQ("4", intOf(*restored, 2));
    EXPECT_EQ("value 31", strOf(*restored, 31));
    EXPECT_STREQ("IsSpan", restored->getAttributeName(31));

    EXPECT_EQ(nullptr, fwk::rep::RepositoryQueryIntf::getInstance(textOid("Sys:Conn"), false));
    EXPECT_EQ(nullptr, fwk::rep::RepositoryQueryIntf::getInstance(textOid("Sys:Cmd"), false));
}

} // namespace
