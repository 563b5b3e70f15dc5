// The storage class pattern: table look-ups, OIDs and values of computl::Util, the controller
// filters, the relation object and the typed repository queries.

#include "tests/vxk/VxkTestSupport.h"
#include "tests/vxk/CtrlRecordBuilder.h"

#include "env/QelaException.h"
#include "env/Trace.h"
#include "tests/env/EnvSandbox.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/ReferenceValue.h"
#include "fwk/dtype/StringValue.h"
#include "vxk/dtype/ComponentRelation.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Connector.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/GeneratedStorageSetting.h"
#include "vxk/dtype/SelfCheckSettings.h"
#include "vxk/serv/VexKtRepositoryIntf.h"

#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

using computl::Util;
using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;
using vxk::dtype::Controller;
using vxktest::oidBytes;
using vxktest::textOid;

// ---- attribute tables ----

TEST(AttributeTable, ControllerNameLookupsFollowTableOrder) {
    Controller c(textOid("ctrl"), nullptr);
    struct Row {
        int id;
        char const* name;
    } const rows[] = {
        {59, "maxStripesPerIo"}, {237, "maxHANodes"}, {188, "supportOddEveninRAID1E"}, {248, ""},
        {2, "pciSubVendorId"},   {169, "pciSubVendorId"}, {0, "pciVendorId"}, {275, "DLCSupported"},
        {18, "imageComponentName"}, {205, ""}, {-1, ""},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.id);
        ASSERT_NE(nullptr, c.getAttributeName(row.id));
        EXPECT_STREQ(row.name, c.getAttributeName(row.id));
    }
    EXPECT_EQ(266, Controller::numAttributes);
    // Row index and id agree up to row 58 only.
    EXPECT_EQ(58, Controller::attributeNames[58].id);
    EXPECT_EQ(237, Controller::attributeNames[59].id);
}

TEST(AttributeTable, GetAttributeByNameTakesTheFirstRowsId) {
    Controller c(textOid("ctrl"), nullptr);
    c.addAttribute(188, new fwk::dtype::IntegralValue(1LL));
    c.addAttribute(2, new fwk::dtype::IntegralValue(0x1234LL));
    c.addAttribute(169, new fwk::dtype::IntegralValue(0x9999LL));

    EXPECT_EQ(c.getAttribute(188), c.getAttributeByName("treatR1EAsR10"));
    EXPECT_EQ(c.getAttribute(188), c.getAttributeByName("supportOddEveninRAID1E"));
    EXPECT_EQ(c.getAttribute(2), c.getAttributeByName("pciSubVendorId"));
    EXPECT_EQ(nullptr, c.getAttributeByName("PCISUBVENDORID"));   // exact comparison
    EXPECT_EQ(nullptr, c.getAttributeByName("maxLDs"));           // row, but nothing stored
    EXPECT_EQ(nullptr, c.getAttributeByName("noSuchAttribute"));
    EXPECT_EQ(nullptr, c.getAttributeByName(nullptr));
}

TEST(AttributeTable, DeepCopyKeepsTheClassAndAttributes) {
    vxktest::TestSystem system(textOid("sys"));
    vxk::dtype::SelfCheckSettings settings(textOid("sc"), &system, "inst-1");
    std::unique_ptr<fwk::dtype::Component> copy(settings.deepCopy(false));
    ASSERT_NE(nullptr, dynamic_cast<vxk::dtype::SelfCheckSettings*>(copy.get()));
    EXPECT_EQ(&system, copy->getTopLevelSystem());
    EXPECT_EQ("inst-1", vxktest::strOf(*copy, 0));
    EXPECT_STREQ("LoopControl", copy->getAttributeName(2));

    std::unique_ptr<fwk::dtype::Component> bare(settings.deepCopy(true));
    ASSERT_NE(nullptr, dynamic_cast<vxk::dtype::SelfCheckSettings*>(bare.get()));
    EXPECT_EQ(nullptr, bare->getAttribute(0));
}

// ---- OIDs ----

