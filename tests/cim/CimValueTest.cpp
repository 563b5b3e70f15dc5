// CIM values and the CIM exception: shapes and their refusals, text forms, equality and overlap,
// byte conversions, and the shared embedded instance.

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimException.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/CimValue.h"
#include "env/QelaException.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using cim::adap::CimInstance;
using cim::adap::CimObjectPath;
using cim::adap::CimValue;
using namespace cim::adap;  // type codes

// "code|context|message" of the env::QelaException `body` throws; "" when none.
std::string failureOf(const std::function<void()>& body) {
    // Only env::QelaException and what derives from it becomes text; an exception of another type
    // leaves the helper and fails the test.
    try {
        body();
    } catch (env::QelaException& e) {
        return std::to_string(e.getErrorCode()) + "|" + e.getContext() + "|" + e.getErrorString();
    }
    // A caught failure always contains two bars, so "" can only mean that the body returned
    // normally. That is why a comparison with "" is enough where the wording does not matter.
    return "";
}

TEST(CimValueTest, ShapesAndTheirRefusals) {
    // A default-built value has no type and no shape. Even the question isCollection is refused,
    // so a caller has to ask isNul or isEmpty first.
    CimValue notSet;
    EXPECT_TRUE(notSet.isNul());
    EXPECT_TRUE(notSet.isEmpty());
    EXPECT_EQ(notSet.getType(), 0);
    EXPECT_EQ(failureOf([&] { (void)notSet.isCollection(); }),
              "1|CimValue::isCollection|Attempt to call isCollection value on uninitialized CimValue");
    EXPECT_EQ(failureOf([&] { (void)notSet.getValue(); }),
              "1|CimValue::getValue|Attempt to get single value on uninitialized CimValue or "
              "instance CimValue.");

    // Having a type but no data is a state of its own: it is empty like the unset value, yet it
    // counts as a single value and reads as "" instead of throwing.
    CimValue typedEmpty(UINT16);
    EXPECT_TRUE(typedEmpty.isEmpty());
    EXPECT_EQ(typedEmpty.getValue(), "");
    EXPECT_FALSE(typedEmpty.isCollection());

    // The first addValue on an unset value settles both shape and element type. From then on an
    // element of another type and every single-value access are refused.
    CimValue list;
    list.addValue("a", STRING);
    EXPECT_TRUE(list.isCollection());
    EXPECT_EQ(list.getValueCollection(), std::vector<std::string>{"a"});
    EXPECT_EQ(failureOf([&] { list.addValue("1", UINT32); }),
              "1|CimValue::addValue|Attempt to set a different type in a collection than defined "
              "or instance CimValue.");
    EXPECT_EQ(failureOf([&] { list.setValue("x", STRING); }),
              "1|CimValue::setValue|Attempt to set single value on a collection CimValue or "
              "instance CimValue.");
    EXPECT_EQ(failureOf([&] { (void)list.getValue(); }),
              "1|CimValue::getValue|Attempt to get Collection value as single value");
    EXPECT_EQ(list.getValueCollection().size(), 1u);  // refusals leave the value unchanged

    // A single value may be replaced together with its type, here STRING by UINT32. The later
    // addValue passes UINT32 as well, so its refusal is due to the shape and not to a type
    // mismatch.
    CimValue single("text", STRING);
    single.setValue("7", UINT32);
    EXPECT_EQ(single.getType(), UINT32);
    EXPECT_EQ(single.getValue(), "7");
    // The context is compared literally and need not be the name of the called method:
    // getValueCollection reports getCollectionValue, and getEmbeddedInstance below reports
    // getValue.
    EXPECT_EQ(failureOf([&] { (void)single.getValueCollection(); }),
              "1|CimValue::getCollectionValue|Attempt to get single value as collection value");
    EXPECT_EQ(failureOf([&] { single.setValueCollection({"a"}, STRING); }),
              "1|CimValue::setCollectionValue|Attempt to set a collection in a singular CimValue "
              "or instance CimValue.");
    EXPECT_EQ(failureOf([&] { single.addValue("a", UINT32); }),
              "1|CimValue::addValue|Attempt to set a collection in a singular CimValue or "
              "instance CimValue.");
    EXPECT_EQ(failureOf([&] { (void)single.getEmbeddedInstance(); }),
              "1|CimValue::getValue|Attempt to get EmbeddedInstance on uninitialized or "
              "non-INSTANCE type CimValue.");

    // The constructor taking a vector fixes the shape even without elements, so the value is a
    // collection and empty at once. Replacing the whole list also brings a new type, STRING to
    // UINT8.
    CimValue emptyList(std::vector<std::string>{}, STRING);
    EXPECT_TRUE(emptyList.isCollection());
    EXPECT_TRUE(emptyList.isEmpty());
    emptyList.setValueCollection({"x", "y"}, UINT8);
    EXPECT_EQ(emptyList.getType(), UINT8);

    // A list typed INSTANCE can be built empty but accepts no texts afterwards, not even another
    // empty list.
    CimValue instanceList(std::vector<std::string>{}, INSTANCE);
    EXPECT_NE(failureOf([&] { instanceList.addValue("a", INSTANCE); }), "");
    EXPECT_NE(failureOf([&] { instanceList.setValueCollection({}, INSTANCE); }), "");
    EXPECT_EQ(failureOf([&] { (void)instanceList.getEmbeddedInstance(); }),
              "1|CimValue::getValue|Attempt to get EmbeddedInstance value as collection value");
}

