// The card, chip and product classes through the CIM host over the simulated card (controller-line
// controllers) and the integrated-RAID stand-in (integrated-RAID controller 0x02000000,
// initiator-target controller 0x02000001): what each shows of its controller, enclosure or drive,
// how a get finds its object, and the enclosure products' lifecycle indications.

#include "cim/prov/smi13/dod/physical/AssetSupport.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "tests/cim/DeliveredIndications.h"
#include "tests/cim/smi13/ControllerProviderFixture.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/env/ScopedTimeZone.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ctrltest {
namespace {

namespace physical = cim::prov::smi13::dod::physical;
using cimtest::copyOf;
using cimtest::inTransaction;
using cimtest::objectsOf;

// The addresses are spelled as the instance paths show them, without the "0x" that the topology
// texts carry. EDGE_TOPOLOGY and ENCLOSURE_TOPOLOGY both give their first controller the address
// of CARD_SAS, so the constant still names a controller after restart.
constexpr char CARD_SAS[] = "500605B000000000";
constexpr char IR_SAS[] = "500605B0000A0000";
constexpr char IT_SAS[] = "500605B0000B0000";

// Spells out both keys of the card's path, where get() sends just the keys its caller writes. The
// tag goes in unescaped, so it must not contain a quotation mark.
std::string cardPath(const std::string& tag) {
    return "root/qvk:QVK_PhysicalCard.CreationClassName=\"QVK_PhysicalCard\",Tag=\"" + tag + "\"";
}

// Adds a fixed time zone, a restart over another topology and look-ups by class and key to the
// controller fixture. The tests read instances as text and pick single properties out of them with
// prop, which yields "<absent>" for a property the instance does not carry.
class AssetProvidersTest : public ControllerProviderTest {
protected:
    void SetUp() override {
        ControllerProviderTest::SetUp();
        // The manufacture dates read as UTC midnight.
        m_Zone = std::make_unique<envtest::ScopedTimeZone>("UTC0");
    }
    void TearDown() override {
        // The zone ends before the base class takes the host down, the reverse of the order in
        // SetUp. Left to the destructor of the fixture, it would last beyond the base class's
        // TearDown.
        m_Zone.reset();
        ControllerProviderTest::TearDown();
    }
    // The host again over a fresh adapter, the simulated card with `topology` (the built-in one
    // when null).
    void restart(const char* topology) {
        stopHost();
        // The old sandbox is destroyed before its successor is built. The assignment alone would
        // construct the new one first, and two sandboxes would exist at the same time.
        m_Sandbox.reset();
        m_Sandbox = std::make_unique<adaptertest::AdapterSandbox>();
        if (topology != nullptr) {
            // ASSERT leaves only this function. After a refused topology the host is not started
            // again, the test is marked as failed, and the caller still carries on with its next
            // statement.
            ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(topology))
                << adaptertest::SimCard::get().lastError();
        }
        // Comes last because the host finds its controllers from whatever the card holds when it
        // starts; a topology loaded later would not be the one it discovered.
        startHost();
    }
    std::vector<std::string> all(const std::string& className) {
        cimhost::Answer const a = instances(className);
        // A failed enumeration is recorded but does not end the test; the caller then works with
        // whatever items came back, possibly none.
        EXPECT_EQ(0, a.rc) << className << ": " << a.message;
        return a.items;
    }
    // The one enumerated instance of `className` whose path holds `key`="value" ("" when not one).
    std::string one(const std::string& className, const std::string& key, const std::string& value) {
        // The search text includes the closing quotation mark, so a name ending in "_252_1" does
        // not match one ending in "_252_10". The left side is open: the key "Name" also fits the
        // end of "CreationClassName", so the value has to tell the two apart.
        std::vector<std::string> found;
        for (auto const& item : all(className))
            if (contains(pathOf(item), key + "=\"" + value + "\""))
                found.push_back(item);
        EXPECT_EQ(1u, found.size()) << className << " " << key << "=" << value;
        // With no match or several, the caller gets an empty text, so its property checks fail too
        // instead of silently reading an arbitrary one of the matches.
        return found.size() == 1 ? found.front() : std::string();
    }
    // The keys are passed as the caller spells them, quotation marks included, which lets a test
    // vary the case of a key, add blanks to a value or name a second key. Check rc before reading
    // items.at(0), which throws when the answer is empty.
    cimhost::Answer get(const std::string& className, const std::string& keys) {
        return m_Host->getInstance("root/qvk:" + className + "." + keys);
    }

    std::unique_ptr<envtest::ScopedTimeZone> m_Zone;
};

// The property names an instance text carries, in its order.
std::vector<std::string> propertyNames(const std::string& instance) {
    std::vector<std::string> names;
    // A property starts after a line break and two blanks and its name runs to " = ". For "X\n
    // Name = A" the break is at 1 and the separator at 8, so the name starts at 1 + 3 = 4 and has
    // 8 - 1 - 3 = 4 characters.
    std::string::size_type at = instance.find("\n  ");
    while (at != std::string::npos) {
        std::string::size_type const eq = instance.find(" = ", at);
        if (eq == std::string::npos)
            break;
        names.push_back(instance.substr(at + 3, eq - at - 3));
        // The next search starts at the separator just found, so a further " = " inside the value
        // is not taken for another property.
        at = instance.find("\n  ", eq);
    }
    return names;
}

