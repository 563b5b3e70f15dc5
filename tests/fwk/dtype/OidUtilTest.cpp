// OIDs, OID sets, identities and the text conversions of UtilDtype.

#include "fwk/dtype/OID.h"
#include "fwk/dtype/ObjectIdentity.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dtype/UtilDtype.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using fwk::dtype::OID;
using fwk::dtype::OIDSet;
using fwk::utl::UtilDtype;

namespace {

OID oidOf(std::string const& bytes) { return OID(bytes.data(), static_cast<int>(bytes.size())); }

TEST(OidTest, NullIdentifier) {
    OID null;
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(0, null.getDataLen());
    EXPECT_EQ(nullptr, null.getData());
    EXPECT_EQ("nul", null.toStr(true));
    EXPECT_EQ("nul", null.toStr(false));
    // A zero length does not read the buffer.
    OID fromNothing(static_cast<char const*>(nullptr), 0);
    EXPECT_TRUE(fromNothing.isNull());
    // Two null identifiers are equal; null sorts before every non-null identifier.
    EXPECT_FALSE(null < fromNothing);
    EXPECT_FALSE(fromNothing < null);
    EXPECT_TRUE(null < oidOf(std::string(1, '\0')));
    EXPECT_FALSE(oidOf(std::string(1, '\0')) < null);
}

TEST(OidTest, OrderingShorterFirstThenUnsignedBytes) {
    struct Row {
        char const* name;
        std::string lhs;
        std::string rhs;
        bool less;
    } const rows[] = {
        {"one byte before two bytes", "Z", "AA", true},
        {"two bytes after one byte", "AA", "Z", false},
        {"0x7F before 0x80", "\x7F", "\x80", true},
        {"0x80 after 0x7F", "\x80", "\x7F", false},
        {"equal is not less", "abc", "abc", false},
        {"last byte decides", std::string("ab\0", 3), "abc", true},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.less, oidOf(row.lhs) < oidOf(row.rhs));
    }
}

TEST(OidTest, TextForms) {
    unsigned char const abz[] = {0x41, 0x42, 0x00};
    OID oid(abz, 3);
    EXPECT_EQ("41:42:00", oid.toStr(true));
    EXPECT_EQ("AB.", oid.toStr(false));
    unsigned char const lf[] = {0x0A};
    EXPECT_EQ("0A", OID(lf, 1).toStr(true));
    EXPECT_EQ(".", OID(lf, 1).toStr(false));
    unsigned char const high[] = {0x0A, 0x1B, 0xFF};
    EXPECT_EQ("0A:1B:FF", OID(high, 3).toStr(true));
}

TEST(OidTest, CopiesOwnTheirBytes) {
    std::unique_ptr<OID> source(new OID(oidOf("abc")));
    OID copy(*source);
    OID assigned;
    assigned = *source;
    source.reset();
    EXPECT_EQ("abc", copy.toStr(false));
    EXPECT_EQ("abc", assigned.toStr(false));
    EXPECT_NE(copy.getData(), assigned.getData());

    OID& self = assigned;
    assigned = self;
    EXPECT_EQ("abc", assigned.toStr(false));

    // Reassigning releases the old bytes and takes the new ones (ASan watches the release).
    assigned = oidOf("xy");
    EXPECT_EQ(2, assigned.getDataLen());
    assigned = OID();
    EXPECT_TRUE(assigned.isNull());
}

TEST(OidTest, ConstructorsFromEveryBufferType) {
    char text[] = "key";
    unsigned char bytes[] = {'k', 'e', 'y'};
    OID const forms[] = {OID(text, 3), OID(static_cast<char const*>(text), 3), OID(bytes, 3),
                         OID(static_cast<unsigned char const*>(bytes), 3)};
    for (OID const& oid : forms)
        EXPECT_EQ("6B:65:79", oid.toStr(true));
}

TEST(OidSetTest, UniqueOrderedMembers) {
    OIDSet set;
    set.insert(oidOf("bb"));
    set.insert(oidOf("a"));
    set.insert(oidOf("bb"));
    set.insert(OID());
    EXPECT_EQ(3u, set.size());
    std::vector<std::string> order;
    for (OID const& oid : set)
        order.push_back(oid.toStr(false));
    EXPECT_EQ((std::vector<std::string>{"nul", "a", "bb"}), order);

    EXPECT_TRUE(set.find(oidOf("zz")) == set.end());
    OIDSet::iterator it = set.find(oidOf("a"));
    ASSERT_TRUE(it != set.end());
    set.erase(it);
    EXPECT_EQ(2u, set.size());
    EXPECT_TRUE(set.find(oidOf("a")) == set.end());

    OIDSet copy(set);
    set.insert(oidOf("c"));
    EXPECT_EQ(2u, copy.size());
}