TEST(CimValueTest, EmbeddedInstanceIsSharedByCopiesAndOutlivesThem) {
    auto embedded = std::make_shared<CimInstance>(CimObjectPath("root/qvk:QVK_X.K=\"1\""));
    // The weak pointer observes the instance without keeping it alive. Once the local shared
    // pointer is reset, its state depends only on the CimValue objects that hold the instance.
    std::weak_ptr<CimInstance> watch = embedded;
    CimValue value(embedded);
    embedded.reset();
    // An instance value is neither a text nor a list, but it shares its refusal texts with the
    // collection and the uninitialized case.
    EXPECT_EQ(failureOf([&] { value.setValue("x", STRING); }),
              "1|CimValue::setValue|Attempt to set single value on a collection CimValue or "
              "instance CimValue.");
    EXPECT_EQ(failureOf([&] { (void)value.getValue(); }),
              "1|CimValue::getValue|Attempt to get single value on uninitialized CimValue or "
              "instance CimValue.");
    {
        CimValue copy = value;
        // Equal pointers show that copying a value shares the instance instead of cloning it.
        EXPECT_EQ(copy.getEmbeddedInstance(), value.getEmbeddedInstance());
        EXPECT_TRUE(copy == value);
    }
    // The copy is gone; the instance is still reachable through the first value, and a second
    // read (as a binding converting the value twice would do) still finds it.
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(value.getEmbeddedInstance()->getClassName(), "QVK_X");
    // No property was set here: the line "K = 1" comes from the key in the object path, printed
    // below the path itself.
    EXPECT_EQ(value.toStr(false), "root/qvk:QVK_X.K=\"1\"\n  K = 1");
    EXPECT_EQ(value.getEmbeddedInstance()->getClassName(), "QVK_X");

    // An instance whose property embeds another does not free it; the last value does.
    {
        auto outer = std::make_unique<CimInstance>(CimObjectPath("QVK_Outer"));
        // The property map holds a copy of the value, so the instance now has two owners.
        // Destroying the outer instance drops one and leaves the other.
        outer->setProperties({{"Inner", value}});
        outer.reset();
        EXPECT_FALSE(watch.expired());
    }
    // Assigning an unset value releases the last owner, and the instance is freed at this point.
    value = CimValue();
    EXPECT_TRUE(watch.expired());

    // Braces are needed, since with parentheses this line would declare a function. A null pointer
    // still gives the value the INSTANCE type, but it counts as empty, and printing it yields a
    // fixed text instead of dereferencing it.
    CimValue nullInstance{std::shared_ptr<CimInstance>()};
    EXPECT_TRUE(nullInstance.isEmbeddedInstance());
    EXPECT_TRUE(nullInstance.isEmpty());
    EXPECT_EQ(nullInstance.toStr(false), "NULL CimInstance");
    EXPECT_EQ(nullInstance.toStr(true), "Type=INSTANCE; Data=NULL CimInstance");
}

