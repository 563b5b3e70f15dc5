// The backplane object: both list forms, the product rule over the inquiry product identifier,
// and a vendor-specific length taken from the record that must stay inside it.

#include "tests/vxk/EnclBbuSupport.h"
#include "tests/vxk/VxkTestSupport.h"

#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Backplane.h"
#include "vxk/dtype/ComponentUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using vxk::dtype::Backplane;

namespace vxktest {
namespace {

// Zeroed drive and enclosure records plus a vendor area with one readable value per field. The
// offsets count from the start of the record: mode at byte 64, type in 65 to 96, part in 97 to
// 105, kernel in 107 to 110, firmware in 111 to 114, so the set lies within the 60 bytes given as
// the length.
struct BackplaneRecords {
    BackplaneRecords() {
        std::memset(&pd, 0, sizeof pd);
        std::memset(&config, 0, sizeof config);
        config.typeHdrOffset = 60;  // vendor-specific bytes 64..123
        uint8_t* raw = reinterpret_cast<uint8_t*>(&config);
        raw[64] = 2;
        // The 0x7f byte is there to be dropped: the type attribute is expected as BP-12G, while
        // key 2 keeps the bytes as they are.
        putText(raw + 65, 32, std::string("BP\x7f-12G"));
        putText(raw + 97, 9, "PN-000042");
        // K2.1 fills bytes 107 to 110 and the firmware text starts at 111, so no zero byte parts
        // the two: a read that ran on to a terminator would give K2.1A5.0.
        putText(raw + 107, 4, "K2.1");
        putText(raw + 111, 4, "A5.0");
    }
    _QV_PD_INFO pd;
    _VK_ENCL_CONFIG_T config;
};

// Three positions from offset 62 mean 62, 63 and 64. Position 62 holds 0x00FF, which counts as
// empty in this form, and 63 holds drive 0x0105, so one drive and slot number 63 are expected.
_QV_ENCL_INFO legacyEntry() {
    _QV_ENCL_INFO entry;
    std::memset(&entry, 0, sizeof entry);
    entry.enclDeviceId = 0x0140;
    entry.numSlots = 3;
    entry.connectorIndex = 0xFF;
    entry.slotOffset = 62;  // the third position would lie past the list
    entry.pdCount = 2;
    entry.pdDeviceIds[62] = 0x00FF;
    entry.pdDeviceIds[63] = 0x0105;
    return entry;
}

class BackplaneTest : public ::testing::Test {
protected:
    BackplaneTest() : system(textOid("ctl0")) {}
    fwk::dtype::OID oid() { return computl::Util::makeOid(system.getOID(), "Controller 0:Backplane 320"); }
    // The records are copied into a local container that is gone when the tests read the
    // attributes, so changes to r must be made before this call.
    std::unique_ptr<Backplane> legacy(BackplaneRecords& r) {
        vxk::dtype::_BACKPLN_CONTAINER container;
        container.enclInfo = legacyEntry();
        container.pdInfo = r.pd;
        container.enclConfig = r.config;
        return std::unique_ptr<Backplane>(new Backplane(oid(), &system, container));
    }
    fwk::dtype::TopLevelSystem system;  // the backplane does not ask for the controller object
};

TEST_F(BackplaneTest, ProductRule) {
    struct Case {
        char const* name;
        std::string product;
        // The raw vendor bytes for the maker's backplane, the chip's name for the two chips, empty
        // for the rest.
        std::string vendorSpecific;  // key 2
        std::string type, part, kernel, firmware, mode;
    };
    // Built with an explicit length because the area contains zero bytes, at which a plain C
    // string would end.
    std::string const vendorBytes = [] {
        BackplaneRecords r;
        return std::string(reinterpret_cast<char const*>(&r.config) + 64, 60);
    }();
    Case const cases[] = {
        {"maker's backplane, blanks after the name", "BACKPLANE", vendorBytes, "BP-12G", "PN-000042", "K2.1", "A5.0", "2"},
        {"blanks before the name: cut to 9 first, so no match", "  BACKPLANE", "", "", "", "", "", "0"},
        {"SGPIO padded with blanks", " SGPIO", "SGPIO", "", "", "", "", "0"},
        {"longer name cut to 9 characters", "BACKPLANE-X", vendorBytes, "BP-12G", "PN-000042", "K2.1", "A5.0", "2"},
        {"SGPIO chip", "SGPIO", "SGPIO", "", "", "", "", "0"},
        {"MG9072 chip", "MG9072", "MG9072", "", "", "", "", "0"},
        {"anything else", "SIM-BP", "", "", "", "", "", "0"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        BackplaneRecords records;
        putInquiry(records.pd, "SIM", c.product, "0001");
        std::unique_ptr<Backplane> b = legacy(records);
        EXPECT_EQ(c.vendorSpecific, strOf(*b, Backplane::KEY_VENDOR_SPECIFIC));
        EXPECT_EQ(c.type, strOf(*b, Backplane::KEY_BACKPLANE_TYPE));
        EXPECT_EQ(c.part, strOf(*b, Backplane::KEY_BACKPLANE_PART));
        EXPECT_EQ(c.kernel, strOf(*b, Backplane::KEY_KERNEL_REVISION));
        EXPECT_EQ(c.firmware, strOf(*b, Backplane::KEY_FIRMWARE_VERSION));
        EXPECT_EQ(c.mode, intOf(*b, Backplane::KEY_CONFIG_MODE));
        // Entry fields and slots whatever the product.
        EXPECT_EQ("320", intOf(*b, Backplane::KEY_DEVICE_ID));
        // The count comes straight from the entry and stays 2 although just one drive is listed
        // below.
        EXPECT_EQ("2", intOf(*b, Backplane::KEY_PD_COUNT));
        EXPECT_EQ("255", intOf(*b, Backplane::KEY_CONNECTOR_INDEX));
        EXPECT_EQ((std::vector<long long>{0x0105}), collectionOf(*b, Backplane::KEY_DEVICE_IDS));
        EXPECT_EQ((std::vector<long long>{63}), collectionOf(*b, Backplane::KEY_SLOT_NUMBERS));
        EXPECT_EQ("<absent>", intOf(*b, 10));
    }
}

TEST_F(BackplaneTest, VendorSpecificLengthStaysInsideTheRecord) {
    struct Case {
        char const* name;
        uint32_t length;
        int stored;  // -1: a null value
    };
    // The length counts as signed: -20 in the unsigned field is 4294967276, which read as unsigned
    // would be cut to the record's end instead of giving no value. With 1024 bytes in the record
    // and the area starting at 64, a length of 5000 leaves 960.
    Case const cases[] = {
        {"zero: a null value", 0, -1},
        {"a page byte below 36: negative, a null value", static_cast<uint32_t>(-20), -1},
        {"past the record: cut at its end", 5000, 1024 - 64},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        BackplaneRecords records;
        putInquiry(records.pd, "SIM", "BACKPLANE", "0001");
        records.config.typeHdrOffset = c.length;
        std::unique_ptr<Backplane> b = legacy(records);
        // The cast of a null attribute gives null, which the next line maps to -1.
        auto* bytes = dynamic_cast<fwk::dtype::ValueAttribute*>(b->getAttribute(Backplane::KEY_VENDOR_SPECIFIC));
        EXPECT_EQ(c.stored, bytes == nullptr ? -1 : bytes->getStrLen());
        // The strings at fixed positions are read all the same.
        EXPECT_EQ("PN-000042", strOf(*b, Backplane::KEY_BACKPLANE_PART));
    }
}

TEST_F(BackplaneTest, ExtendedEntryAndNames) {
    BackplaneRecords records;
    _QV_ENCL_INFO_EXT fixed;
    std::memset(&fixed, 0, sizeof fixed);
    fixed.enclDeviceId = 0x0201;
    fixed.numSlots = 2;
    fixed.connectorIndex = 3;
    fixed.slotOffset = 0;
    // Both bytes are nonzero, so a reader that kept eight bits would give 2 in place of 258.
    fixed.pdCount = 0x0102;
    vxk::dtype::_BACKPLN_CONTAINER_EXT container;
    // 0xFFFF marks an empty slot in this form, so of the two positions just slot 0 with 0x0304 is
    // listed.
    std::vector<uint8_t> bytes = extEntry(fixed, {0x0304, 0xFFFF});
    ASSERT_TRUE(container.enclInfo.assign(bytes.data(), bytes.size()));
    container.pdInfo = records.pd;
    container.enclConfig = records.config;
    // The fixture's OID text says 320 while the entry says 513: the device id attribute follows
    // the record, not the name. The 31 bytes expected of the OID below are 30 characters and the
    // terminating zero.
    Backplane b(oid(), &system, container);
    EXPECT_EQ("513", intOf(b, Backplane::KEY_DEVICE_ID));
    EXPECT_EQ("258", intOf(b, Backplane::KEY_PD_COUNT));  // 16 bits in this form
    EXPECT_EQ("3", intOf(b, Backplane::KEY_CONNECTOR_INDEX));
    EXPECT_EQ((std::vector<long long>{0x0304}), collectionOf(b, Backplane::KEY_DEVICE_IDS));
    EXPECT_EQ((std::vector<long long>{0}), collectionOf(b, Backplane::KEY_SLOT_NUMBERS));

    // Key 9 lies within the ten but has an empty name, and the index equal to the count answers
    // with the count's own label.
    EXPECT_EQ(10, Backplane::numAttributes);
    EXPECT_STREQ("enclPDid", b.getAttributeName(8));
    EXPECT_STREQ("", b.getAttributeName(9));
    EXPECT_STREQ("attribCount", b.getAttributeName(10));
    EXPECT_EQ(b.getAttribute(2), b.getAttributeByName("backplnconfigVendorSpecInfo"));
    // The identity the adapter gave it ("Controller <id>:Backplane <device id>" below the system's).
    EXPECT_EQ(std::string("ctl0Controller 0:Backplane 320", 31), oidBytes(b.getOID()));
    std::unique_ptr<fwk::dtype::Component> copy(b.deepCopy(false));
    ASSERT_NE(nullptr, dynamic_cast<Backplane*>(copy.get()));
    EXPECT_EQ(oidBytes(b.getOID()), oidBytes(copy->getOID()));
    EXPECT_EQ("513", intOf(*copy, Backplane::KEY_DEVICE_ID));
}

} // namespace
} // namespace vxktest
