// The provider kit's pieces that carry a class's rules as data: key forms and refusals, readers
// that leave a property out, the failure policy of a method step and the request's memo.

#include "cim/prov/ProviderKit.h"

#include "cim/adap/CimException.h"
#include "env/QelaException.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

namespace kit = cim::prov::kit;
using cim::adap::CimException;
using cim::adap::CimValue;

TEST(ProviderKitKeys, EachFormSplitsItsOwnWayAndFormatsBack) {
    struct Row {
        const char* name;
        kit::KeyForm form;
        const char* suffix;
        const char* text;
        bool parsed;
        const char* head;
        const char* tail;
        const char* formatted;  // what format() gives back, null: the text itself
    };
    Row const rows[] = {
        {"whole", kit::KeyForm::WHOLE, "", "5ABC_1", true, "5ABC_1", "", nullptr},
        {"suffix", kit::KeyForm::BEFORE_SUFFIX, "_Caps", "5ABC_Caps", true, "5ABC", "", nullptr},
        {"suffix missing", kit::KeyForm::BEFORE_SUFFIX, "_Caps", "5ABC", false, "", "", nullptr},
        {"suffix first found", kit::KeyForm::BEFORE_SUFFIX, "_Caps", "A_Caps_Caps", true, "A", "", "A_Caps"},
        {"first underscore", kit::KeyForm::FIRST_UNDERSCORE, "", "IR_0_7", true, "IR", "0_7", nullptr},
        {"last underscore", kit::KeyForm::LAST_UNDERSCORE, "", "IR_0_7", true, "IR_0", "7", nullptr},
        {"short key", kit::KeyForm::FIRST_UNDERSCORE, "", "5ABC", false, "", "", nullptr},
        {"empty head", kit::KeyForm::LAST_UNDERSCORE, "", "_7", true, "", "7", nullptr},
        {"empty text", kit::KeyForm::WHOLE, "", "", false, "", "", nullptr},
        {"empty text looked up", kit::KeyForm::TEXT, "", "", true, "", "", nullptr},
        {"after prefix", kit::KeyForm::AFTER_PREFIX, "Foreign", "Foreign_5ABC", true, "5ABC", "", nullptr},
        {"prefix unchecked", kit::KeyForm::AFTER_PREFIX, "Foreign", "Any_5A_BC", true, "5A_BC", "", "Foreign_5A_BC"},
        {"no prefix", kit::KeyForm::AFTER_PREFIX, "Foreign", "5ABC", true, "5ABC", "", "Foreign_5ABC"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        kit::KeyCodec const codec{"InstanceID", row.form, row.suffix, {nullptr, env::TRACE_INFO, false, false, kit::AbsentKey::REFUSED}};
        std::optional<kit::ParsedKey> key = codec.split(row.text);
        ASSERT_EQ(row.parsed, key.has_value());
        if (!key)
            continue;
        EXPECT_EQ(row.head, key->head);
        EXPECT_EQ(row.tail, key->tail);
        EXPECT_EQ(row.formatted != nullptr ? row.formatted : row.text, codec.format(key->head, key->tail));
    }
}

TEST(ProviderKitKeys, ARefusedKeyAnswersTheClassesOwnList) {
    cim::adap::CimPropertyMap keys;
    keys.emplace("DeviceID", CimValue("5ABC", cim::adap::STRING));
    cim::adap::CimObjectPath const path("host", "root/qvk", "QVK_Thing", keys);
    cim::adap::CimObjectPath const noKey("host", "root/qvk", "QVK_Thing", cim::adap::CimPropertyMap{});
    kit::KeyCodec const empty{"DeviceID", kit::KeyForm::FIRST_UNDERSCORE, "", {"bad key", env::TRACE_ERROR, false, false, kit::AbsentKey::REFUSED}};
    kit::KeyCodec const none{"DeviceID", kit::KeyForm::FIRST_UNDERSCORE, "", {nullptr, env::TRACE_INFO, true, false, kit::AbsentKey::REFUSED}};
    EXPECT_FALSE(empty.parse(path, "test").has_value());
    EXPECT_FALSE(empty.parse(noKey, "test").has_value());
    ASSERT_NE(nullptr, empty.refused());
    EXPECT_TRUE(empty.refused()->empty());
    EXPECT_EQ(nullptr, none.refused());

    // An absent key: refused, failing as an unchecked read does, or looked up as empty text.
    kit::KeyCodec const fails{"DeviceID", kit::KeyForm::TEXT, "", {nullptr, env::TRACE_INFO, false, false, kit::AbsentKey::FAILS}};
    kit::KeyCodec const asEmpty{"DeviceID", kit::KeyForm::TEXT, "",
                                {nullptr, env::TRACE_INFO, false, false, kit::AbsentKey::EMPTY_TEXT}};
    EXPECT_THROW(fails.parse(noKey, "test"), env::QelaException);
    ASSERT_TRUE(fails.parse(path, "test").has_value());
    ASSERT_TRUE(asEmpty.parse(noKey, "test").has_value());
    EXPECT_EQ("", asEmpty.parse(noKey, "test")->head);
}

struct Thing {
    std::string name;
    std::optional<std::string> size;
};

TEST(ProviderKitProperties, RowsAddPresentValuesInOrderAndLeaveAbsentOnesOut) {
    const kit::PropertyRow<Thing> rows[] = {
        {"Name", cim::adap::STRING, [](const Thing& t) -> kit::Value { return t.name; }},
        {"Size", cim::adap::UINT64, [](const Thing& t) -> kit::Value { return t.size; }},
        {"Kind", cim::adap::UINT16, kit::constant("3")},
        {"Features", cim::adap::UINT16, kit::constantList({"2", "4"})},
        {"Offered", cim::adap::UINT16, [](const Thing&) { return kit::Value::list({}); }},
        {"Built", cim::adap::STRING, [](const Thing&) { return kit::Value::built(CimValue("7", cim::adap::UINT8)); }},
        {"Name", cim::adap::STRING, kit::constant("second")},
    };
    cim::adap::CimPropertyMap withSize;
    kit::addProperties(withSize, kit::rows(rows), Thing{"disk", std::string("512")});
    ASSERT_EQ(6u, withSize.size());
    EXPECT_TRUE(withSize.at("Offered").isNul());  // an empty list is the null value
    EXPECT_EQ(cim::adap::UINT8, withSize.at("Built").getType());  // a built value keeps its own type
    EXPECT_EQ("disk", withSize.at("Name").getValue());
    EXPECT_EQ(cim::adap::UINT64, withSize.at("Size").getType());
    EXPECT_EQ("512", withSize.at("Size").getValue());
    EXPECT_EQ(cim::adap::UINT16, withSize.at("Kind").getType());
    EXPECT_EQ(CimValue(std::vector<std::string>{"2", "4"}, cim::adap::UINT16).toStr(false),
              withSize.at("Features").toStr(false));

    cim::adap::CimPropertyMap withoutSize;
    kit::addProperties(withoutSize, kit::rows(rows), Thing{"disk", std::nullopt});
    EXPECT_EQ(0u, withoutSize.count("Size"));
    EXPECT_EQ(5u, withoutSize.size());
}

// "answer:<code>" or "throw:<code>|<message>" or "other" for what runStep makes of `body`.
template <typename Body>
std::string outcome(const kit::FailurePolicy& policy, Body body) {
    try {
        return "answer:" + kit::runStep("Test::step", policy, body).getValue();
    } catch (CimException& e) {
        return "throw:" + std::to_string(e.getErrorCode()) + "|" + e.getErrorString();
    } catch (...) {
        return "other";
    }
}

TEST(ProviderKitMethods, OnePolicyConvertsEachKindOfFailureAsItsRowSays) {
    kit::FailurePolicy const answerTwo{true, env::TRACE_DEBUG, env::TRACE_DEBUG, env::TRACE_DEBUG, "2", nullptr};
    kit::FailurePolicy const rethrow{true, env::TRACE_ERROR, env::TRACE_ERROR, env::TRACE_ERROR, nullptr,
                                     "unexpected exception"};
    auto const cimFailure = []() -> CimValue { throw CimException("x", 6, "not found", __LINE__, __FILE__); };
    auto const qelaFailure = []() -> CimValue { throw QVK_EXCEPTION("x", 9, "card gone"); };
    auto const otherFailure = []() -> CimValue { throw std::runtime_error("boom"); };
    auto const success = []() { return kit::returnCode("0"); };
    struct Row {
        const char* name;
        const kit::FailurePolicy& policy;
        std::function<CimValue()> body;
        const char* expected;
    };
    Row const rows[] = {
        {"success passes", answerTwo, success, "answer:0"},
        {"cim answered", answerTwo, cimFailure, "answer:2"},
        {"qela answered", answerTwo, qelaFailure, "answer:2"},
        {"other passes on", answerTwo, otherFailure, "other"},
        {"cim keeps its code", rethrow, cimFailure, "throw:6|not found"},
        {"qela keeps its code", rethrow, qelaFailure, "throw:9|card gone"},
        {"other becomes failed", rethrow, otherFailure, "throw:1|unexpected exception"},
        {"pass on keeps cim", kit::PASS_ON, cimFailure, "throw:6|not found"},
        {"pass on keeps qela untouched", kit::PASS_ON, qelaFailure, "other"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, outcome(row.policy, row.body));
    }
}

TEST(ProviderKitMethods, ARequiredParameterMustBePresentAndNotNull) {
    cim::adap::CimPropertyMap in;
    in.emplace("Set", CimValue("1", cim::adap::UINT16));
    in.emplace("Null", CimValue());
    ASSERT_NE(nullptr, kit::requiredParameter(in, "Set", "Test::step"));
    EXPECT_EQ("1", kit::requiredParameter(in, "Set", "Test::step")->getValue());
    EXPECT_EQ(nullptr, kit::requiredParameter(in, "Null", "Test::step"));
    EXPECT_EQ(nullptr, kit::requiredParameter(in, "Absent", "Test::step"));
}

TEST(ProviderKitRequest, AScopeSharesOneRequestAndResolvesEachValueOnce) {
    fwk::dtype::OID const controller("ctrl-7", 6);
    int made = 0;
    auto const make = [&made]() {
        ++made;
        return std::string("5ABC");
    };
    {
        kit::RequestScope outer;
        EXPECT_EQ("5ABC", outer.request().text(controller, kit::SLOT_SAS_ADDRESS, make));
        {
            kit::RequestScope inner;  // a provider called by another shares its request
            EXPECT_EQ(&outer.request(), &inner.request());
            EXPECT_EQ(&outer.request(), &kit::Request::current());
            EXPECT_EQ("5ABC", kit::Request::current().text(controller, kit::SLOT_SAS_ADDRESS, make));
            kit::Request::current().setBlockSize(4096);
        }
        EXPECT_EQ(1, made);
        EXPECT_EQ(4096u, kit::Request::current().blockSize());
    }
    // Outside any scope nothing outlives the call that resolved it.
    kit::Request::current().text(controller, kit::SLOT_SAS_ADDRESS, make);
    kit::Request::current().text(controller, kit::SLOT_SAS_ADDRESS, make);
    EXPECT_EQ(3, made);
    EXPECT_EQ(0u, kit::Request::current().blockSize());
    {
        kit::RequestScope next;
        EXPECT_EQ(0u, next.request().blockSize());
    }
}

} // namespace