TEST(MakeOid, TextFormsCountTheirZeroByte) {
    OID a = Util::makeOid("Ctrl", "A");
    EXPECT_EQ(6, a.getDataLen());
    EXPECT_EQ(std::string("CtrlA\0", 6), oidBytes(a));
    EXPECT_EQ(2, Util::makeOid(static_cast<char const*>(nullptr), "A").getDataLen());

    OID chained = Util::makeOid(Util::makeOid("X", "Y"), "Z");
    EXPECT_EQ(std::string("XYZ\0", 4), oidBytes(chained));

    unsigned char const a2[] = {'a', 'b'};
    unsigned char const b2[] = {'c', 0, 'd'};
    EXPECT_EQ(std::string("abc\0d\0", 6), oidBytes(Util::makeOid(a2, 2, b2, 3)));
    EXPECT_EQ(std::string("c\0d\0", 4), oidBytes(Util::makeOid(nullptr, 5, b2, 3)));
}

TEST(MakeOid, OidBufDropsTheLastByteAndStopsAtZero) {
    EXPECT_EQ("XY", Util::makeOidBuf(Util::makeOid("X", "Y")));
    // The last byte is dropped whatever it is.
    EXPECT_EQ("AB", Util::makeOidBuf(OID("ABC", 3)));
    EXPECT_EQ("A", Util::makeOidBuf(OID(std::string("A\0BC", 4).data(), 4)));
    EXPECT_EQ("", Util::makeOidBuf(OID("Z", 1)));
}

TEST(MakeOid, BaseLengthLimits) {
    std::string const longest(255, 'q');
    EXPECT_EQ(longest, Util::makeOidBuf(textOid(longest)));            // 256 bytes with its zero
    EXPECT_EQ(longest + std::string("s\0", 2), oidBytes(Util::makeOid(textOid(longest), "s")));

    std::string const tooLong(256, 'q');
    EXPECT_EQ(1, vxktest::failureCode([&] { Util::makeOidBuf(textOid(tooLong)); }));
    EXPECT_EQ(1, vxktest::failureCode([&] { Util::makeOid(textOid(tooLong), "x"); }));
    EXPECT_EQ(1, vxktest::failureCode([&] { Util::makeOid(OID(), "x"); }));
    EXPECT_EQ(1, vxktest::failureCode([&] { Util::makeOid("p", nullptr); }));
    unsigned char const b[] = {'b'};
    EXPECT_EQ(1, vxktest::failureCode([&] { Util::makeOid(b, -1, b, 1); }));
    EXPECT_EQ(1, vxktest::failureCode([&] { Util::makeOid(b, 1, nullptr, 1); }));
}

TEST(MakeOid, RefusalIsTracedAtError) {
    env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
    envtest::removeLog();
    EXPECT_EQ(1, vxktest::failureCode([] { Util::makeOid(OID(), "x"); }));
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
    int traced = 0;
    for (std::string const& line : envtest::logLines())
        traced += line.find("ERROR") != std::string::npos &&
                  line.find("Util::makeOidBuf - OID base of length 0 refused") != std::string::npos;
    EXPECT_EQ(1, traced);
}

// ---- values ----

TEST(MakeValue, StringAndReferenceValues) {
    std::unique_ptr<fwk::dtype::StringValue> empty(Util::makeStringValue(static_cast<char const*>(nullptr)));
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(1, empty->getStrLen());
    EXPECT_EQ("", empty->getStrValue(false));

    std::unique_ptr<fwk::dtype::StringValue> text(Util::makeStringValue("abc"));
    EXPECT_EQ(4, text->getStrLen());
    EXPECT_EQ(fwk::dtype::ValueAttribute::KIND_STRING, text->getKind());
    EXPECT_EQ("abc", text->getStrValue(false));

    unsigned char const bytes[] = {'x', 'y', 'z'};
    EXPECT_EQ(nullptr, Util::makeStringValue(bytes, 0));
    EXPECT_EQ(nullptr, Util::makeStringValue(static_cast<unsigned char const*>(nullptr), 3));
    std::unique_ptr<fwk::dtype::StringValue> raw(Util::makeStringValue(bytes, 3));
    EXPECT_EQ(3, raw->getStrLen());
    EXPECT_EQ(0, std::memcmp(raw->getStrPointer(), "xyz", 3));

    EXPECT_EQ(nullptr, Util::makeReferenceValue(bytes, 0));
    EXPECT_EQ(nullptr, Util::makeReferenceValue(nullptr, 2));
    std::unique_ptr<fwk::dtype::ReferenceValue> ref(Util::makeReferenceValue(bytes, 2));
    EXPECT_EQ("xy", oidBytes(ref->getReferenceOID()));
    OID oid = Util::makeOid("P", "Q");
    std::unique_ptr<fwk::dtype::ReferenceValue> ref2(Util::makeReferenceValue(oid));
    EXPECT_EQ(std::string("PQ\0", 3), oidBytes(ref2->getReferenceOID()));
}

