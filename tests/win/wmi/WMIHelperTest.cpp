// The WMI conversions against the stand-in class objects: values both ways (single, arrays,
// dates), method parameters, instances into spawned objects (the instance's own keys, undefined
// properties dropped, embedded instances), object paths and the status map.

#include "cim/adap/wmi/WMIHelper.h"

#include "cim/adap/CimException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "standins/win/wbem/FakeWbemServices.h"
#include "tests/env/EnvSandbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using cim::adap::CimException;
using cim::adap::CimInstance;
using cim::adap::CimObjectPath;
using cim::adap::CimPropertyMap;
using cim::adap::CimValue;
using cim::adap::CimValueType;
using cim::adap::wmi::WMIHelper;
using standins::win::FakeCall;
using standins::win::FakeProperty;
using standins::win::FakeRef;
using standins::win::FakeWbemClassObject;
using standins::win::FakeWbemServices;
using standins::win::RecordingObjectSink;
namespace adap = cim::adap;

namespace {

// A VARIANT released at scope end.
struct TestVariant {
    VARIANT v;
    TestVariant() { VariantInit(&v); }
    // Takes over what the VARIANT owns by a plain copy of the struct. The caller must not clear
    // its own copy afterwards, since the destructor here does.
    explicit TestVariant(const VARIANT& taken) : v(taken) {}
    ~TestVariant() { VariantClear(&v); }
    // Copying is off because two holders of one BSTR or SAFEARRAY would both free it.
    TestVariant(const TestVariant&) = delete;
    TestVariant& operator=(const TestVariant&) = delete;
};

// Takes the length from the BSTR itself, so text with embedded null characters is kept whole. A
// null BSTR and an empty one both give an empty string.
std::wstring wide(BSTR text) { return text == nullptr ? std::wstring() : std::wstring(text, SysStringLen(text)); }

// While alive: traces at DEBUG and above go to the sandbox's trace log, which starts empty.
class TraceCapture {
public:
    // The old log goes first, so that counts made through this object start from zero.
    TraceCapture() {
        envtest::removeLog();
        env::Trace::setLevel(env::TRACE_DEBUG, env::DEVICE_ALL);
    }
    // Sets the level to OFF rather than to what it was before, so tracing stays off until the next
    // capture.
    ~TraceCapture() { env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // Lines at `level` ("ERROR", "DEBUG") that contain `text`.
    int count(const std::string& level, const std::string& text) const {
        // Counts lines, not occurrences. The bracket is left open in the search because the level
        // is padded in the log, as in "[ERROR  ]".
        int n = 0;
        for (const std::string& line : envtest::logLines())
            n += line.find("[" + level) != std::string::npos && line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

// A class "QVK_Thing" of namespace root\qvk with one property of each CIM type the tests put.
FakeWbemClassObject* thingClass() {
    // The third field marks the key, here InstanceID; the object's "__PATH" depends on it. The
    // caller owns the returned pointer and hands it to a FakeRef.
    return FakeWbemClassObject::create(L"HOST", L"root\\qvk", L"QVK_Thing",
                                       {{L"InstanceID", CIM_STRING, true},
                                        {L"Name", CIM_STRING},
                                        {L"Count", CIM_UINT32},
                                        {L"Level", CIM_UINT8},
                                        {L"Flags", CIM_FLAG_ARRAY | CIM_UINT16},
                                        {L"Names", CIM_FLAG_ARRAY | CIM_STRING},
                                        {L"Inner", CIM_OBJECT}});
}

FakeRef<IWbemClassObject> spawn(IWbemClassObject* classObject) {
    // The reference that SpawnInstance hands out is stored straight into the FakeRef, which
    // releases it. A failed spawn is reported but does not stop the test.
    FakeRef<IWbemClassObject> instance;
    EXPECT_EQ(S_OK, classObject->SpawnInstance(0, instance.out()));
    return instance;
}

// Consumes `value`: the holder clears it on return, so a caller can pass a freshly made VARIANT
// and forget it. The object must keep its own copy, as the tests read the property later. A failed
// assertion leaves this helper, not the calling test.
void put(IWbemClassObject* object, const wchar_t* name, VARIANT value) {
    TestVariant held(value);
    ASSERT_EQ(S_OK, object->Put(name, 0, &held.v, 0));
}

// The string is allocated here and belongs to the caller; in these tests put() takes it and frees
// it.
VARIANT bstrVariant(const wchar_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

// Serves uint16 and uint32 properties as well as sint32, because WMI carries all three in VT_I4.
VARIANT i4Variant(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// The property's VARIANT as the object holds it.
TestVariant* getInto(IWbemClassObject* object, const wchar_t* name, TestVariant& out) {
    // `out` must hold nothing yet, because Get writes over the VARIANT without freeing what was
    // there. The caller's TestVariant then frees the copy received. Returning the pointer lets a
    // check read the value in the same expression.
    EXPECT_EQ(S_OK, object->Get(name, 0, &out.v, nullptr, nullptr));
    return &out;
}

// ---- values both ways ----

// Each CIM type goes out as the VARIANT type WMI documents and comes back typed by that VARIANT
// alone: what a provider sees of its own value after a trip through WMI.
TEST(WMIHelperValues, SingleValuesBothWays) {
    struct Row {
        const char* name;
        CimValueType type;
        const char* text;
        VARTYPE vt;
        CimValueType backType;
        const char* backText;
    };
    // Small integers keep their low bits: 300 - 256 = 44 for uint8, and 70000 - 65536 = 4464 for
    // sint16. A uint32 of 4294967295 fills all 32 bits of a VT_I4 and so reads back as -1. 64-bit
    // numbers travel as decimal text; a blank, a plus sign or a letter turns the whole value into
    // "0". Reals come back with six decimals.
    const Row rows[] = {
        {"string", adap::STRING, "disk 1", VT_BSTR, adap::STRING, "disk 1"},
        {"reference comes back as text", adap::REF, "root/qvk:QVK_Thing.InstanceID=\"1\"", VT_BSTR,
         adap::STRING, "root/qvk:QVK_Thing.InstanceID=\"1\""},
        {"datetime", adap::DATETIME, "20230315120000.000000+000", VT_BSTR, adap::STRING,
         "20230315120000.000000+000"},
        {"chars", adap::CHARS, "x", VT_BSTR, adap::STRING, "x"},
        {"uint8 low 8 bits", adap::UINT8, "300", VT_UI1, adap::UINT8, "44"},
        {"uint8 max", adap::UINT8, "255", VT_UI1, adap::UINT8, "255"},
        {"sint8 as I2", adap::SINT8, "-5", VT_I2, adap::SINT16, "-5"},
        {"sint16 low 16 bits", adap::SINT16, "70000", VT_I2, adap::SINT16, "4464"},
        {"char16 number", adap::CHAR16, "65", VT_I2, adap::SINT16, "65"},
        {"uint16 as I4", adap::UINT16, "65535", VT_I4, adap::SINT32, "65535"},
        {"uint32 max all bits set", adap::UINT32, "4294967295", VT_I4, adap::SINT32, "-1"},
        {"sint32", adap::SINT32, "-2147483648", VT_I4, adap::SINT32, "-2147483648"},
        {"uint64 max keeps twenty digits", adap::UINT64, "18446744073709551615", VT_BSTR,
         adap::STRING, "18446744073709551615"},
        {"uint64 leading zeros go", adap::UINT64, "007", VT_BSTR, adap::STRING, "7"},
        {"uint64 with a letter", adap::UINT64, "12a", VT_BSTR, adap::STRING, "0"},
        {"sint64 negative", adap::SINT64, "-5", VT_BSTR, adap::STRING, "-5"},
        {"sint64 min", adap::SINT64, "-9223372036854775808", VT_BSTR, adap::STRING,
         "-9223372036854775808"},
        {"sint64 leading blank", adap::SINT64, " 42", VT_BSTR, adap::STRING, "0"},
        {"sint64 plus sign", adap::SINT64, "+42", VT_BSTR, adap::STRING, "0"},
        {"real32 one and a half", adap::REAL32, "1.5", VT_R4, adap::REAL32, "1.500000"},
        {"real32 unreadable", adap::REAL32, "abc", VT_R4, adap::REAL32, "0.000000"},
        {"real64", adap::REAL64, "-2.25", VT_R8, adap::REAL64, "-2.250000"},
        {"boolean TRUE", adap::BOOLEAN, "TRUE", VT_BOOL, adap::BOOLEAN, "TRUE"},
        {"boolean is case-sensitive", adap::BOOLEAN, "true", VT_BOOL, adap::BOOLEAN, "FALSE"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The holder owns the converted VARIANT, so strings are freed at the end of the round even
        // when a check fails.
        TestVariant out(WMIHelper::getWMIData(CimValue(row.text, row.type)));
        EXPECT_EQ(row.vt, out.v.vt);
        CimValue back = WMIHelper::getCimData(out.v);
        EXPECT_EQ(row.backType, back.getType());
        // Stops here when the value is NUL, since comparing its text would say nothing about the
        // conversion.
        ASSERT_FALSE(back.isNul());
        EXPECT_EQ(row.backText, back.getValue());
    }
}

// Looks at the raw VARIANT fields because a round trip can hide a wrong pattern. Any non-zero
// boolVal reads back as "TRUE", for instance, but the outgoing value has to be VARIANT_TRUE, which
// is -1.
TEST(WMIHelperValues, OutgoingBitPatterns) {
    TestVariant uint32Max(WMIHelper::getWMIData(CimValue("4294967295", adap::UINT32)));
    EXPECT_EQ(static_cast<LONG>(0xFFFFFFFF), uint32Max.v.lVal);
    TestVariant boolTrue(WMIHelper::getWMIData(CimValue("TRUE", adap::BOOLEAN)));
    EXPECT_EQ(VARIANT_TRUE, boolTrue.v.boolVal);
    TestVariant real(WMIHelper::getWMIData(CimValue("1.5", adap::REAL32)));
    EXPECT_EQ(1.5f, real.v.fltVal);
    TestVariant sint64(WMIHelper::getWMIData(CimValue("-5", adap::SINT64)));
    EXPECT_EQ(L"-5", wide(sint64.v.bstrVal));
}

// Separates two outcomes without a value: a NUL CimValue becomes VT_NULL silently, while a type
// with no VARIANT form becomes VT_EMPTY and leaves an error in the trace.
TEST(WMIHelperValues, NulAndUnmappableTypes) {
    TraceCapture trace;
    TestVariant nul(WMIHelper::getWMIData(CimValue()));
    EXPECT_EQ(VT_NULL, nul.v.vt);
    for (CimValueType type : {adap::FILTER, adap::ENUMERATION, adap::POINTER}) {
        SCOPED_TRACE(static_cast<int>(type));
        TestVariant single(WMIHelper::getWMIData(CimValue("1", type)));
        EXPECT_EQ(VT_EMPTY, single.v.vt);
    }
    // One error for each of the three types, and none for the NUL value converted before them.
    EXPECT_EQ(3, trace.count("ERROR", "can not be mapped to VARIENT"));
}

// VARIANT types that WMI may hand in but the outgoing table never makes.
TEST(WMIHelperValues, IncomingVariantTypes) {
    struct Row {
        const char* name;
        VARTYPE vt;
        // Sets the union member that belongs to `vt`. The lambdas capture nothing, which is what
        // lets them convert to a plain function pointer.
        void (*fill)(VARIANT&);
        CimValueType type;
        const char* text;
    };
    // Unlike the outgoing direction, the unsigned and 64-bit types keep their own CIM type here:
    // VT_UI4 gives UINT32 and VT_I8 gives SINT64, not text. The lowest 64-bit value is written as
    // a subtraction because its positive digits do not fit a long long literal.
    const Row rows[] = {
        {"I1", VT_I1, [](VARIANT& v) { v.cVal = -3; }, adap::SINT8, "-3"},
        {"UI2", VT_UI2, [](VARIANT& v) { v.uiVal = 65535; }, adap::UINT16, "65535"},
        {"UI4 full range", VT_UI4, [](VARIANT& v) { v.ulVal = 4294967295u; }, adap::UINT32, "4294967295"},
        {"I8 beyond 32 bits", VT_I8, [](VARIANT& v) { v.llVal = -9223372036854775807LL - 1; },
         adap::SINT64, "-9223372036854775808"},
        {"UI8 beyond 32 bits", VT_UI8, [](VARIANT& v) { v.ullVal = 18446744073709551615ULL; },
         adap::UINT64, "18446744073709551615"},
        {"R8 six decimals", VT_R8, [](VARIANT& v) { v.dblVal = 1.0 / 3; }, adap::REAL64, "0.333333"},
        {"BOOL non-zero", VT_BOOL, [](VARIANT& v) { v.boolVal = 1; }, adap::BOOLEAN, "TRUE"},
        {"BOOL zero", VT_BOOL, [](VARIANT& v) { v.boolVal = 0; }, adap::BOOLEAN, "FALSE"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VARIANT v;
        VariantInit(&v);
        v.vt = row.vt;
        row.fill(v);
        CimValue value = WMIHelper::getCimData(v);
        EXPECT_EQ(row.type, value.getType());
        EXPECT_EQ(row.text, value.getValue());
    }
    // No conversion cuts a long number: the largest doubles print all their digits.
    VARIANT large;
    VariantInit(&large);
    large.vt = VT_R8;
    large.dblVal = 1e300;
    std::string const text = WMIHelper::getCimData(large).getValue();
    // 1e300 has 301 digits before the point; the point and six decimals add 7, which makes 308
    // characters.
    EXPECT_EQ(301u + 7u, text.size());
    // 1e300 has no exact double, so the digits further on are not all zeros; the first one and the
    // decimals are what can be stated simply.
    EXPECT_EQ("1", text.substr(0, 1));
    EXPECT_EQ(".000000", text.substr(301));
    // A reference given as bare string data.
    wchar_t path[] = L"root/qvk:QVK_Thing";
    VARIANT byRef;
    VariantInit(&byRef);
    // VT_BYREF without a base type is read as a pointer to null-terminated wide text. It is the
    // one case here that gives a REF; a reference that arrives as a VT_BSTR comes back as a
    // STRING.
    byRef.vt = VT_BYREF;
    byRef.byref = path;
    CimValue ref = WMIHelper::getCimData(byRef);
    EXPECT_EQ(adap::REF, ref.getType());
    EXPECT_EQ("root/qvk:QVK_Thing", ref.getValue());
    // Types without a CIM form.
    for (VARTYPE vt : {VARTYPE(VT_EMPTY), VARTYPE(VT_NULL), VARTYPE(VT_CY), VARTYPE(VT_ERROR), VARTYPE(VT_INT)}) {
        SCOPED_TRACE(vt);
        VARIANT v;
        VariantInit(&v);
        v.vt = vt;
        // VT_INT is in the list too: it gives NUL although VT_I4, of the same width, is converted.
        EXPECT_TRUE(WMIHelper::getCimData(v).isNul());
    }
}

// An OLE date is a local wall-clock time; it becomes the CIM datetime (UTC, "+000") of that
// local time, as every datetime of this build. Dates the build's calendar cannot hold are NUL.
TEST(WMIHelperValues, OleDatesBecomeDatetimes) {
    struct Row {
        const char* name;
        double date;
        unsigned year, month, day, hour, minute, second, millisecond;
    };
    // The whole part counts days from 30 December 1899 and the fraction is the time of day, read
    // without its sign: -1.25 is one day back, then a quarter of a day forward, so 29 December at
    // 06:00. 45000.9999999999 lies about nine microseconds before midnight and rounds up to the
    // next date.
    const Row rows[] = {
        {"noon", 45000.5, 2023, 3, 15, 12, 0, 0, 0},
        {"origin", 0.0, 1899, 12, 30, 0, 0, 0, 0},
        {"before the origin the fraction counts forward", -1.25, 1899, 12, 29, 6, 0, 0, 0},
        {"leap day", 36585.75, 2000, 2, 29, 18, 0, 0, 0},
        {"milliseconds", 45000.0 + 1.5 / 86400.0, 2023, 3, 15, 0, 0, 1, 500},
        {"rounds into the next day", 45000.9999999999, 2023, 3, 16, 0, 0, 0, 0},
        {"first day of the calendar", -109205.5, 1601, 1, 1, 12, 0, 0, 0},
        {"last second", 2958465.0 + 86399.0 / 86400.0, 9999, 12, 31, 23, 59, 59, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_DATE;
        v.date = row.date;
        CimValue value = WMIHelper::getCimData(v);
        ASSERT_EQ(adap::DATETIME, value.getType());
        // The expected text is built with the same env::System calls from the local fields, so the
        // test holds in whatever zone it runs. Months are written from one in the table and
        // counted from zero in the enum, hence the subtraction.
        std::string const expected = env::System::getTimeDateTime(env::System::getTimeMillis(
            row.year, static_cast<env::Month>(row.month - 1), row.day, row.hour, row.minute, row.second,
            row.millisecond));
        EXPECT_EQ(expected, value.getValue());
        // Fourteen digits of date and time, a point and six digits of fraction take 21 characters;
        // the offset starts there.
        EXPECT_EQ("+000", value.getValue().substr(21));
    }
    // One day before 1 January 1601, one day after 31 December 9999, and a value that is no number
    // at all. A range check written with plain comparisons has to treat the last one with care, as
    // every ordered comparison with NaN is false.
    for (double date : {-109206.0, 2958466.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(date);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_DATE;
        v.date = date;
        EXPECT_TRUE(WMIHelper::getCimData(v).isNul());
    }
}

TEST(WMIHelperArrays, CollectionsBothWays) {
    TestVariant strings(WMIHelper::getWMIData(CimValue(std::vector<std::string>{"a", "b", "c"}, adap::STRING)));
    ASSERT_EQ(VT_ARRAY | VT_BSTR, strings.v.vt);
    // Neither start value is an expected bound, so a failed bound call shows up in the checks
    // below.
    LONG lower = -1, upper = -1;
    SafeArrayGetLBound(strings.v.parray, 1, &lower);
    SafeArrayGetUBound(strings.v.parray, 1, &upper);
    EXPECT_EQ(0, lower);
    EXPECT_EQ(2, upper);
    for (LONG i = 0; i <= 2; ++i) {
        BSTR element = nullptr;
        // SafeArrayGetElement returns a copy of the BSTR, which the loop has to free itself.
        ASSERT_EQ(S_OK, SafeArrayGetElement(strings.v.parray, &i, &element));
        EXPECT_EQ(std::wstring(1, static_cast<wchar_t>(L'a' + i)), wide(element));
        SysFreeString(element);
    }
    CimValue back = WMIHelper::getCimData(strings.v);
    EXPECT_TRUE(back.isCollection());
    EXPECT_EQ(adap::STRING, back.getType());
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), back.getValueCollection());

    struct Row {
        const char* name;
        CimValue value;
        VARTYPE vt;
        CimValueType backType;
        std::vector<std::string> backTexts;
    };
    // Elements follow the rules of single values, and the type read back is that of the array's
    // elements. So 4294967295 returns as "-1" from a VT_I4 array, 64-bit numbers return as
    // strings, and a boolean text other than "TRUE" becomes "FALSE".
    const Row rows[] = {
        {"uint32 come back signed", CimValue(std::vector<std::string>{"1", "4294967295"}, adap::UINT32),
         VT_ARRAY | VT_I4, adap::SINT32, {"1", "-1"}},
        {"booleans", CimValue(std::vector<std::string>{"TRUE", "no"}, adap::BOOLEAN), VT_ARRAY | VT_BOOL,
         adap::BOOLEAN, {"TRUE", "FALSE"}},
        {"uint64 as text", CimValue(std::vector<std::string>{"18446744073709551615"}, adap::UINT64),
         VT_ARRAY | VT_BSTR, adap::STRING, {"18446744073709551615"}},
        {"uint8", CimValue(std::vector<std::string>{"0", "255"}, adap::UINT8), VT_ARRAY | VT_UI1,
         adap::UINT8, {"0", "255"}},
        {"real64", CimValue(std::vector<std::string>{"0.5"}, adap::REAL64), VT_ARRAY | VT_R8,
         adap::REAL64, {"0.500000"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestVariant out(WMIHelper::getWMIData(row.value));
        EXPECT_EQ(row.vt, out.v.vt);
        CimValue value = WMIHelper::getCimData(out.v);
        EXPECT_EQ(row.backType, value.getType());
        EXPECT_EQ(row.backTexts, value.getValueCollection());
    }
}

TEST(WMIHelperArrays, EmptyAndUnmappableCollections) {
    TraceCapture trace;
    // An empty collection still needs a real array with its element type, not a null pointer. The
    // way back is not symmetrical: getCimData turns the array without elements into a NUL value.
    TestVariant empty(WMIHelper::getWMIData(CimValue(std::vector<std::string>{}, adap::STRING)));
    ASSERT_EQ(VT_ARRAY | VT_BSTR, empty.v.vt);
    ASSERT_NE(nullptr, empty.v.parray);
    EXPECT_TRUE(WMIHelper::getCimData(empty.v).isNul());

    // The array flag stays but there is no element type and no array behind it. Put refuses such a
    // VARIANT, which the test of refused puts below relies on.
    TestVariant enumeration(WMIHelper::getWMIData(CimValue(std::vector<std::string>{"1"}, adap::ENUMERATION)));
    EXPECT_EQ(VT_ARRAY | VT_EMPTY, enumeration.v.vt);
    EXPECT_EQ(nullptr, enumeration.v.parray);
    EXPECT_EQ(1, trace.count("ERROR", "CimType: 16, can not be mapped to VARIENT"));
}

TEST(WMIHelperArrays, HandBuiltI4ArrayAndBrokenArray) {
    // Lower bound 0 and two elements. Built by hand, so that the reading side is tested without
    // help from getWMIData.
    SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 2);
    for (LONG i = 0; i < 2; ++i) {
        LONG value = i + 1;
        ASSERT_EQ(S_OK, SafeArrayPutElement(array, &i, &value));
    }
    TestVariant v;
    v.v.vt = VT_ARRAY | VT_I4;
    // The array now belongs to the TestVariant, whose VariantClear destroys it together with its
    // elements.
    v.v.parray = array;
    CimValue value = WMIHelper::getCimData(v.v);
    EXPECT_EQ(adap::SINT32, value.getType());
    EXPECT_EQ((std::vector<std::string>{"1", "2"}), value.getValueCollection());

    // An array VARIANT without array: the element type cannot be read.
    TraceCapture trace;
    // A plain VARIANT is enough here, as it owns nothing. With a null array SafeArrayGetVartype
    // fails; its code goes to the trace, and the caller sees a CimException with code 1 and a
    // general text.
    VARIANT broken;
    VariantInit(&broken);
    broken.vt = VT_ARRAY | VT_I4;
    broken.parray = nullptr;
    try {
        WMIHelper::getCimData(broken);
        FAIL() << "no exception";
    } catch (CimException& e) {
        EXPECT_EQ(1, e.getErrorCode());
        EXPECT_EQ("Unexpected system exception", e.getErrorString());
    }
    EXPECT_EQ(1, trace.count("ERROR", "WMIHelper::getCimData: Call to SafeArrayGetVartype failed with code"));
}

// ---- method parameters ----

TEST(WMIHelperMethods, InParametersIntoTheMap) {
    CimPropertyMap params;
    // A method without parameters has no object to read: the call succeeds and leaves the map as
    // it was.
    EXPECT_EQ(S_OK, WMIHelper::convertWMIMethodParamsToQelaMethodParams(nullptr, params));
    EXPECT_TRUE(params.empty());

    FakeRef<FakeWbemClassObject> signature(FakeWbemClassObject::createParameters(
        {{L"Target", CIM_REFERENCE}, {L"Size", CIM_UINT64}, {L"Mode", CIM_UINT16}, {L"Unset", CIM_STRING},
         {L"Targets", CIM_FLAG_ARRAY | CIM_REFERENCE}}));
    // Values go into an instance of the signature, while the signature itself declares names and
    // types.
    FakeRef<IWbemClassObject> in = spawn(signature.get());
    put(in.get(), L"Target", bstrVariant(L"root/qvk:QVK_Thing.InstanceID=\"7\""));
    put(in.get(), L"Size", bstrVariant(L"18446744073709551615"));
    put(in.get(), L"Mode", i4Variant(3));
    // The empty array is made by getWMIData, which gives a VT_BSTR array, the form that also
    // carries references.
    put(in.get(), L"Targets", WMIHelper::getWMIData(CimValue(std::vector<std::string>{}, adap::STRING)));
    params["Mode"] = CimValue("9", adap::UINT16);  // a name already present keeps its value

    EXPECT_EQ(S_OK, WMIHelper::convertWMIMethodParamsToQelaMethodParams(in.get(), params));
    // Each declared parameter gets an entry, including Unset, which was given no value and arrives
    // as NUL.
    ASSERT_EQ(5u, params.size());
    // The type comes from the VARIANT and not from the declaration: Target is declared a reference
    // and Size a uint64, yet both arrive in a VT_BSTR and so become STRING.
    EXPECT_EQ(CimValue("root/qvk:QVK_Thing.InstanceID=\"7\"", adap::STRING), params["Target"]);
    EXPECT_EQ(CimValue("18446744073709551615", adap::STRING), params["Size"]);
    EXPECT_EQ(CimValue("9", adap::UINT16), params["Mode"]);
    EXPECT_TRUE(params["Unset"].isNul());
    // An empty array stays one: it is no NULL.
    EXPECT_EQ(CimValue(std::vector<std::string>{}, adap::STRING), params["Targets"]);
}

TEST(WMIHelperMethods, FailedNextEndsTheEnumeration) {
    FakeRef<FakeWbemClassObject> signature(
        FakeWbemClassObject::createParameters({{L"A", CIM_SINT32}, {L"B", CIM_SINT32}}));
    FakeRef<IWbemClassObject> in = spawn(signature.get());
    put(in.get(), L"A", i4Variant(1));
    put(in.get(), L"B", i4Variant(2));
    // The last argument lets one call through before the fault, so A is delivered and B is not.
    // The fault is set on the signature and acts on the instance spawned from it.
    signature->setFault(FakeCall::Next, WBEM_E_FAILED, 1);
    CimPropertyMap params;
    // A failing Next ends the loop without an error to the caller: the result is S_OK and the map
    // holds what was read until then. A caller cannot tell this from a shorter parameter list by
    // the result alone.
    EXPECT_EQ(S_OK, WMIHelper::convertWMIMethodParamsToQelaMethodParams(in.get(), params));
    ASSERT_EQ(1u, params.size());
    EXPECT_EQ("1", params["A"].getValue());
    // The result is that of EndEnumeration.
    signature->setFault(FakeCall::EndEnumeration, WBEM_E_UNEXPECTED);
    // A failure here does reach the caller, since the return value is taken from the closing call.
    EXPECT_EQ(HRESULT(WBEM_E_UNEXPECTED), WMIHelper::convertWMIMethodParamsToQelaMethodParams(in.get(), params));
}

TEST(WMIHelperMethods, OutParametersIntoTheObject) {
    FakeRef<FakeWbemClassObject> signature(FakeWbemClassObject::createParameters(
        {{L"ReturnValue", CIM_UINT32}, {L"Job", CIM_REFERENCE}, {L"Codes", CIM_FLAG_ARRAY | CIM_UINT16}}));
    FakeRef<IWbemClassObject> out = spawn(signature.get());
    // NotDeclared has no place in the signature. Put answers "not found" for it, and the
    // conversion passes over it and goes on with the rest.
    CimPropertyMap params{{"ReturnValue", CimValue("4", adap::UINT32)},
                          {"Job", CimValue("root/qvk:QVK_Job.InstanceID=\"1\"", adap::REF)},
                          {"Codes", CimValue(std::vector<std::string>{"1", "2"}, adap::UINT16)},
                          {"NotDeclared", CimValue("x", adap::STRING)}};
    WMIHelper::convertQelaMethodParamsToWMIMethodParams(params, out.get());
    TestVariant value, job, codes;
    EXPECT_EQ(4, getInto(out.get(), L"ReturnValue", value)->v.lVal);
    EXPECT_EQ(L"root/qvk:QVK_Job.InstanceID=\"1\"", wide(getInto(out.get(), L"Job", job)->v.bstrVal));
    // A uint16 travels as VT_I4 in an array just as it does alone.
    EXPECT_EQ(VT_ARRAY | VT_I4, getInto(out.get(), L"Codes", codes)->v.vt);

    // Any refusal but "not found" ends the conversion.
    TraceCapture trace;
    // The parameter is declared uint8, but a UINT32 value goes out as VT_I4, so Put refuses it as
    // a type mismatch, 80041005.
    FakeRef<FakeWbemClassObject> narrow(FakeWbemClassObject::createParameters({{L"ReturnValue", CIM_UINT8}}));
    FakeRef<IWbemClassObject> narrowOut = spawn(narrow.get());
    try {
        WMIHelper::convertQelaMethodParamsToWMIMethodParams({{"ReturnValue", CimValue("4", adap::UINT32)}},
                                                           narrowOut.get());
        FAIL() << "no exception";
    } catch (CimException& e) {
        EXPECT_EQ(1, e.getErrorCode());
        EXPECT_EQ("Call to Put failed", e.getErrorString());
    }
    EXPECT_EQ(1, trace.count("ERROR", "Call to Put failed with code 80041005"));
    // The trace prints the WMI status in place of the exception's own code: 1 maps to 80041001,
    // which is -2147217407 as a signed 32-bit number.
    EXPECT_EQ(1, trace.count("ERROR", "caught CimException Exception(-2147217407): Call to Put failed"));
}

// ---- instances into spawned objects ----

TEST(WMIHelperInstances, TheInstanceKeepsItsOwnKeysAndUndefinedPropertiesAreDropped) {
    FakeRef<FakeWbemClassObject> thing(thingClass());
    FakeRef<IWbemClassObject> target = spawn(thing.get());
    // A path that carries other key values than the instance (a request's): the instance's own
    // key property stays; a key it does not hold as a property comes from the path.
    CimObjectPath path("root/qvk:QVK_Thing.InstanceID=\"request\",Name=\"from the path\"");
    CimInstance source(path, CimPropertyMap{{"InstanceID", CimValue("own", adap::STRING)},
                                            {"Count", CimValue("4294967295", adap::UINT32)},
                                            {"NotInTheClass", CimValue("x", adap::STRING)}});
    // Neither a namespace nor a sink is needed, because no property holds an embedded instance.
    WMIHelper::convertQelaCimInstanceToWMICimInstance(&source, target.get(), nullptr, nullptr);
    TestVariant id, name, count, wmiPath;
    EXPECT_EQ(L"own", wide(getInto(target.get(), L"InstanceID", id)->v.bstrVal));
    EXPECT_EQ(L"from the path", wide(getInto(target.get(), L"Name", name)->v.bstrVal));
    // The uint32 maximum has all 32 bits set, and a VT_I4 shows that as -1.
    EXPECT_EQ(-1, getInto(target.get(), L"Count", count)->v.lVal);
    // WMI builds "__PATH" from the key property, so this proves that the request's key did not
    // replace the instance's own.
    EXPECT_EQ(L"\\\\HOST\\root\\qvk:QVK_Thing.InstanceID=\"own\"", wide(getInto(target.get(), L"__PATH", wmiPath)->v.bstrVal));
}

TEST(WMIHelperInstances, NulAndEmptyValuesKeepTheSpawnedValue) {
    FakeRef<FakeWbemClassObject> thing(thingClass());
    // Defaults are put on the class before spawning, so the new instance starts out with them and
    // a skipped property can be told from one that was written.
    put(thing.get(), L"Name", bstrVariant(L"default"));
    put(thing.get(), L"Count", i4Variant(7));
    FakeRef<IWbemClassObject> target = spawn(thing.get());
    // Three kinds of nothing: an empty string and a NUL are skipped and leave the default, whereas
    // an empty array is a value and is written.
    CimPropertyMap properties{{"Name", CimValue("", adap::STRING)},
                              {"Count", CimValue()},
                              {"Names", CimValue(std::vector<std::string>{}, adap::STRING)}};
    WMIHelper::getPropertiesFromQelaMap(properties, target.get(), nullptr, nullptr);
    TestVariant name, count, names;
    EXPECT_EQ(L"default", wide(getInto(target.get(), L"Name", name)->v.bstrVal));
    EXPECT_EQ(7, getInto(target.get(), L"Count", count)->v.lVal);
    // An empty array is put as an empty array.
    ASSERT_EQ(VT_ARRAY | VT_BSTR, getInto(target.get(), L"Names", names)->v.vt);
    // An array without elements has an upper bound one below its lower bound, here -1. Starting at
    // 0 makes a failed call visible.
    LONG upper = 0;
    SafeArrayGetUBound(names.v.parray, 1, &upper);
    EXPECT_EQ(-1, upper);

    TraceCapture trace;
    // An empty map is no error: nothing is put, and a line at INFO level records it.
    WMIHelper::getPropertiesFromQelaMap(CimPropertyMap{}, target.get(), nullptr, nullptr);
    EXPECT_EQ(1, trace.count("INFO", "WMIHelper::getPropertiesFromQelaMap: propMap is EMPTY!"));
}

TEST(WMIHelperInstances, RefusedPutEndsTheConversion) {
    struct Row {
        const char* name;
        const char* property;
        CimValue value;
        HRESULT refusal;  // S_OK: the stand-in's own type check refuses
    };
    const Row rows[] = {
        {"type mismatch", "Level", CimValue("4", adap::UINT32), S_OK},
        {"unmappable collection", "Flags", CimValue(std::vector<std::string>{"1"}, adap::ENUMERATION), S_OK},
        {"other failure", "Name", CimValue("x", adap::STRING), HRESULT(WBEM_E_ACCESS_DENIED)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeRef<FakeWbemClassObject> thing(thingClass());
        if (row.refusal != S_OK)
            thing->refuseProperty(L"Name", row.refusal);
        // Spawned after the refusal has been set on the class, so that the instance carries it.
        FakeRef<IWbemClassObject> target = spawn(thing.get());
        CimInstance source(CimObjectPath("root/qvk:QVK_Thing"), CimPropertyMap{{row.property, row.value}});
        try {
            WMIHelper::convertQelaCimInstanceToWMICimInstance(&source, target.get(), nullptr, nullptr);
            ADD_FAILURE() << "no exception";
        } catch (CimException& e) {
            EXPECT_EQ(1, e.getErrorCode());
            EXPECT_EQ("Call to Put failed", e.getErrorString());
            // The context names the inner function, so the outer conversion lets the exception
            // pass with its origin intact.
            EXPECT_EQ("WMIHelper::getPropertiesFromQelaMap", e.getContext());
        }
    }
    try {
        // Source and target are both null here; the message shows that the source is what gets
        // reported.
        WMIHelper::convertQelaCimInstanceToWMICimInstance(nullptr, nullptr, nullptr, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (CimException& e) {
        EXPECT_EQ(1, e.getErrorCode());
        EXPECT_EQ("WMIHelper::convertQelaCimInstanceToWMICimInstance: Source instance is NULL!", e.getErrorString());
    }
}

// An embedded instance goes in as an object spawned from its own class in the namespace.
class WMIHelperEmbedded : public ::testing::Test {
public:
    WMIHelperEmbedded()
        : m_Thing(thingClass()),
          m_Inner(FakeWbemClassObject::create(L"HOST", L"root\\qvk", L"QVK_Inner",
                                              {{L"Label", CIM_STRING}, {L"Size", CIM_UINT64}})),
          m_Namespace(FakeWbemServices::create()), m_Sink(RecordingObjectSink::create()) {
        // The conversion looks the class up by name in the namespace, so it has to be registered
        // before convert() runs.
        m_Namespace->addClass(L"QVK_Inner", m_Inner.get());
    }

    // Converts a QVK_Thing holding an embedded QVK_Inner and a name; returns the target.
    FakeRef<IWbemClassObject> convert() {
        // CimValue takes ownership of the embedded instance, hence the unique_ptr that is moved in
        // below. Label and Size match the properties of the class built in the constructor.
        auto inner = std::make_unique<CimInstance>(
            CimObjectPath("root/qvk:QVK_Inner"),
            CimPropertyMap{{"Label", CimValue("inner", adap::STRING)}, {"Size", CimValue("5", adap::UINT64)}});
        CimInstance source(CimObjectPath("root/qvk:QVK_Thing.InstanceID=\"1\""),
                           CimPropertyMap{{"Inner", CimValue(std::move(inner))},
                                          {"Name", CimValue("outer", adap::STRING)}});
        FakeRef<IWbemClassObject> target = spawn(m_Thing.get());
        // Namespace and sink matter here: the first supplies the class of the embedded object, the
        // second hears of a failure to obtain it.
        WMIHelper::convertQelaCimInstanceToWMICimInstance(&source, target.get(), m_Namespace.get(), m_Sink.get());
        return target;
    }

    // Public rather than protected: the lambdas of the fault table reach these through a
    // WMIHelperEmbedded reference, which protected access from the derived test class would not
    // permit.
    FakeRef<FakeWbemClassObject> m_Thing;
    FakeRef<FakeWbemClassObject> m_Inner;
    FakeRef<FakeWbemServices> m_Namespace;
    FakeRef<RecordingObjectSink> m_Sink;
};

TEST_F(WMIHelperEmbedded, EmbeddedInstanceIsPutAsObject) {
    FakeRef<IWbemClassObject> target = convert();
    // The class is asked for once, under the name taken from the embedded instance's path.
    EXPECT_EQ(std::vector<std::wstring>{L"QVK_Inner"}, m_Namespace->requested());
    TestVariant inner;
    // The object is carried as its IUnknown, and so has to be asked for the class-object interface
    // before it can be read.
    ASSERT_EQ(VT_UNKNOWN, getInto(target.get(), L"Inner", inner)->v.vt);
    FakeRef<IWbemClassObject> object;
    // QueryInterface adds a reference of its own, which the FakeRef releases; the one inside the
    // VARIANT is released by the TestVariant.
    ASSERT_EQ(S_OK, inner.v.punkVal->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(object.out())));
    TestVariant label, size;
    EXPECT_EQ(L"inner", wide(getInto(object.get(), L"Label", label)->v.bstrVal));
    // The rules for single values hold inside the embedded object as well: a uint64 is put as
    // text.
    EXPECT_EQ(L"5", wide(getInto(object.get(), L"Size", size)->v.bstrVal));
    // A conversion that succeeds reports nothing to the sink.
    EXPECT_TRUE(m_Sink->statuses().empty());
}

// When the class, the spawned object or its IUnknown cannot be obtained, the property is
// skipped: the failure is traced and reported to the sink, and the rest of the instance goes in.
TEST_F(WMIHelperEmbedded, UnobtainedObjectSkipsTheProperty) {
    struct Row {
        const char* name;
        void (*inject)(WMIHelperEmbedded&);
        HRESULT status;
        const char* trace;
    };
    // One row for each step on the way to the embedded object, in the order in which they run. The
    // status expected at the sink is the HRESULT of the failed step, and the trace shows the same
    // number in hexadecimal.
    const Row rows[] = {
        {"GetObject", [](WMIHelperEmbedded& t) { t.m_Namespace->failGetObject(WBEM_E_INVALID_CLASS); },
         HRESULT(WBEM_E_INVALID_CLASS), "Call to GetObject failed with code 80041010"},
        {"SpawnInstance", [](WMIHelperEmbedded& t) { t.m_Inner->setFault(FakeCall::SpawnInstance, WBEM_E_OUT_OF_MEMORY); },
         HRESULT(WBEM_E_OUT_OF_MEMORY), "Call to SpawnInstance failed with code 80041006"},
        {"QueryInterface", [](WMIHelperEmbedded& t) { t.m_Inner->setFault(FakeCall::QueryInterface, E_NOINTERFACE); },
         HRESULT(E_NOINTERFACE), "Call to QueryInterface failed with code 80004002"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Faults and recorded statuses stay with the objects, so each round starts with new ones.
        // The old references are released before out() is used to store the next.
        m_Namespace.reset();
        m_Sink.reset();
        m_Inner.reset();
        *m_Inner.out() = FakeWbemClassObject::create(L"HOST", L"root\\qvk", L"QVK_Inner", {{L"Label", CIM_STRING}});
        *m_Namespace.out() = FakeWbemServices::create();
        *m_Sink.out() = RecordingObjectSink::create();
        m_Namespace->addClass(L"QVK_Inner", m_Inner.get());
        // Injected after the new class has been registered and before convert(), so the set-up
        // itself does not meet the fault.
        row.inject(*this);
        TraceCapture trace;
        FakeRef<IWbemClassObject> target = convert();
        TestVariant inner, name;
        // Nothing was put, so the property still has the NULL it was spawned with, while Name,
        // from the same map, was written.
        EXPECT_EQ(VT_NULL, getInto(target.get(), L"Inner", inner)->v.vt);
        EXPECT_EQ(L"outer", wide(getInto(target.get(), L"Name", name)->v.bstrVal));
        // Exactly one report, flagged as a completion status but carrying the failure code.
        ASSERT_EQ(1u, m_Sink->statuses().size());
        EXPECT_EQ(WBEM_STATUS_COMPLETE, m_Sink->statuses()[0].flags);
        EXPECT_EQ(row.status, m_Sink->statuses()[0].status);
        EXPECT_EQ(1, trace.count("ERROR", row.trace));
    }
}

TEST_F(WMIHelperEmbedded, WithoutNamespaceOrSinkNothingIsUsed) {
    CimInstance source(CimObjectPath("root/qvk:QVK_Thing"),
                       CimPropertyMap{{"Inner", CimValue(std::make_unique<CimInstance>(CimObjectPath("root/qvk:QVK_Inner")))},
                                      {"Name", CimValue("outer", adap::STRING)}});
    FakeRef<IWbemClassObject> target = spawn(m_Thing.get());
    // Without a namespace the class of the embedded instance cannot be looked up. The property is
    // left out, no exception is thrown, and the null sink is not called.
    WMIHelper::convertQelaCimInstanceToWMICimInstance(&source, target.get(), nullptr, nullptr);
    TestVariant inner, name;
    EXPECT_EQ(VT_NULL, getInto(target.get(), L"Inner", inner)->v.vt);
    EXPECT_EQ(L"outer", wide(getInto(target.get(), L"Name", name)->v.bstrVal));
}

// ---- paths and instances from WMI ----

TEST(WMIHelperPaths, ClassAndInstancePaths) {
    FakeRef<FakeWbemClassObject> thing(thingClass());
    std::unique_ptr<CimObjectPath> path;
    WMIHelper::convertWMIObjectPathToQelaObjectPath(thing.get(), path);
    ASSERT_NE(nullptr, path);
    EXPECT_EQ("QVK_Thing", path->getClassName());
    // WMI separates namespace parts with a backslash and the CIM path with a slash, so the
    // conversion has to translate them.
    EXPECT_EQ("root/qvk", path->getNameSpace());
    EXPECT_EQ("HOST", path->getHost());
    // A class has no key values; its path ends at the class name.
    EXPECT_TRUE(path->getKeys().empty());

    FakeRef<IWbemClassObject> instance = spawn(thing.get());
    // The key has to be set first, because an instance without one has no "__PATH" to convert.
    put(instance.get(), L"InstanceID", bstrVariant(L"disk 0"));
    // `path` still holds the class path from above; the call replaces it instead of adding to it.
    WMIHelper::convertWMIObjectPathToQelaObjectPath(instance.get(), path);
    ASSERT_NE(nullptr, path);
    EXPECT_EQ("QVK_Thing", path->getClassName());
    EXPECT_EQ("root/qvk", path->getNameSpace());
    ASSERT_EQ(1u, path->getKeys().size());
    EXPECT_EQ("disk 0", path->getKey("InstanceID").getValue());
}

TEST(WMIHelperPaths, PathWithoutTextIsRefused) {
    FakeRef<FakeWbemClassObject> thing(thingClass());
    FakeRef<IWbemClassObject> keyless = spawn(thing.get());  // no key yet: "__PATH" is VT_NULL
    // Starts with an object in it, so that the null found afterwards shows that the failed call
    // emptied the pointer.
    std::unique_ptr<CimObjectPath> path(new CimObjectPath());
    TraceCapture trace;
    try {
        WMIHelper::convertWMIObjectPathToQelaObjectPath(keyless.get(), path);
        ADD_FAILURE() << "no exception";
    } catch (CimException& e) {
        EXPECT_EQ(1, e.getErrorCode());
        // The text names the string helper, because the missing path shows up as a null BSTR there
        // and its exception reaches the caller with its message unchanged.
        EXPECT_EQ("getStringFromBSTR: Input argument is NULL.", e.getErrorString());
    }
    EXPECT_EQ(nullptr, path);
    EXPECT_EQ(1, trace.count("ERROR", "WMIHelper::convertWMIObjectPathToQelaObjectPath: caught CimException: -2147217407"));
    EXPECT_THROW(WMIHelper::convertWMIObjectPathToQelaObjectPath(nullptr, path), CimException);
}

TEST(WMIHelperPaths, WmiInstanceIntoCimInstance) {
    FakeRef<FakeWbemClassObject> thing(thingClass());
    FakeRef<IWbemClassObject> object = spawn(thing.get());
    put(object.get(), L"InstanceID", bstrVariant(L"7"));
    // Stands for a uint32 of 4294967295 as WMI carries it. The conversion goes by the VT_I4 and
    // gives a SINT32 of -1.
    put(object.get(), L"Count", i4Variant(-1));
    std::unique_ptr<CimInstance> instance;
    EXPECT_EQ(S_OK, WMIHelper::convertWmiCimInstanceToQelaCimInstance(object.get(), instance));
    ASSERT_NE(nullptr, instance);
    EXPECT_EQ("QVK_Thing", instance->getClassName());
    // The key is available twice: as a key of the path, and as an ordinary property checked below.
    EXPECT_EQ("7", instance->getKey("InstanceID").getValue());
    EXPECT_EQ(CimValue("-1", adap::SINT32), instance->getProperty("Count"));
    EXPECT_EQ(CimValue("7", adap::STRING), instance->getProperty("InstanceID"));
    // A declared property without a value is kept as NUL; compare "__PATH", which is absent
    // altogether.
    EXPECT_TRUE(instance->getProperty("Name").isNul());
    EXPECT_EQ(nullptr, instance->findProperty("__PATH"));  // system properties stay out

    // A failure on the way becomes code 1 with the failure's own texts.
    FakeRef<IWbemClassObject> keyless = spawn(thing.get());
    try {
        WMIHelper::convertWmiCimInstanceToQelaCimInstance(keyless.get(), instance);
        ADD_FAILURE() << "no exception";
    } catch (CimException& e) {
        EXPECT_EQ(1, e.getErrorCode());
        EXPECT_EQ("getStringFromBSTR: Input argument is NULL.", e.getErrorString());
    }
    // The pointer held the instance converted above, so a failure also discards an earlier result.
    EXPECT_EQ(nullptr, instance);
}

// ---- status map and free helpers ----

TEST(WMIHelperStatus, StatusMap) {
    // Codes 1 to 17 each have a WMI status of their own. The order follows the CIM codes, so the
    // WMI numbers jump about and cannot be computed from the code.
    const std::pair<int, unsigned> rows[] = {
        {1, 0x80041001}, {2, 0x80041003}, {3, 0x8004100E}, {4, 0x80041008}, {5, 0x80041010},
        {6, 0x80041002}, {7, 0x8004100C}, {8, 0x80041025}, {9, 0x80041026}, {10, 0x8004100D},
        {11, 0x80041019}, {12, 0x80041031}, {13, 0x80041005}, {14, 0x80041018}, {15, 0x80041017},
        {16, 0x8004102E}, {17, 0x80041055}};
    for (auto const& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(static_cast<HRESULT>(row.second), WMIHelper::convertQelaErrorCodeToWmiErrorCode(row.first));
    }
    TraceCapture trace;
    for (int code : {0, 18, -1}) {
        SCOPED_TRACE(code);
        // A code outside the table gives the same status as code 1, so the trace is what tells the
        // two apart.
        EXPECT_EQ(static_cast<HRESULT>(0x80041001), WMIHelper::convertQelaErrorCodeToWmiErrorCode(code));
    }
    EXPECT_EQ(1, trace.count("ERROR", "Generic error occured which is not covered under any error code = 18"));
    // Each of the three codes leaves one line, and the line counted before is one of them.
    EXPECT_EQ(3, trace.count("ERROR", "WMIHelper::convertQelaErrorCodeToWmiErrorCode: Generic error"));
}

TEST(WMIHelperFreeHelpers, StringsAndRefusals) {
    // The length is given because a plain literal would end at the embedded null. All three
    // characters have to survive both ways, so neither helper may measure the text by its
    // terminator.
    BSTR text = cim::adap::wmi::getBSTRFromString(std::string("a\0b", 3));
    EXPECT_EQ(3u, SysStringLen(text));
    EXPECT_EQ(std::string("a\0b", 3), cim::adap::wmi::getStringFromBSTR(text));
    SysFreeString(text);
    EXPECT_EQ(std::wstring(L"disk"), cim::adap::wmi::getWideStringFromString("disk").get());

    struct Row {
        const char* name;
        void (*call)();
        const char* message;
    };
    // The second row carries the message of the string helper although an object pointer was null;
    // code that matches on the text cannot tell the two cases apart.
    const Row rows[] = {
        {"null BSTR", [] { cim::adap::wmi::getStringFromBSTR(nullptr); },
         "getStringFromBSTR: Input argument is NULL."},
        {"null object", [] { cim::adap::wmi::getPropertyVariant(nullptr, L"Name"); },
         "getStringFromBSTR: Input argument is NULL."},
        {"null format", [] {
             char buffer[8];
             const char* noFormat = nullptr;
             cim::adap::wmi::getCharFromVariant(buffer, sizeof buffer, noFormat, 1);
         }, "getCharFromVariant: Input argument is NULL."},
        {"text longer than the buffer", [] {
             // Room for three characters and the terminator, while "12345" needs six bytes. The
             // helper throws rather than hand back a shortened number.
             char buffer[4];
             cim::adap::wmi::getCharFromVariant(buffer, sizeof buffer, "%d", 12345);
         }, "getCharFromVariant: Output buffer too small."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.call();
            ADD_FAILURE() << "no exception";
        } catch (CimException& e) {
            EXPECT_EQ(1, e.getErrorCode());
            EXPECT_EQ(row.message, e.getErrorString());
        }
    }

    // A missing property reads as a VT_BSTR without string.
    FakeRef<FakeWbemClassObject> thing(thingClass());
    // A property that is not there raises no exception at this point. Passing its null string on
    // to getStringFromBSTR does, as the first row above shows.
    TestVariant missing(cim::adap::wmi::getPropertyVariant(thing.get(), L"NoSuchProperty"));
    EXPECT_EQ(VT_BSTR, missing.v.vt);
    EXPECT_EQ(nullptr, missing.v.bstrVal);
}

} // namespace