// ---- what the default card shows ----

TEST_F(AssetProvidersTest, TheDefaultCardShowsItsBoardsMemoryCapabilitiesAndProducts) {
    std::string const card = one("QVK_PhysicalCard", "Tag", CARD_SAS);
    struct Row {
        const char* property;
        const char* value;
    };
    // Name and Description are a fixed text followed by the serial number. SKU reads "NULL" and
    // not "<absent>", so the property is part of the instance even though no stock number is
    // shown.
    for (Row const& r : std::vector<Row>{{"Caption", "Quorvan Adapter"},
                                         {"ElementName", "Quorvan_Adapter_500605B000000000"},
                                         {"Name", "QVK SAS RAID Adaptor SIM00000001"},
                                         {"Description", "QVK SAS RAID Adaptor SIM00000001"},
                                         {"SerialNumber", "SIM00000001"},
                                         {"SKU", "NULL"},
                                         {"PartNumber", "Sim RAID 8i"},
                                         {"Model", "Sim RAID 8i"},
                                         {"ManufactureDate", "20040110000000.000000+000"},
                                         {"Manufacturer", "QVK"},
                                         {"Version", "SIM-REV-"},
                                         {"CanBeFRUed", "true"},
                                         {"PackageType", "9"},
                                         {"HostingBoard", "false"},
                                         {"RemovalConditions", "3"}}) {
        EXPECT_EQ(r.value, prop(card, r.property)) << r.property << "\n" << card;
    }
    EXPECT_TRUE(contains(pathOf(card), "CreationClassName=\"QVK_PhysicalCard\"")) << card;

    std::string const memory = one("QVK_PhysicalMemory", "Tag", CARD_SAS);
    // Capacity is in bytes: 512 MiB x 1,048,576 = 536,870,912 here, and 256 MiB = 268,435,456 for
    // the integrated-RAID controller.
    EXPECT_EQ("536870912", prop(memory, "Capacity"));
    EXPECT_EQ("20", prop(memory, "MemoryType"));
    std::string const irMemory = one("QVK_PhysicalMemory", "Tag", IR_SAS);
    EXPECT_EQ("268435456", prop(irMemory, "Capacity"));
    EXPECT_EQ("11", prop(irMemory, "MemoryType"));
    // A controller that reports no memory still has its memory instance, with a capacity of 0; it
    // is not dropped from the enumeration.
    EXPECT_EQ("0", prop(one("QVK_PhysicalMemory", "Tag", IT_SAS), "Capacity"));

    struct Capabilities {
        const char* sas;
        const char* elementName;
        const char* fru;
    } const capabilities[] = {
        {CARD_SAS, "Physical Card Capabilities", "true"},
        {IR_SAS, "Integrated RAID chip capabilities", "false"},
        {IT_SAS, "Initiator Target chip capabilities", "false"},
    };
    for (auto const& c : capabilities) {
        // The InstanceID is the bare SAS address of the controller, so the same address that finds
        // a card by its Tag finds its capabilities.
        std::string const caps = one("QVK_PhysicalAssetCapabilities", "InstanceID", c.sas);
        EXPECT_EQ(c.elementName, prop(caps, "ElementName")) << caps;
        EXPECT_EQ(c.fru, prop(caps, "FRUInfoSupported")) << caps;
    }

    std::string const product = one("QVK_QuorvanProduct", "IdentifyingNumber", CARD_SAS);
    // These four texts are the same constant, so they cannot tell two products apart; the
    // IdentifyingNumber, which holds the controller's address, does that.
    for (const char* property : {"Name", "ElementName", "Description", "Caption"})
        EXPECT_EQ("QVK_Quorvan_Product", prop(product, property)) << property;
    EXPECT_EQ("QVK", prop(product, "Vendor"));
    EXPECT_EQ("Sim RAID 8i", prop(product, "SKUNumber"));
    EXPECT_NE("<absent>", prop(product, "Version"));

    // The name joins the controller's SAS address and the enclosure's device id with underscores;
    // a drive product adds the drive's device id, as in "_252_0" below. The address is needed
    // because device ids repeat from one controller to the next.
    std::string const enclosure = one("QVK_EnclosureProduct", "Name", "QVK EnclosureProduct_500605B000000000_252");
    EXPECT_EQ("QVK_EnclosureProduct", prop(enclosure, "Caption"));
    EXPECT_EQ(CARD_SAS, prop(enclosure, "Description"));
    EXPECT_EQ("SIM-JBOD-12", prop(enclosure, "IdentifyingNumber"));
    EXPECT_EQ("SIM-JBOD-12", prop(enclosure, "SKUNumber"));
    EXPECT_EQ("SIMENC", prop(enclosure, "Vendor"));
    EXPECT_EQ("QVK EnclosureProduct_500605B000000000_252", prop(enclosure, "ElementName"));
    // These three appear for one particular enclosure model only, which
    // ProductNamesFindTheirEnclosureOrDriveOfTheirController sets up; the default enclosure must
    // not show them even as empty texts.
    for (const char* oemOnly : {"FRUPartNumber", "SerialNumber", "Zoning"})
        EXPECT_EQ("<absent>", prop(enclosure, oemOnly)) << oemOnly;

    std::string const drive = one("QVK_DiskDriveProduct", "Name", "QVK DiskDriveProduct_500605B000000000_252_0");
    EXPECT_EQ("SIMDISK", prop(drive, "Vendor"));
    EXPECT_NE("", prop(drive, "SKUNumber"));
    EXPECT_EQ(prop(drive, "IdentifyingNumber"), prop(drive, "SKUNumber"));
    EXPECT_EQ("QVK DiskDriveProduct_500605B000000000_252_0", prop(drive, "ElementName"));

    std::string const irChip = one("QVK_IntegratedRaidChip", "Tag", IR_SAS);
    EXPECT_EQ("IntegratedRAID Adapter", prop(irChip, "Caption"));
    EXPECT_EQ("IntegratedRAID_Adapter_500605B0000A0000", prop(irChip, "ElementName"));
    // This model stands for PCI device id 114 (0x72), the value that
    // TheChipShowsTheModelOfItsPciDeviceId puts back after its own change.
    EXPECT_EQ("RQC6006", prop(irChip, "Model"));
    EXPECT_EQ("QVK SAS Adaptor 500605B0000A0000", prop(irChip, "Name"));  // the stand-in's serial
    EXPECT_EQ("Sim IR 2i", prop(irChip, "PartNumber"));
    EXPECT_EQ("<absent>", prop(irChip, "ManufactureDate"));  // its library reads no manufacturing record
    std::string const itChip = one("QVK_InitiatorTargetChip", "Tag", IT_SAS);
    EXPECT_EQ("IT Adapter", prop(itChip, "Caption"));
    EXPECT_EQ("IT_Adapter_500605B0000B0000", prop(itChip, "ElementName"));

    struct Twin {
        const char* className;
        const char* sas;
        const char* name;
    } const twins[] = {{"QVK_IntegratedRaidProduct", IR_SAS, "Sim IR 2i"},
                       {"QVK_InitiatorTargetProduct", IT_SAS, "Sim IT 8e"}};
    for (auto const& t : twins) {
        std::string const twin = one(t.className, "IdentifyingNumber", t.sas);
        std::vector<std::string> names = propertyNames(twin);
        // Sorting makes the check independent of the order in which the properties are printed.
        // Comparing the whole list also catches an additional property, which checks of single
        // values would miss.
        std::sort(names.begin(), names.end());
        EXPECT_EQ((std::vector<std::string>{"IdentifyingNumber", "Name", "Vendor", "Version"}), names) << twin;
        EXPECT_EQ(t.name, prop(twin, "Name"));
        EXPECT_EQ("QVK", prop(twin, "Vendor"));
        EXPECT_EQ("Not Available", prop(twin, "Version"));
    }
}