TEST(MakeValue, OidTextNeverReadsPastTheOid) {
    std::unique_ptr<fwk::dtype::StringValue> unterminated(Util::makeOidStringValue(OID("abcd", 4)));
    EXPECT_EQ("abcd", unterminated->getStrValue(false));
    std::unique_ptr<fwk::dtype::StringValue> none(Util::makeOidStringValue(OID()));
    EXPECT_EQ("", none->getStrValue(false));
    char const field[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ("wxyz", Util::fieldText(field, 4));
    EXPECT_EQ("wx", Util::fieldText(field, 2));
}

TEST(MakeValue, WwnTextHasNoLeadingZeros) {
    unsigned char const wwn[] = {0x50, 0x05, 0x0A, 0x00, 0xFF};
    EXPECT_EQ("505", Util::WwnBuftoString(wwn, 2));
    EXPECT_EQ("505A0FF", Util::WwnBuftoString(wwn, 5));
    EXPECT_EQ("", Util::WwnBuftoString(wwn, 0));
    EXPECT_EQ("", Util::WwnBuftoString(nullptr, 3));
}

// ---- controller filters ----

class ControllerFilter : public ::testing::Test {
protected:
    std::unique_ptr<Controller> make(char const* name, unsigned id, uint8_t maxLDs) {
        vxktest::CtrlRecords r;
        r.info.maxLDs = maxLDs;
        return r.build(textOid(name), nullptr, id);
    }
};

TEST_F(ControllerFilter, EachFilterRemovesOnlyItsControllers) {
    std::unique_ptr<Controller> raid = make("raid", 0x2000000, 64);
    std::unique_ptr<Controller> it = make("it", 0x2000001, 0);
    vxk::dtype::Connector other(textOid("conn"), nullptr);
    EXPECT_TRUE(it->isITControllerType());
    EXPECT_FALSE(raid->isITControllerType());

    std::list<RepositoryObject*> list{raid.get(), &other, it.get(), nullptr};
    Util::getFilteredIR2Ctrl(&list);
    EXPECT_EQ((std::list<RepositoryObject*>{raid.get(), &other, nullptr}), list);

    std::list<RepositoryObject*> list2{raid.get(), &other, it.get()};
    Util::getFilteredITCtrl(&list2);
    EXPECT_EQ((std::list<RepositoryObject*>{&other, it.get()}), list2);

    std::list<RepositoryObject*> empty;
    Util::getFilteredITCtrl(&empty);
    EXPECT_TRUE(empty.empty());
    Util::getFilteredIR2Ctrl(nullptr);
}

// ---- relation object ----

TEST(ComponentRelation, RecordsBothEnds) {
    vxktest::TestSystem system(textOid("Sys"));
    vxk::dtype::Connector first(textOid("Sys:C0"), &system);
    vxk::dtype::SelfCheckSettings second(OID("Sys:S", 5), &system);  // no zero byte
    vxk::dtype::ComponentRelation relation(textOid("Sys:R"), &system, &first, &second);

    EXPECT_EQ("Sys:C0", vxktest::strOf(relation, 0));
    EXPECT_EQ(typeid(vxk::dtype::Connector).name(), vxktest::strOf(relation, 1));
    EXPECT_EQ(fwk::dtype::ValueAttribute::KIND_BYTES, vxktest::kindOf(relation, 1));
    EXPECT_EQ("Sys:S", vxktest::strOf(relation, 2));
    EXPECT_EQ(typeid(vxk::dtype::SelfCheckSettings).name(), vxktest::strOf(relation, 3));
    EXPECT_EQ("Sys:R", vxktest::strOf(relation, 4));
    EXPECT_EQ("Sys", vxktest::strOf(relation, 5));
    EXPECT_STREQ("componentRelationOid", relation.getAttributeName(4));

    EXPECT_EQ(1, vxktest::failureCode([&] {
                  vxk::dtype::ComponentRelation bad(textOid("x"), &system, &first, nullptr);
              }));
}

// ---- typed queries ----

class TypedQueries : public vxktest::RepositoryFixture {};

TEST_F(TypedQueries, QueriesByClassSystemAndFamily) {
    using vxk::serv::VexKtRepositoryIntf;
    vxktest::TestSystem* qv = addSystem("qv");
    vxktest::TestSystem* ir2 = addSystem("ir2");
    vxktest::TestSystem* empty = addSystem("none");

    vxktest::CtrlRecords records;
    vxktest::commitCreation(records.build(textOid("qv:ctrl"), qv, 0x0).release());
    vxktest::commitCreation(records.build(textOid("ir2:ctrl"), ir2, 0x2000000).release());
    for (int i = 0; i < 3; ++i) {
        _QV_SAS_CONNECTOR_INFO entry{};
        vxktest::commitCreation(
            new vxk::dtype::Connector(Util::makeOid("qv:conn", std::to_string(i).c_str()), qv, 0, entry, i));
    }
    _QV_SAS_CONNECTOR_INFO entry{};
    vxktest::commitCreation(new vxk::dtype::Connector(textOid("ir2:conn"), ir2, 0, entry, 0));

    EXPECT_EQ(2u, vxktest::take(VexKtRepositoryIntf::getControllers()).size());
    EXPECT_EQ(3u, vxktest::take(VexKtRepositoryIntf::getConnectors(qv)).size());
    EXPECT_EQ(0u, vxktest::take(VexKtRepositoryIntf::getDrives(qv)).size());
    EXPECT_EQ(0u, vxktest::take(VexKtRepositoryIntf::getPools(qv)).size());

    Controller* c = VexKtRepositoryIntf::getController(ir2);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ("ir2:ctrl", vxktest::strOf(*c, Controller::KEY_CONTROLLER_OID));
    EXPECT_EQ(nullptr, VexKtRepositoryIntf::getController(empty));
    EXPECT_EQ(nullptr, VexKtRepositoryIntf::getBattery(qv));

    EXPECT_EQ(c, VexKtRepositoryIntf::getSpecificObject(textOid("ir2:ctrl")));
    EXPECT_EQ(nullptr, VexKtRepositoryIntf::getSpecificObject(textOid("nothing")));

    auto qvConnectors = vxktest::take(VexKtRepositoryIntf::getAllObjectsByControllerType(
        Controller::LIBTYPE_QV, typeid(vxk::dtype::Connector)));
    EXPECT_EQ(3u, qvConnectors.size());
    auto ir2Controllers = vxktest::take(
        VexKtRepositoryIntf::getAllObjectsByControllerType(Controller::LIBTYPE_IR2, typeid(Controller)));
    ASSERT_EQ(1u, ir2Controllers.size());
    EXPECT_EQ(c, ir2Controllers.front());
    fwk::rep::RepositoryObjectList* none =
        VexKtRepositoryIntf::getAllObjectsByControllerType(Controller::LIBTYPE_IR3, typeid(vxk::dtype::Connector));
    ASSERT_NE(nullptr, none);
    EXPECT_TRUE(vxktest::take(none).empty());

    EXPECT_EQ(1, vxktest::failureCode([] { VexKtRepositoryIntf::getDrives(nullptr); }));
}

} // namespace
