// Scalar attributes: construction, text forms, checks, ordering, updates, copies and the run-time
// type names the repository file and the object factory rely on.

#include "TestSupport.h"

#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/FloatValue.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/ReferenceValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "env/QelaException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>

using namespace fwk::dtype;
using dtypetest::TraceCapture;

namespace {

// Runs `body`, expects a QelaException and returns it.
template <typename F>
env::QelaException expectQela(F body) {
    try {
        body();
    } catch (env::QelaException const& e) {
        // The exception goes back by value, so the caller can inspect it after the handler has
        // ended. Exceptions of other types are not caught here; they reach the test framework and
        // fail the test.
        return e;
    }
    // ADD_FAILURE records the failure and carries on, which a helper with a return value needs:
    // the fatal ASSERT macros compile only in functions returning void. The placeholder below
    // merely satisfies the return type.
    ADD_FAILURE() << "no env::QelaException thrown";
    return env::QelaException(0, "", 0, "");
}

// Builds a byte string attribute. A literal with an inner zero must come in as std::string(text,
// length), because the plain conversion from a literal stops at its first zero.
ValueAttribute bytesOf(std::string bytes) {
    // The unsigned char overload is what makes this a byte string instead of text. `bytes` dies on
    // return, so the tests rely on the constructor having copied the buffer.
    return ValueAttribute(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<int>(bytes.size()));
}

// The expected strings follow the Itanium C++ ABI used by GCC and Clang: N...E encloses a nested
// name and a length precedes each part, as in 3fwk, 5dtype, 13IntegralValue. Renaming a class or
// moving it to another namespace changes its string.
TEST(TypeNameTest, NamesAreTheOnesThePersistedFileUses) {
    struct Row {
        char const* expected;
        // A reference, since std::type_info cannot be copied; the object behind typeid lives until
        // the program ends.
        std::type_info const& type;
    } const rows[] = {
        {"N3fwk5dtype13IntegralValueE", typeid(IntegralValue)},
        {"N3fwk5dtype11StringValueE", typeid(StringValue)},
        {"N3fwk5dtype14ReferenceValueE", typeid(ReferenceValue)},
        {"N3fwk5dtype19CollectionAttributeE", typeid(CollectionAttribute)},
        {"N3fwk5dtype14TupleAttributeE", typeid(TupleAttribute)},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_STREQ(row.expected, row.type.name());
    }
    // Through a base pointer, as the repository file writer sees them.
    std::unique_ptr<Attribute> text(new StringValue("x"));
    // typeid looks at the object itself only if the pointer's static type is polymorphic. Were
    // Attribute to lose its last virtual function, this would yield the name of Attribute.
    EXPECT_STREQ("N3fwk5dtype11StringValueE", dtypetest::dynamicType(text.get()).name());
}

TEST(ValueAttributeTest, TrimmedTextConstructor) {
    struct Row {
        char const* name;
        char const* text;
        std::string held;
        // Counts the terminating zero: "  abc \n" is held as "abc" with length 4, and blank-only
        // input as the terminator alone with length 1.
        int length;
    } const rows[] = {
        {"leading blanks, trailing blank and line feed", "  abc \n", "abc", 4},
        {"trailing blanks", "a  ", "a", 2},
        {"only blank, tab, line feed", " \t\n", "", 1},
        {"carriage return stays", "ab\r", "ab\r", 4},
        {"inner blanks stay", " a b ", "a b", 4},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        ValueAttribute value(row.text);
        EXPECT_EQ(ValueAttribute::KIND_STRING, value.getKind());
        EXPECT_EQ(row.length, value.getStrLen());
        EXPECT_EQ(row.held, value.toStr(0));
        // The last counted byte is the terminator, for "abc" the one at index 3.
        EXPECT_EQ(0, value.getStrPointer()[row.length - 1]);
    }
}

TEST(ValueAttributeTest, LengthConstructors) {
    char text[] = "abc";
    // The length includes the terminator: three characters and the zero make 4.
    ValueAttribute exact(text, 4);
    EXPECT_EQ(4, exact.getStrLen());
    EXPECT_EQ("abc", exact.toStr(0));

    // A length that does not cover the text is never overrun and stays terminated.
    ValueAttribute shortLen(text, 2);
    // The given length is kept and its last byte becomes the terminator, so 2 leaves room for just
    // one character, "a".
    EXPECT_EQ(2, shortLen.getStrLen());
    EXPECT_EQ("a", shortLen.toStr(0));

    // Length 0 still gives a string, but one without a buffer. Code that reads getStrPointer()
    // must therefore expect null even when the kind is KIND_STRING.
    ValueAttribute noBuffer(text, 0);
    EXPECT_EQ(ValueAttribute::KIND_STRING, noBuffer.getKind());
    EXPECT_EQ(nullptr, noBuffer.getStrPointer());
    EXPECT_EQ("", noBuffer.toStr(0));

    // For bytes the length is taken as it is, with no terminator counted. The zero in the middle
    // is data, hence memcmp below instead of a string comparison.
    unsigned char bytes[] = {1, 0, 2};
    ValueAttribute raw(bytes, 3);
    EXPECT_TRUE(raw.isByteString());
    EXPECT_EQ(3, raw.getStrLen());
    EXPECT_EQ(0, std::memcmp(bytes, raw.getStrPointer(), 3));
    EXPECT_EQ(nullptr, ValueAttribute(bytes, 0).getStrPointer());
}

TEST(ValueAttributeTest, TextForms) {
    struct Row {
        char const* name;
        ValueAttribute value;
        int indent;
        std::string text;
    };
    // The literal's type picks the constructor and so the kind: 10LL is an integer, 1.5 a float.
    // Integers get a hex suffix from 10 upwards, where hex and decimal digits start to differ; 9
    // and -1 stay plain.
    Row const rows[] = {
        {"9 has no hex suffix", ValueAttribute(9LL), 0, "9"},
        {"10 gets its hex", ValueAttribute(10LL), 0, "10_0xA"},
        {"negative has no hex", ValueAttribute(-1LL), 0, "-1"},
        {"255", ValueAttribute(255LL), 0, "255_0xFF"},
        {"indent puts blanks first", ValueAttribute(255LL), 2, "  255_0xFF"},
        {"float six decimals", ValueAttribute(1.5), 0, "1.500000"},
        {"empty is empty", ValueAttribute(), 0, ""},
        {"empty with indent", ValueAttribute(), 3, "   "},
        {"text", ValueAttribute("ab"), 1, " ab"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.text, row.value.toStr(row.indent));
    }
    // Byte strings print their bytes unconverted, zero bytes included.
    EXPECT_EQ(std::string("A\0B", 3), bytesOf(std::string("A\0B", 3)).toStr(0));
}

TEST(ValueAttributeTest, StringValuesByKind) {
    ValueAttribute bytes = bytesOf("\x01\xAB");
    // The flag's meaning depends on the kind: for bytes it puts colons between the hex pairs, for
    // integers it selects hex instead of decimal, and the text "txt" comes back unchanged with it
    // set.
    EXPECT_EQ("01:AB", bytes.getStrValue(true));
    EXPECT_EQ("01AB", bytes.getStrValue(false));
    EXPECT_EQ("", ValueAttribute().getStrValue(true));
    // Unlike toStr, which gives "255_0xFF", this returns one form only.
    EXPECT_EQ("0xFF", ValueAttribute(255LL).getIntStrValue(true));
    EXPECT_EQ("255", ValueAttribute(255LL).getStrValue(false));
    EXPECT_EQ("0xFF", ValueAttribute(255LL).getStrValue(true));
    EXPECT_EQ("-7", ValueAttribute(-7LL).getIntStrValue(false));
    EXPECT_EQ("2.250000", FloatValue(2.25).getStrValue(false));
    EXPECT_EQ("txt", StringValue("txt").getStrValue(true));
    EXPECT_EQ(42, IntegralValue(42).getIntValue());

    unsigned char* copy = nullptr;
    // getUData returns the byte count and points its argument at a new array that the caller must
    // release with delete[]. The ASSERT ends the test before copy[0] could be read through a null
    // pointer.
    ASSERT_EQ(2, bytes.getUData(copy));
    EXPECT_EQ(0x01, copy[0]);
    EXPECT_EQ(0xAB, copy[1]);
    EXPECT_NE(copy, bytes.getStrPointer());
    delete[] copy;
    unsigned char* untouched = nullptr;
    // An integer has no bytes to hand out: the result is 0 and the pointer is null, so there is
    // nothing to delete.
    EXPECT_EQ(0, ValueAttribute(3LL).getUData(untouched));
    EXPECT_EQ(nullptr, untouched);
}

TEST(ValueAttributeTest, KindChecks) {
    TraceCapture trace(env::TRACE_ERROR);
    struct Row {
        char const* name;
        // Each call builds its own attribute, so no row can affect another.
        std::function<void()> call;
        char const* message;
        char const* context;
    } const rows[] = {
        {"getIntValue of a string", [] { ValueAttribute("x").getIntValue(); }, "Non-int attribute type",
         "ValueAttribute::getIntValue"},
        {"getIntStrValue of a float", [] { ValueAttribute(1.0).getIntStrValue(false); },
         "Non-int attribute type", "ValueAttribute::getIntStrValue"},
        {"getStrLen of an integer", [] { ValueAttribute(1LL).getStrLen(); }, "Non-string attribute type",
         "ValueAttribute::getStrLen"},
        {"deepCopy of null", [] { ValueAttribute().deepCopy(static_cast<ValueAttribute const*>(nullptr)); },
         "Null rhs", "ValueAttribute::deepCopy"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        env::QelaException e = expectQela(row.call);
        EXPECT_EQ(1, e.getErrorCode());
        EXPECT_EQ(row.message, e.getErrorString());
        EXPECT_EQ(row.context, e.getContext());
    }
    // The context is part of the searched text, so only the getStrLen row matches; the other rows
    // leave lines with different contexts or messages.
    EXPECT_EQ(1, trace.count("Assert failed, ValueAttribute::getStrLen: Non-string attribute type"));
}

TEST(ValueAttributeTest, Ordering) {
    struct Row {
        char const* name;
        ValueAttribute lhs;
        ValueAttribute rhs;
        bool less;
    };
    // Strings order by length first and by bytes only when lengths are equal, so "b" comes before
    // "aa". Text counts its terminator: "AB" has length 3 and is equivalent to the bytes A, B, 0.
    // Bytes compare unsigned; as signed values 0x80 would be -128 and sort before 0x7F. An empty
    // attribute precedes an integer instead of throwing.
    Row const rows[] = {
        {"-1 < 0", ValueAttribute(-1LL), ValueAttribute(0LL), true},
        {"0 !< -1", ValueAttribute(0LL), ValueAttribute(-1LL), false},
        {"shorter string first", ValueAttribute("b"), ValueAttribute("aa"), true},
        {"longer string after", ValueAttribute("aa"), ValueAttribute("b"), false},
        {"ab < ac", ValueAttribute("ab"), ValueAttribute("ac"), true},
        {"floats", ValueAttribute(1.5), ValueAttribute(2.5), true},
        {"NaN is never less", ValueAttribute(std::nan("")), ValueAttribute(1.0), false},
        {"empty before integer", ValueAttribute(), ValueAttribute(5LL), true},
        {"integer not before empty", ValueAttribute(5LL), ValueAttribute(), false},
        {"two empties equivalent", ValueAttribute(), ValueAttribute(), false},
        {"text equals bytes with zero (1)", ValueAttribute("AB"), bytesOf(std::string("AB\0", 3)), false},
        {"text equals bytes with zero (2)", bytesOf(std::string("AB\0", 3)), ValueAttribute("AB"), false},
        {"high byte after low byte", bytesOf("\x80"), bytesOf("\x7F"), false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.less, row.lhs < row.rhs);
    }
}

TEST(ValueAttributeTest, OrderingMismatchedKindsThrow) {
    TraceCapture trace(env::TRACE_ERROR);
    struct Row {
        char const* name;
        ValueAttribute lhs;
        ValueAttribute rhs;
    };
    Row const rows[] = {
        {"integer vs float", ValueAttribute(1LL), ValueAttribute(1.0)},
        {"integer vs string", ValueAttribute(1LL), ValueAttribute("1")},
        {"bytes vs float", bytesOf("a"), ValueAttribute(1.0)},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        env::QelaException e = expectQela([&] { (void)(row.lhs < row.rhs); });
        EXPECT_EQ(1, e.getErrorCode());
        // The whole message is compared, so any change to the operator's wording must be repeated
        // here.
        EXPECT_EQ("ValueAttribute lessthan operatator: types to not match", e.getErrorString());
    }
    // Kind 1 is the integer and 2 the float, so only the first row leaves this line; the string
    // row reports a different rhs kind.
    EXPECT_EQ(1, trace.count("ValueAttribute::operator<: types do not match: rhs 2 != 1"));
    // One line per row: the operator catches the exception, traces it and lets it reach the
    // caller.
    EXPECT_EQ(3, trace.count("ValueAttribute::operator<: caught QelaException"));
}

TEST(ValueAttributeTest, ApplyUpdateTakesSameKindOrFillsEmpty) {
    ValueAttribute number(5LL);
    ValueAttribute seven(7LL);
    number.applyUpdate(&seven);
    EXPECT_EQ(7, number.getIntValue());
    EXPECT_TRUE(number.isUpdated());
    // Only the target is flagged as updated; the source of the update stays as it was.
    EXPECT_FALSE(seven.isUpdated());

    ValueAttribute empty;
    std::unique_ptr<StringValue> text(new StringValue("hello"));
    // An empty attribute has no kind to defend, so it takes over the kind of the update along with
    // its value.
    empty.applyUpdate(text.get());
    EXPECT_EQ(ValueAttribute::KIND_STRING, empty.getKind());
    EXPECT_TRUE(empty.isUpdated());
    // The update stays the caller's: changing or deleting it leaves the copy intact.
    text->getStrPointer()[0] = 'J';
    text.reset();
    // With a shared buffer this would show "Jello" or read freed memory.
    EXPECT_EQ("hello", empty.toStr(0));

    ValueAttribute real(1.0);
    // The kind decides, not the class: a FloatValue may update a plain ValueAttribute that holds a
    // float.
    FloatValue other(2.5);
    real.applyUpdate(&other);
    EXPECT_EQ("2.500000", real.toStr(0));

    ValueAttribute bytes = bytesOf("ab");
    ValueAttribute longer = bytesOf("wxyz");
    // The length grows from 2 to 4, so the old buffer cannot simply be overwritten in place.
    bytes.applyUpdate(&longer);
    EXPECT_EQ(4, bytes.getStrLen());
    EXPECT_EQ("wxyz", bytes.toStr(0));
}

TEST(ValueAttributeTest, ApplyEmptyUpdateEmpties) {
    ValueAttribute text("abc");
    ValueAttribute nothing;
    // An empty update is no kind mismatch: it clears the target whatever that held, here dropping
    // the text buffer too.
    text.applyUpdate(&nothing);
    EXPECT_EQ(ValueAttribute::KIND_EMPTY, text.getKind());
    EXPECT_EQ(nullptr, text.getStrPointer());
    EXPECT_FALSE(text.isUpdated());  // the flag stays as it was
    EXPECT_EQ("", text.toStr(0));
}

TEST(ValueAttributeTest, ApplyUpdateOfAnotherKindIsReported) {
    TraceCapture trace(env::TRACE_ERROR);
    struct Row {
        char const* name;
        ValueAttribute target;
        // Text and byte strings count as different kinds here, although operator< compares them
        // with each other.
        ValueAttribute update;
        std::string before;
    };
    // Not const, unlike the other tables, because applyUpdate is called on the targets in place.
    Row rows[] = {
        {"integer given a string", ValueAttribute(5LL), ValueAttribute("7"), "5"},
        {"string given a byte string", ValueAttribute("ab"), bytesOf("cd"), "ab"},
        {"float given an integer", ValueAttribute(1.5), ValueAttribute(2LL), "1.500000"},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        int const kind = row.target.getKind();
        env::QelaException e = expectQela([&] { row.target.applyUpdate(&row.update); });
        EXPECT_EQ(1, e.getErrorCode());
        EXPECT_EQ("Attribute kind mismatch", e.getErrorString());
        EXPECT_EQ("ValueAttribute::applyUpdate", e.getContext());
        // Nothing taken over: value, kind and flag unchanged.
        EXPECT_EQ(row.before, row.target.toStr(0));
        EXPECT_EQ(kind, row.target.getKind());
        EXPECT_FALSE(row.target.isUpdated());
    }
    // Each refusal: the failed check, then the operation's catch.
    EXPECT_EQ(1, trace.count("ERROR  ", "Assert failed, ValueAttribute::applyUpdate: Attribute kind mismatch: "
                                        "kind 1, update kind 3"));
    // This shorter text also matches the line counted above, so 3 covers all rows.
    EXPECT_EQ(3, trace.count("ERROR  ", "Assert failed, ValueAttribute::applyUpdate: Attribute kind mismatch"));
    EXPECT_EQ(3, trace.count("ERROR  ", "ValueAttribute::applyUpdate: caught QelaException"));
}

TEST(ValueAttributeTest, ApplyUpdateRefusesNonScalars) {
    TraceCapture trace(env::TRACE_ERROR);
    ValueAttribute target(3LL);
    TupleAttribute tuple;
    // The tuple is refused with the same message as a null pointer. The casts give both list
    // elements one type, without which the loop would not compile.
    for (Attribute* update : {static_cast<Attribute*>(nullptr), static_cast<Attribute*>(&tuple)}) {
        env::QelaException e = expectQela([&] { target.applyUpdate(update); });
        EXPECT_EQ(1, e.getErrorCode());
        EXPECT_EQ("Null eventValue", e.getErrorString());
    }
    EXPECT_EQ(3, target.getIntValue());
    EXPECT_EQ(2, trace.count("ValueAttribute::applyUpdate: caught QelaException"));
}

TEST(ValueAttributeTest, DeepCopies) {
    IntegralValue seven(7);
    // Set so that the check on the copy below proves something: deepCopy does not carry the flag
    // over.
    seven.setIsUpdated();
    std::unique_ptr<ValueAttribute> copy(seven.deepCopy());
    // Copies of IntegralValue, FloatValue and ReferenceValue are plain ValueAttributes;
    // StringValue alone keeps its class. Code that needs the exact type after a copy must not
    // count on it.
    EXPECT_EQ(typeid(ValueAttribute), dtypetest::dynamicType(copy.get()));
    EXPECT_EQ(7, copy->getIntValue());
    EXPECT_FALSE(copy->isUpdated());

    FloatValue real(0.5);
    std::unique_ptr<ValueAttribute> realCopy(real.deepCopy());
    EXPECT_EQ(typeid(ValueAttribute), dtypetest::dynamicType(realCopy.get()));
    EXPECT_EQ("0.500000", realCopy->toStr(0));

    StringValue text("abc");
    // Called through the base class, as code that knows only Attribute would; the caller owns the
    // result.
    std::unique_ptr<Attribute> textCopy(static_cast<Attribute const&>(text).deepCopy());
    EXPECT_EQ(typeid(StringValue), dtypetest::dynamicType(textCopy.get()));
    text.getStrPointer()[0] = 'X';
    EXPECT_EQ("abc", textCopy->toStr(0));

    unsigned char ref[] = {'A', 'B', 0x01};
    ReferenceValue reference(ref, 3);
    std::unique_ptr<ValueAttribute> refCopy(reference.deepCopy());
    EXPECT_EQ(typeid(ValueAttribute), dtypetest::dynamicType(refCopy.get()));
    EXPECT_EQ(std::string("AB\x01", 3), refCopy->toStr(0));  // raw bytes, not the OID text

    ValueAttribute byCopyConstructor(text);
    // `text` was changed to "Xbc" above, after textCopy had been made, so the two copies differ.
    EXPECT_EQ("Xbc", byCopyConstructor.toStr(0));
    EXPECT_NE(byCopyConstructor.getStrPointer(), text.getStrPointer());

    // The braces matter: with ValueAttribute() in their place this line would declare a function.
    ValueAttribute emptyCopy(ValueAttribute{});
    EXPECT_EQ(ValueAttribute::KIND_EMPTY, emptyCopy.getKind());
}

TEST(ValueAttributeTest, References) {
    EXPECT_EQ("nul", ReferenceValue(OID()).toStr(0));
    unsigned char bytes[] = {'A', 'B', 0x01};
    ReferenceValue reference(bytes, 3);
    // The indent of 4 adds no blanks here, unlike for plain attributes, and the unprintable byte
    // 0x01 shows as a dot.
    EXPECT_EQ("AB.", reference.toStr(4));
    // Neither side being less than the other is how equality is checked using operator< alone.
    EXPECT_FALSE(reference.getReferenceOID() < OID(bytes, 3));
    EXPECT_FALSE(OID(bytes, 3) < reference.getReferenceOID());
    EXPECT_TRUE(reference.isByteString());
    EXPECT_EQ("41:42:01", reference.getStrValue(true));

    OID target(bytes, 2);
    ReferenceValue fromOid(target);
    EXPECT_EQ("AB", fromOid.toStr(0));
    // An OID's length counts data bytes only, with no terminator.
    EXPECT_EQ(2, fromOid.getReferenceOID().getDataLen());
}

TEST(ValueAttributeTest, StringValueForms) {
    char text[] = "abc";
    EXPECT_EQ("abc", StringValue(text, 4).getValue());
    EXPECT_EQ("abc", StringValue("  abc ").getValue());
    unsigned char bytes[] = {'x', 0, 'y'};
    StringValue raw(bytes, 3);
    EXPECT_TRUE(raw.isByteString());
    // getValue goes by the stored length; stopping at the first zero would return just "x".
    EXPECT_EQ(std::string("x\0y", 3), raw.getValue());
    StringValue copy(raw);
    // The copy constructor must keep kind and length, or the copy would turn into text ending at
    // the inner zero.
    EXPECT_TRUE(copy.isByteString());
    EXPECT_EQ(3, copy.getStrLen());
}

} // namespace