// Each class lists one instance per object of its kind, and each listed name reads back the same
// instance.
// (Each name gets its instance back in the conformance suite over every class.)
TEST_F(AssetProvidersTest, EveryClassListsItsInstancesOfTheCard) {
    std::size_t const drives = objectsOf<vxk::dtype::PhysicalDrive>().size();
    // Guards the comparison below: with an empty or nearly empty object store, the drive count and
    // the product count could agree without showing anything.
    ASSERT_GT(drives, 12u);
    // Memory and capabilities count 4 because they cover all the controllers: two of the
    // controller line, one integrated-RAID and one initiator-target. The card and its product
    // cover just the two of the controller line, and the chips and their products one controller
    // each.
    struct Row {
        const char* className;
        std::size_t count;
    } const rows[] = {
        {"QVK_PhysicalCard", 2},          {"QVK_PhysicalMemory", 4},         {"QVK_PhysicalAssetCapabilities", 4},
        {"QVK_QuorvanProduct", 2},        {"QVK_EnclosureProduct", 1},       {"QVK_DiskDriveProduct", drives},
        {"QVK_IntegratedRaidProduct", 1}, {"QVK_InitiatorTargetProduct", 1}, {"QVK_IntegratedRaidChip", 1},
        {"QVK_InitiatorTargetChip", 1},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.className);
        std::vector<std::string> const items = all(r.className);
        EXPECT_EQ(r.count, items.size());
        cimhost::Answer const listed = names(r.className);
        ASSERT_EQ(0, listed.rc) << listed.message;
        EXPECT_EQ(items.size(), listed.items.size());
    }
}