TEST(CimValueTest, TextFormEqualityAndOverlap) {
    EXPECT_EQ(CimValue("5", UINT32).toStr(false), "5");
    EXPECT_EQ(CimValue("5", UINT32).toStr(true), "Type=UINT32; Data=5");
    EXPECT_EQ(CimValue(std::vector<std::string>{"a", "b"}, STRING).toStr(false), "[a,b]");
    EXPECT_EQ(CimValue(std::vector<std::string>{}, STRING).toStr(false), "[]");

    // The second value is filled and then overwritten, which shows that an unset value compares
    // equal whatever the object held before.
    CimValue nulA;
    CimValue nulB;
    nulB.setValue("ignored", STRING);
    nulB = CimValue();
    EXPECT_TRUE(nulA == nulB);
    // Equality demands the same type, the same letter case and the same shape: a list holding just
    // "5" differs from the single "5".
    EXPECT_FALSE(CimValue("5", STRING) == CimValue("5", UINT32));
    EXPECT_TRUE(CimValue("abc", STRING) != CimValue("ABC", STRING));
    EXPECT_FALSE(CimValue(std::vector<std::string>{"5"}, STRING) == CimValue("5", STRING));

    // The compare method tests for overlap, not equality: "b" matches because the list contains
    // it, and an unset argument matches as well. The text "a" is in the list too, but its type
    // UINT8 differs from STRING, so it does not match.
    CimValue ab(std::vector<std::string>{"a", "b"}, STRING);
    EXPECT_TRUE(ab.compare(CimValue("b", STRING)));
    EXPECT_FALSE(ab.compare(CimValue("c", STRING)));
    EXPECT_TRUE(ab.compare(CimValue()));
    EXPECT_FALSE(ab.compare(CimValue("a", UINT8)));
}

TEST(CimValueTest, HexBytesAndCharacterElements) {
    // Two digits make one byte, in either letter case: 1F is 1 * 16 + 15 = 31. A text with a
    // single digit gives 0 without an exception, while a character that is no hex digit throws.
    EXPECT_EQ(CimValue::hexStrToUChar("1F"), 31);
    EXPECT_EQ(CimValue::hexStrToUChar("ff"), 255);
    EXPECT_EQ(CimValue::hexStrToUChar("7"), 0);
    EXPECT_EQ(failureOf([] { CimValue::hexStrToUChar("G0"); }),
              "1|CimValue::hexStrToUChar|Attempt to traslate a non-hex string as hex");

    // The length starts at 99 so that a written result can be told from an untouched one. The text
    // splits into "0A", which is 10, and a lone "1", which counts as 0 like the single digit
    // above; the odd digit still takes a byte, hence length 2.
    unsigned int length = 99;
    auto bytes = CimValue("0A1", UINT8).getUCharValue(length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[1], 0);

    length = 99;
    // Here bad hex gives a null pointer and leaves the length alone instead of throwing. An empty
    // text gives a non-null pointer and length 0, so failure is told by the pointer and not by the
    // length.
    EXPECT_EQ(CimValue("0G", UINT8).getUCharValue(length), nullptr);
    EXPECT_EQ(length, 99u);
    EXPECT_NE(CimValue("", UINT8).getUCharValue(length), nullptr);
    EXPECT_EQ(length, 0u);

    // Record texts travel as one UINT8 element per byte: its unsigned value in decimal, blanks,
    // controls and bytes above 127 included; appended behind what the vector holds.
    std::vector<std::string> out{"x"};
    // The explicit length 11 is needed because the text holds a zero byte; built from the bare
    // literal, the string would end after the tab, at 8 characters. Bytes must be widened as
    // unsigned: 0xC3 has to come out as 195, not as -61.
    CimValue::addStringToVectorByChar(out, std::string("<?xml b\t\0\xC3\xFF", 11));
    EXPECT_EQ(out, (std::vector<std::string>{"x", "60", "63", "120", "109", "108", "32", "98", "9", "0", "195", "255"}));
    out.clear();
    CimValue::addStringToVectorByChar(out, "");
    EXPECT_TRUE(out.empty());
}