TEST(ObjectIdentityTest, FirstOidStaysAndFlag) {
    fwk::dtype::TopLevelSystem identity;  // any concrete identity
    EXPECT_TRUE(identity.getOID().isNull());
    EXPECT_FALSE(identity.isBeingCommitted());
    identity.setOID(oidOf("first"));
    identity.setOID(oidOf("second"));
    EXPECT_EQ("first", identity.getOID().toStr(false));
    identity.setBeingCommitted(true);
    EXPECT_TRUE(identity.isBeingCommitted());
    identity.setBeingCommitted(false);
    EXPECT_FALSE(identity.isBeingCommitted());

    fwk::dtype::TopLevelSystem named(oidOf("x"));
    named.setOID(oidOf("y"));
    EXPECT_EQ("x", named.getOID().toStr(false));
}

TEST(UtilDtypeTest, NumberTexts) {
    EXPECT_EQ("4294967295", UtilDtype::int2str(-1, false));
    EXPECT_EQ("0xFFFFFFFF", UtilDtype::int2str(-1, true));
    EXPECT_EQ("0xFF", UtilDtype::int2str(255, true));
    EXPECT_EQ("5", UtilDtype::int2str(5, false));
    EXPECT_EQ("0xFFFFFFFFFFFFFFFF", UtilDtype::ll2str(-1, true));
    EXPECT_EQ("-1", UtilDtype::ll2str(-1, false));
    EXPECT_EQ("0", UtilDtype::uint2str(0, false));
    EXPECT_EQ("0xABC", UtilDtype::uint2str(0xABC, true));
    EXPECT_EQ("18446744073709551615", UtilDtype::ull2str(~0ULL, false));
    EXPECT_EQ("0x10", UtilDtype::ull2str(16, true));
}

TEST(UtilDtypeTest, ByteTexts) {
    unsigned char const bytes[] = {0x00, 0x20, 0x7E, 0x7F, 0xFF, 'q'};
    EXPECT_EQ("00:20:7E:7F:FF:71", UtilDtype::toStr(bytes, 6, true));
    EXPECT_EQ(". ~..q", UtilDtype::toStr(bytes, 6, false));
    EXPECT_EQ("", UtilDtype::toStr(bytes, 0, true));
}

TEST(UtilDtypeTest, Tokenize) {
    typedef std::vector<std::string> Tokens;
    struct Row {
        char const* name;
        std::string text;
        std::string delimiters;
        Tokens tokens;
    } const rows[] = {
        {"comma keeps empty tokens", "a,,b", ",", {"a", "", "b"}},
        {"comma trailing empty token", "a,", ",", {"a", ""}},
        {"comma empty text gives one empty token", "", ",", {""}},
        {"blank drops empty tokens", "  a  b ", " ", {"a", "b"}},
        {"blank empty text gives nothing", "", " ", {}},
        {"blank keeps quoted blanks and the quotes", "x \"y z\" w", " ", {"x", "\"y z\"", "w"}},
        {"several delimiters", "a;b,c", ",;", {"a", "b", "c"}},
        {"two blanks as delimiter text keep empty tokens", "a  b", "  ", {"a", "", "b"}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.tokens, UtilDtype::tokenize(row.text, row.delimiters));
    }
}

TEST(UtilDtypeTest, OtherConversions) {
    EXPECT_EQ(11, UtilDtype::binaryTodecimal("1011"));
    EXPECT_EQ(0, UtilDtype::binaryTodecimal(""));
    EXPECT_EQ(1, UtilDtype::binaryTodecimal(std::string("1\0" "11", 4)));  // stops at the NUL
    // 32-bit arithmetic wraps instead of overflowing.
    EXPECT_EQ(static_cast<int>(0x80000000u), UtilDtype::binaryTodecimal("1" + std::string(31, '0')));
    EXPECT_EQ(0, UtilDtype::binaryTodecimal("1" + std::string(32, '0')));

    std::stringstream stream("a b\n c");
    EXPECT_EQ("abc", UtilDtype::stringStreamToString(stream));
    EXPECT_EQ("ABC-1Z", UtilDtype::toUpper("abC-1z"));

    // Blanks only: tabs and other characters stay; a text of blanks alone comes back unchanged.
    EXPECT_EQ("a b", UtilDtype::trimStr("  a b  "));
    EXPECT_EQ("\ta\t", UtilDtype::trimStr(" \ta\t "));
    EXPECT_EQ("   ", UtilDtype::trimStr("   "));
    EXPECT_EQ("", UtilDtype::trimStr(""));
}

} // namespace