// An enumeration lists the controllers of the class's family only; a get finds the controller by
// its SAS address whatever its family. The address is compared trimmed, key names exactly.
TEST_F(AssetProvidersTest, FamilyFiltersHoldInEnumerationsAndNotInGets) {
    // A get mixes two sources: fixed texts come from the class asked for and the rest from the
    // controller found. The initiator-target chip class asked for the integrated-RAID address
    // therefore answers "IT_Adapter_500605B0000A0000".
    struct Row {
        const char* className;
        const char* key;
        const char* foreignSas;   // a controller the class does not enumerate
        const char* property;     // what the get shows of it
        const char* value;
    } const rows[] = {
        {"QVK_PhysicalCard", "Tag", IR_SAS, "PartNumber", "Sim IR 2i"},
        {"QVK_IntegratedRaidChip", "Tag", CARD_SAS, "Caption", "IntegratedRAID Adapter"},
        {"QVK_InitiatorTargetChip", "Tag", IR_SAS, "ElementName", "IT_Adapter_500605B0000A0000"},
        {"QVK_QuorvanProduct", "IdentifyingNumber", IT_SAS, "SKUNumber", "Sim IT 8e"},
        {"QVK_IntegratedRaidProduct", "IdentifyingNumber", CARD_SAS, "Name", "Sim RAID 8i"},
        {"QVK_InitiatorTargetProduct", "IdentifyingNumber", CARD_SAS, "Name", "Sim RAID 8i"},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.className);
        for (auto const& item : all(r.className))
            EXPECT_FALSE(contains(pathOf(item), r.foreignSas)) << item;
        cimhost::Answer const got = get(r.className, std::string(r.key) + "=\"" + r.foreignSas + "\"");
        ASSERT_EQ(0, got.rc) << got.message;
        EXPECT_EQ(r.value, prop(got.items.at(0), r.property));
    }
    // The chip of the card's controller shows the card's PCI device id through the model table.
    EXPECT_EQ("UNKNOWN", prop(get("QVK_IntegratedRaidChip", "Tag=\"" + std::string(CARD_SAS) + "\"").items.at(0), "Model"));

    struct Key {
        const char* name;
        std::string keys;
        // The expected CIM status: 0 for success, 6 for not found. A status of 1, used further
        // down, is a general failure, which tells an object that exists but cannot be shown from
        // one that is not there.
        int rc;
    } const keys[] = {
        // The look-up trims the blanks, but the instance answers only to its own key.
        {"blanks, a tab and a newline around the address", "Tag=\" \t500605B000000000\n \"", 6},
        {"another class named in CreationClassName", "CreationClassName=\"QVK_Other\",Tag=\"500605B000000000\"", 6},
        {"an unknown address", "Tag=\"500605B0000C0000\"", 6},
        // CIM names compare without regard to case.
        {"the key spelled in lower case", "tag=\"500605B000000000\"", 0},
    };
    // The instance answers with its own keys; its other properties show what was found.
    struct Found {
        const char* className;
        const char* property;
        const char* value;
    } const found[] = {{"QVK_PhysicalCard", "ElementName", "Quorvan_Adapter_500605B000000000"},
                       {"QVK_PhysicalMemory", "Capacity", "536870912"}};
    for (Key const& k : keys) {
        SCOPED_TRACE(k.name);
        for (Found const& f : found) {
            cimhost::Answer const got = get(f.className, k.keys);
            EXPECT_EQ(k.rc, got.rc) << f.className << ": " << got.message;
            // Only a successful answer has an instance to look at; for the refused keys the status
            // is the whole result.
            if (k.rc == 0) {
                EXPECT_EQ(f.value, prop(got.items.at(0), f.property));
            }
        }
    }
    EXPECT_EQ(6, get("QVK_PhysicalAssetCapabilities", "InstanceID=\" 500605B0000B0000 \"").rc);
    EXPECT_EQ(0, get("QVK_PhysicalAssetCapabilities", "instanceid=\"500605B0000B0000\"").rc);
}

// ---- the card's edge cases, from the controllers' records ----

// Five controllers: serials "none", "None" and empty; board versions of 8 and 9 characters;
// product names of 63 and 70 characters; the largest and the smallest memory; a day 0 and a month
// that rolls over into the next year; two controllers with one SAS address.
const char EDGE_TOPOLOGY[] = R"({"controllers":[
  {"serialNo":"none","boardVersion":"ABCDEFGH","memoryMiB":65535,"sasAddress":"0x500605B000000000",
   "productName":"P23456789012345678901234567890123456789012345678901234567890123"},
  {"serialNo":"None","boardVersion":"ABCDEFGHI","memoryMiB":0,"sasAddress":"0x500605B000010000","mfgDay":0,
   "productName":"Q234567890123456789012345678901234567890123456789012345678901234567890"},
  {"serialNo":"","boardVersion":"","sasAddress":"0x500605B000020000","mfgMonth":13,"mfgYear":30,"productName":"Short"},
  {"serialNo":"FIRST","sasAddress":"0x500605B000030000","productName":"First"},
  {"serialNo":"SECOND","sasAddress":"0x500605B000030000","productName":"Second"}
]})";