// A boundary that keeps codes passes an env::QelaException on with its own code and texts; the
// usual first step makes it code 1; a CimException passes either unchanged.
TEST(CimExceptionTest, BoundaryKeepsTheCodeOnlyWhenAsked) {
    struct Row {
        const char* name;
        CimExceptionStep step;
        bool cim;
        int code;
    } const rows[] = {
        {"qela, keep code", CimExceptionStep::KEEP_CODE, false, 4},
        {"qela, first step", CimExceptionStep::TRACE_AND_RETHROW, false, 1},
        {"cim, keep code", CimExceptionStep::KEEP_CODE, true, 6},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            // The body throws on both paths, so its int return type has to be spelled out;
            // deduced, it would be void.
            cim::adap::cimBoundary(QVK_CALL_SITE("test"), row.step, [&]() -> int {
                if (row.cim)
                    throw CimException("ctx", 6, "gone", 1, "f.cpp");
                throw env::QelaException("ctx", 4, "bad key", "", 7, "f.cpp");
            });
            // Without this line a boundary that swallowed the exception would pass unnoticed. It
            // does not stop the loop, so the remaining rows still run.
            ADD_FAILURE() << "no exception";
        } catch (CimException& e) {
            // Both kinds must arrive as CimException: a QelaException leaving the boundary
            // unconverted would miss this handler and fail the test.
            EXPECT_EQ(row.code, e.getErrorCode());
            EXPECT_EQ(row.cim ? "gone" : "bad key", e.getErrorString());
        }
    }
}

TEST(CimExceptionTest, ConversionKeepsTheCauseAndTakesTheNewCode) {
    // Each field gets its own recognizable value, so a mixed-up or dropped one shows. Only the
    // code changes, from 2 to 7.
    env::QelaException cause("ctx", 2, "message", "extra", 42, "file.cpp");
    CimException converted(CIM_STATUS_NOT_SUPPORTED, cause);
    EXPECT_EQ(converted.getErrorCode(), 7);
    EXPECT_EQ(converted.getErrorString(), "message");
    EXPECT_EQ(converted.getContext(), "ctx");
    EXPECT_EQ(converted.getExtra(), "extra");
    EXPECT_EQ(converted.getFile(), "file.cpp");
    EXPECT_EQ(converted.getLine(), 42u);
    // Comparing the full texts covers the copied fields without naming them one by one.
    CimException copy(converted);
    EXPECT_EQ(copy.toStr(), converted.toStr());
    EXPECT_EQ(CimException(4, "m", 1, "f").getContext(), "");
}

TEST(CimValueTest, TypeNameTableFollowsTheCodes) {
    // The table is indexed by type code, so a code inserted without its name at the same position
    // shifts the names behind it. These samples at several positions catch such a shift.
    EXPECT_STREQ(ValueTypeStrings[NUL], "NUL");
    EXPECT_STREQ(ValueTypeStrings[REF], "REF");
    EXPECT_STREQ(ValueTypeStrings[DATETIME], "DATETIME");
    EXPECT_STREQ(ValueTypeStrings[INSTANCE], "INSTANCE");
    EXPECT_STREQ(ValueTypeStrings[POINTER], "POINTER");
    EXPECT_EQ(BOOLEAN_TRUE, "TRUE");
    EXPECT_EQ(BOOLEAN_FALSE, "FALSE");
    // The constant is the code as text, not as a number.
    EXPECT_EQ(CIM_ERR_FAILED, "4");
}

} // namespace