TEST_F(AssetProvidersTest, TheCardFollowsItsControllersRecords) {
    // Each record here sits at or just past a limit of the card's texts, its date or its memory
    // size, so the expected values show where a text is cut and when a property is left out.
    restart(EDGE_TOPOLOGY);
    std::string const p63 = "P23456789012345678901234567890123456789012345678901234567890123";
    std::string const q70 = "Q234567890123456789012345678901234567890123456789012345678901234567890";
    // The two literals are counted because the rows depend on their lengths: 63 characters must
    // come through whole, and 70 must be cut to the first 63.
    ASSERT_EQ(63u, p63.size());
    ASSERT_EQ(70u, q70.size());
    struct Row {
        const char* name;
        const char* sas;
        // Only the exact spelling "none" drops the serial number together with the blank before
        // it. "None" is kept as a serial, and an empty one leaves the blank at the end of the
        // name.
        std::string cardName;
        const char* serial;
        const char* version;
        std::string sku;
        // Month 13 of stored year 30 is 1980 + 30 = 2010 and rolls over to January 2011. Day 0
        // gives no date on the card, although the calendar could have rolled it back to the last
        // day of the month before.
        const char* date;
        // The largest size is 65,535 MiB x 1,048,576 = 68,718,428,160 bytes. That is beyond 32
        // bits, so the multiplication has to be done in a 64-bit type.
        const char* capacity;
    } const rows[] = {
        {"serial none, 8 characters, 63 characters", "500605B000000000", "QVK SAS RAID Adaptor", "none", "ABCDEFGH",
         p63, "20040110000000.000000+000", "68718428160"},
        {"serial None, 9 characters, 70 characters, day 0", "500605B000010000", "QVK SAS RAID Adaptor None", "None",
         "ABCDEFGH", q70.substr(0, 63), "<absent>", "0"},
        // The binding leaves an empty text out of the instance.
        {"empty serial and version, month 13 of 2010", "500605B000020000", "QVK SAS RAID Adaptor ", "<absent>",
         "<absent>", "Short", "20110110000000.000000+000", "536870912"},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.name);
        std::string const card = one("QVK_PhysicalCard", "Tag", r.sas);
        EXPECT_EQ(r.cardName, prop(card, "Name"));
        EXPECT_EQ(r.cardName, prop(card, "Description"));
        EXPECT_EQ(r.serial, prop(card, "SerialNumber"));
        EXPECT_EQ(r.version, prop(card, "Version"));
        EXPECT_EQ(r.date, prop(card, "ManufactureDate"));
        EXPECT_EQ("NULL", prop(card, "SKU"));
        EXPECT_EQ(r.sku, prop(one("QVK_QuorvanProduct", "IdentifyingNumber", r.sas), "SKUNumber"));
        EXPECT_EQ(r.capacity, prop(one("QVK_PhysicalMemory", "Tag", r.sas), "Capacity"));
    }

    // Two controllers with one address: both listed under it, a get answers the first listed.
    for (const char* className : {"QVK_PhysicalCard", "QVK_PhysicalMemory", "QVK_QuorvanProduct"}) {
        SCOPED_TRACE(className);
        std::vector<std::string> twins;
        for (auto const& item : all(className))
            if (contains(pathOf(item), "500605B000030000"))
                twins.push_back(item);
        // Must be fatal, since the lines below index both entries.
        ASSERT_EQ(2u, twins.size());
        EXPECT_EQ(pathOf(twins[0]), pathOf(twins[1]));
        cimhost::Answer const got = m_Host->getInstance(pathOf(twins[0]));
        ASSERT_EQ(0, got.rc) << got.message;
        // The whole instance text is compared because the two paths are equal and cannot show
        // which of the controllers answered.
        EXPECT_EQ(twins[0], got.items.at(0));
    }
    cimhost::Answer const first = m_Host->getInstance(cardPath("500605B000030000"));
    ASSERT_EQ(0, first.rc);
    // Tells the twins apart by serial number, "FIRST" against "SECOND", without fixing which is
    // listed first. It relies on the last card in the list being the twin that the get did not
    // return.
    EXPECT_NE(prop(first.items.at(0), "SerialNumber"), prop(all("QVK_PhysicalCard").back(), "SerialNumber"));
}

// A controller, drive or enclosure that cannot be described is left out of an enumeration, and
// only a get of that very object fails.
TEST_F(AssetProvidersTest, AnObjectThatCannotBeDescribedLeavesOnlyItselfOut) {
    // Controller 1 loses its board version, drive 0 of controller 0 its vendor-specific text, the
    // enclosure its product revision: as a faulty refresh could leave them.
    auto recreateWithout = [](auto* stored, int missing) {
        using T = std::remove_pointer_t<decltype(stored)>;
        // Declared outside the first transaction because the second one delivers it. An attribute
        // is removed by deleting the object and creating a copy under the same OID, since a
        // modification carries just the attributes it changes and says nothing about a missing
        // one.
        T* broken = nullptr;
        inTransaction([&](fwk::dvapi::TransactionId id) {
            broken = new T(stored->getOID(), false, stored->getTopLevelSystem());
            // The attributes are copied while the stored object still exists, before its deletion
            // is delivered. Deep copies keep the new object independent of the old one, whose
            // pointer must not be used once this transaction is over.
            stored->forEachAttribute([broken, missing](int key, fwk::dtype::Attribute* attribute) {
                if (attribute != nullptr && key != missing)
                    broken->addAttribute(key, attribute->deepCopy());
            });
            fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(id, new T(stored->getOID(), stored->getTopLevelSystem()));
        });
        inTransaction([&](fwk::dvapi::TransactionId id) { fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, broken); });
    };
    // Read while controller 1 still has its complete record, so the address used in the later get
    // does not depend on the altered object.
    std::string const secondSas = sasOf(1);
    for (auto* controller : objectsOf<vxk::dtype::Controller>())
        if (controller->getValueAttributeInt(vxk::dtype::Controller::KEY_CONTROLLER_ID) == 1) {
            recreateWithout(controller, vxk::dtype::ctrlattr::MFG_BOARD_VERSION);
            // The list holds raw pointers, and the one just handled has been deleted from the
            // store and replaced; leaving the loop keeps it from being touched again.
            break;
        }
    vxk::dtype::PhysicalDrive* drive0 = nullptr;
    for (auto* drive : objectsOf<vxk::dtype::PhysicalDrive>())
        if (sasOf(dynamic_cast<vxk::dtype::InternalController*>(drive->getTopLevelSystem())->getControllerId()) ==
                CARD_SAS &&
            drive->getValueAttributeInt(vxk::dtype::pdattr::REF_DEVICE_ID) == 0)
            drive0 = drive;
    // Has to stop the test here, because recreateWithout reads through the pointer. The drive is
    // matched by controller address and device id together, as the id alone can occur behind
    // several controllers.
    ASSERT_NE(nullptr, drive0);
    recreateWithout(drive0, vxk::dtype::pdattr::INQUIRY_VENDOR_INFO);

    std::vector<std::string> const cards = all("QVK_PhysicalCard");
    ASSERT_EQ(1u, cards.size());
    EXPECT_TRUE(contains(pathOf(cards[0]), CARD_SAS));
    // Status 1 and not 6: the controller is found by its address, but its card cannot be built
    // without the board version.
    EXPECT_EQ(1, m_Host->getInstance(cardPath(secondSas)).rc);
    EXPECT_EQ(0, m_Host->getInstance(cardPath(CARD_SAS)).rc);

    std::size_t const drives = objectsOf<vxk::dtype::PhysicalDrive>().size();
    std::vector<std::string> const products = all("QVK_DiskDriveProduct");
    // The altered drive is still in the object store and so still counted in drives; it is missing
    // from the products alone, hence one fewer.
    EXPECT_EQ(drives - 1, products.size());
    for (auto const& p : products)
        EXPECT_FALSE(contains(pathOf(p), "DiskDriveProduct_500605B000000000_252_0\"")) << p;
    EXPECT_EQ(1, get("QVK_DiskDriveProduct", "Name=\"QVK DiskDriveProduct_500605B000000000_252_0\"").rc);
}

// ---- chips ----

TEST(ChipModel, ThePciDeviceIdPicksTheModelFromTheTable) {
    // The table is matched by exact id. The neighbours 79, 81 and 152 give "UNKNOWN", so the known
    // ids are not the ends of ranges.
    struct Row {
        long long id;
        const char* model;
    } const rows[] = {{80, "RQC5032"},  {114, "RQC6006"}, {126, "Tidelane"}, {150, "RQC7002"}, {151, "RQC7006"},
                      {81, "UNKNOWN"}, {79, "UNKNOWN"},  {152, "UNKNOWN"},  {0, "UNKNOWN"}};
    for (Row const& r : rows) {
        SCOPED_TRACE(r.id);
        // EXPECT_STREQ compares the characters; EXPECT_EQ on two char pointers would compare their
        // addresses.
        EXPECT_STREQ(r.model, physical::chipModel(r.id));
    }
}

TEST_F(AssetProvidersTest, TheChipShowsTheModelOfItsPciDeviceId) {
    // The id is set before the restart so that the new host reads it during discovery. 0x7E is
    // 126, the table's entry for "Tidelane".
    setTjPciDeviceId(IR_ID, 0x7E);
    restart(nullptr);
    std::string const chip = one("QVK_IntegratedRaidChip", "Tag", IR_SAS);
    // Put back before the check, so the other tests find 0x72 again whether or not the expectation
    // below holds.
    setTjPciDeviceId(IR_ID, 0x72);
    EXPECT_EQ("Tidelane", prop(chip, "Model"));
}

// The stored date's fields as the chip reads them: any field not 0 gives a date, the year counted
// from 1980; a date the calendar cannot place after 1970 is left out.
TEST_F(AssetProvidersTest, TheChipsManufactureDateIsShownOnlyWhereItCanBe) {
    // The year is an offset: 24 gives 2004, 127 gives 2107 and -20 gives 1960. With day 5 alone,
    // month 0 of 1980 is December 1979, so the date is 5 December 1979. The chip accepts that,
    // while all three fields at 0 mean that no date is set.
    struct Row {
        const char* name;
        long long day, month, year;
        const char* date;
    } const rows[] = {
        {"not set", 0, 0, 0, "<absent>"},
        {"2004-01-10", 10, 1, 24, "20040110000000.000000+000"},
        {"only a day: the month before January 1980", 5, 0, 0, "19791205000000.000000+000"},
        {"the last year the field holds", 31, 12, 127, "21071231000000.000000+000"},
        {"a year before 1970", 1, 1, -20, "<absent>"},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.name);
        // All three fields are written for each row, so nothing of the previous row's date
        // remains. The host keeps running, and the next enumeration sees the new values.
        setControllerAttributes(IR_ID, {{vxk::dtype::ctrlattr::MFG_DAY, r.day},
                                        {vxk::dtype::ctrlattr::MFG_MONTH, r.month},
                                        {vxk::dtype::ctrlattr::MFG_YEAR, r.year}});
        EXPECT_EQ(r.date, prop(one("QVK_IntegratedRaidChip", "Tag", IR_SAS), "ManufactureDate"));
    }
}

TEST(ManufactureDate, TheStoredYearCountsFrom1980AndImpossibleDatesGiveNothing) {
    // This test has no fixture, so it sets the zone itself. The object needs a name: an unnamed
    // temporary would end with this statement, before the dates are worked out.
    envtest::ScopedTimeZone utc("UTC0");
    EXPECT_EQ(2004, physical::calendarYear(24));
    EXPECT_EQ("20040110000000.000000+000", physical::manufactureDate(2004, 1, 10, "test").value_or(""));
    EXPECT_EQ("20110110000000.000000+000", physical::manufactureDate(2010, 13, 10, "test").value_or(""));
    // Midnight on 1 January 1970 in UTC is second 0 of the system clock and still counts as a
    // date; the day before it, checked next, does not. In a zone other than UTC this limit would
    // shift by the offset.
    EXPECT_EQ("19700101000000.000000+000", physical::manufactureDate(1970, 1, 1, "test").value_or(""));
    EXPECT_FALSE(physical::manufactureDate(1969, 12, 31, "test").has_value());
    EXPECT_FALSE(physical::manufactureDate(1899, 1, 1, "test").has_value());
}

// ---- enclosure and drive products ----

// Two controllers with an enclosure of device id 252 each: the OEM's QDA3308 behind the first,
// another model of the same vendor behind the second.
const char ENCLOSURE_TOPOLOGY[] = R"({"controllers":[
  {"sasAddress":"0x500605B000000000","enclosures":[{"deviceId":252,"slots":4,"vendor":"KLX","product":"QDA3308",
    "sku":"FRU-4711","serialNo":"ESM-01","zoning":"ZN4A"}],
   "drives":[{"deviceId":0,"enclosure":252,"slot":0},{"deviceId":1,"enclosure":252,"slot":1}]},
  {"sasAddress":"0x500605B000010000","enclosures":[{"deviceId":252,"slots":4,"vendor":"KLX","product":"QDA3324"}],
   "drives":[{"deviceId":0,"enclosure":252,"slot":0}]}
]})";

TEST_F(AssetProvidersTest, ProductNamesFindTheirEnclosureOrDriveOfTheirController) {
    restart(ENCLOSURE_TOPOLOGY);
    std::string const oem = one("QVK_EnclosureProduct", "Name", "QVK EnclosureProduct_500605B000000000_252");
    for (const char* property : {"FRUPartNumber", "SerialNumber", "Zoning"})
        EXPECT_NE("<absent>", prop(oem, property)) << property << "\n" << oem;
    // The module's texts where a KLX module keeps them in its pages: the FRU number in bytes 8-15
    // and the six-character serial number in bytes 26-31 of page 01h, the zoning in page C3h.
    EXPECT_EQ("FRU-4711", prop(oem, "FRUPartNumber"));
    EXPECT_EQ("ESM-01", prop(oem, "SerialNumber"));
    EXPECT_EQ("ZN4A", prop(oem, "Zoning"));
    EXPECT_EQ("QDA3308", prop(oem, "IdentifyingNumber"));
    // This enclosure has the same vendor, KLX, and the same device id 252 as the first but another
    // model, so the vendor alone does not bring the three additional properties.
    std::string const other = one("QVK_EnclosureProduct", "Name", "QVK EnclosureProduct_500605B000010000_252");
    for (const char* property : {"FRUPartNumber", "SerialNumber", "Zoning"})
        EXPECT_EQ("<absent>", prop(other, property)) << property;
    EXPECT_EQ("500605B000010000", prop(other, "Description"));

    struct Row {
        const char* name;
        const char* className;
        std::string productName;
        // For an enclosure the Description is the address of its controller, which proves that the
        // right one of two enclosures with id 252 was found. A drive is recognised by its
        // ElementName, which repeats the full product name.
        const char* description;  // the Description (enclosure) or ElementName (drive) found; null: not found
    } const rows[] = {
        {"the second controller's enclosure", "QVK_EnclosureProduct", "QVK EnclosureProduct_500605B000010000_252",
         "500605B000010000"},
        {"digits then letters: found by the digits, but not the product's own name", "QVK_EnclosureProduct",
         "QVK EnclosureProduct_500605B000000000_252x", nullptr},
        {"no number reads as device 0", "QVK_EnclosureProduct", "QVK EnclosureProduct_500605B000000000_x", nullptr},
        {"one underscore too few", "QVK_EnclosureProduct", "QVK EnclosureProduct_500605B000000000", nullptr},
        {"no such controller", "QVK_EnclosureProduct", "QVK EnclosureProduct_500605B0000F0000_252", nullptr},
        {"the second controller's drive", "QVK_DiskDriveProduct", "QVK DiskDriveProduct_500605B000010000_252_0",
         "QVK DiskDriveProduct_500605B000010000_252_0"},
        {"a drive of the first", "QVK_DiskDriveProduct", "QVK DiskDriveProduct_500605B000000000_252_1",
         "QVK DiskDriveProduct_500605B000000000_252_1"},
        {"the drive's id in another enclosure", "QVK_DiskDriveProduct", "QVK DiskDriveProduct_500605B000010000_251_0",
         nullptr},
        {"a drive the second controller lacks", "QVK_DiskDriveProduct", "QVK DiskDriveProduct_500605B000010000_252_1",
         nullptr},
        {"two underscores", "QVK_DiskDriveProduct", "QVK DiskDriveProduct_500605B000010000_252", nullptr},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.name);
        cimhost::Answer const got = get(r.className, "Name=\"" + r.productName + "\"");
        if (r.description == nullptr) {
            EXPECT_EQ(6, got.rc);
            // An answer of not found carries no instance, so the property check below must be
            // skipped.
            continue;
        }
        ASSERT_EQ(0, got.rc) << got.message;
        bool const enclosure = std::string(r.className) == "QVK_EnclosureProduct";
        EXPECT_EQ(r.description, prop(got.items.at(0), enclosure ? "Description" : "ElementName"));
    }
    // CIM names compare without regard to case: the key spelled in lower case names the product.
    EXPECT_EQ(0, get("QVK_EnclosureProduct", "name=\"QVK EnclosureProduct_500605B000000000_252\"").rc);
}

// ---- enclosure indications ----

TEST_F(AssetProvidersTest, EnclosureCreationChangeAndDeletionRaiseIndications) {
    // Switched on before the first mark is taken, so whatever this step itself delivers is not
    // counted among the indications of the changes.
    enableIndications();
    std::vector<vxk::dtype::Enclosure*> const enclosures = objectsOf<vxk::dtype::Enclosure>();
    ASSERT_EQ(1u, enclosures.size());
    vxk::dtype::Enclosure* enclosure = enclosures[0];
    std::string const name = "Name=\"QVK EnclosureProduct_500605B000000000_252\"";
    // Expects exactly one enclosure product indication of the given kind since the mark. When none
    // came it returns an empty text, so the checks on the content fail without indexing an empty
    // list.
    auto only = [&](std::size_t mark, const char* kind) {
        std::vector<std::string> const raised = indicationsOf(mark, kind, "QVK_EnclosureProduct");
        EXPECT_EQ(1u, raised.size()) << kind;
        return raised.empty() ? std::string() : raised[0];
    };

    // The mark is the number of indications delivered so far. It is taken anew before each of the
    // three changes; an old mark would let the indications of earlier steps into the search.
    std::size_t mark = cimtest::deliveredIndications(*m_Host).size();
    inTransaction([&](fwk::dvapi::TransactionId id) {
        // A change object carries the OID, the owning system and just the attribute that changes;
        // the enclosure keeps its other values, as the unchanged product name below shows.
        auto* change = new vxk::dtype::Enclosure(enclosure->getOID(), enclosure->getTopLevelSystem());
        change->addAttribute(vxk::dtype::Enclosure::KEY_PRODUCT_ID, new fwk::dtype::StringValue("SIM-JBOD-24"));
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(id, change);
    });
    std::string const changed = only(mark, "QVK_InstModification");
    EXPECT_TRUE(contains(changed, "IndicationIdentifier = " + std::string(CARD_SAS) + "_LifecycleIndication_")) << changed;
    // A modification indication holds the instance after the change and the one before it, so both
    // SKU numbers must appear in the same text.
    EXPECT_TRUE(contains(changed, "SKUNumber = SIM-JBOD-24")) << changed;
    EXPECT_TRUE(contains(changed, "SKUNumber = SIM-JBOD-12")) << changed;
    EXPECT_TRUE(contains(changed, name)) << changed;

    // Copied before the deletion, while the stored object can still be read, and after the
    // modification. The enclosure created from it at the end therefore has the changed product id.
    vxk::dtype::Enclosure* copy = copyOf(enclosure);
    mark = cimtest::deliveredIndications(*m_Host).size();
    inTransaction([&](fwk::dvapi::TransactionId id) {
        fwk::dvapi::UpdateDeliveryIntf::deliverDeletionEvent(
            id, new vxk::dtype::Enclosure(enclosure->getOID(), enclosure->getTopLevelSystem()));
    });
    std::string const deleted = only(mark, "QVK_InstDeletion");
    // The deletion object holds only the OID and the system, yet the indication must still give
    // the product's name and its controller's address. Those have to come from what was known of
    // the enclosure before it went.
    EXPECT_TRUE(contains(deleted, name)) << deleted;
    EXPECT_TRUE(contains(deleted, "Description = " + std::string(CARD_SAS))) << deleted;
    EXPECT_TRUE(all("QVK_EnclosureProduct").empty());

    mark = cimtest::deliveredIndications(*m_Host).size();
    inTransaction([&](fwk::dvapi::TransactionId id) { fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, copy); });
    std::string const created = only(mark, "QVK_InstCreation");
    EXPECT_TRUE(contains(created, name)) << created;
    EXPECT_TRUE(contains(created, "Caption = QVK_EnclosureProduct")) << created;
    // Confirms that the created enclosure is back in the enumeration exactly once, after the list
    // was empty following the deletion.
    EXPECT_EQ(1u, all("QVK_EnclosureProduct").size());
}

} // namespace
} // namespace ctrltest
