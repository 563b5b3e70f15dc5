// The provider kit's pieces that carry a class's rules as data: key forms and refusals, readers
// that leave a property out, the failure policy of a method step, the request's memo and the
// made-up objects a request keeps.

#include "cim/prov/AssociationSupport.h"
#include "cim/prov/KeptValues.h"
#include "cim/prov/ListsFromTheCard.h"
#include "cim/prov/ProviderKit.h"

#include "cim/adap/CimException.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/cim/CimTestSupport.h"
#include "tests/env/EnvSandbox.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/Component.h"
#include "fwk/dtype/StringValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <vector>
#include <string>
#include <vector>

namespace {

namespace kit = cim::prov::kit;
using cim::adap::CimException;
using cim::adap::CimObjectPath;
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
        {"suffix removed", kit::KeyForm::SUFFIX_REMOVED, "_Caps", "5ABC_Caps", true, "5ABC", "", nullptr},
        {"what follows the suffix stays", kit::KeyForm::SUFFIX_REMOVED, "_Caps", "5A_CapsBC", true, "5ABC", "", "5ABC_Caps"},
        {"suffix to remove missing", kit::KeyForm::SUFFIX_REMOVED, "_Caps", "5ABC", false, "", "", nullptr},
        {"after marker", kit::KeyForm::AFTER_MARKER, "QVK_Log_", "QVK_Log_5ABC", true, "5ABC", "", nullptr},
        {"text before the marker", kit::KeyForm::AFTER_MARKER, "QVK_Log_", "xQVK_Log_5A_B", true, "5A_B", "", "QVK_Log_5A_B"},
        {"marker missing", kit::KeyForm::AFTER_MARKER, "QVK_Log_", "5ABC", false, "", "", nullptr},
        {"nothing after the marker", kit::KeyForm::AFTER_MARKER, "QVK_Log_", "QVK_Log_", false, "", "", nullptr},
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

TEST(ProviderKitKeys, AScopeKeyMustBeThereAndIsReadWhole) {
    kit::KeyCodec const codec{"DeviceID", kit::KeyForm::TEXT, "",
                              {nullptr, env::TRACE_INFO, false, false, kit::AbsentKey::FAILS}, "SystemName"};
    auto pathOf = [](std::initializer_list<std::pair<const char*, const char*>> keys) {
        cim::adap::CimPropertyMap map;
        for (auto const& key : keys)
            map.emplace(key.first, CimValue(key.second, cim::adap::STRING));
        return cim::adap::CimObjectPath("host", "root/qvk", "QVK_Thing", map);
    };
    std::optional<kit::ParsedKey> key = codec.parse(pathOf({{"SystemName", "5ABC"}, {"DeviceID", "0x1F"}}), "test");
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ("0x1F", key->head);
    EXPECT_EQ("5ABC", key->scope);
    key = codec.parse(pathOf({{"SystemName", ""}, {"DeviceID", ""}}), "test");
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ("", key->head);
    for (auto const& path : {pathOf({{"SystemName", "5ABC"}}), pathOf({{"DeviceID", "0x1F"}})}) {
        SCOPED_TRACE(path.toStr(false));
        try {
            codec.parse(path, "test");
            ADD_FAILURE() << "a missing key was refused instead of failing";
        } catch (env::QelaException& e) {
            EXPECT_EQ(1, e.getErrorCode());
        }
    }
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

kit::Value sizeOrNone(const Thing& t) { return t.size; }

// Rows made from sources that are gone once the rows are returned: a local text, temporaries, a
// braced list, a lambda that captured another one.
std::vector<kit::PropertyRow<Thing>> rowsOfPassingSources() {
    std::string local = "a local text";
    auto const named = [member = &Thing::name](const Thing& t) -> kit::Value { return t.*member; };
    std::vector<kit::PropertyRow<Thing>> made = {
        {"Local", cim::adap::STRING, kit::constant(local)},
        {"Temporary", cim::adap::STRING, kit::constant(std::string("tempo") + "rary")},
        {"Listed", cim::adap::UINT16, kit::constantList({"7", "9"})},
        {"Member", cim::adap::STRING, kit::text(&Thing::name)},
        {"NonEmpty", cim::adap::STRING, kit::textOf(&Thing::name)},
        {"Nested", cim::adap::STRING, [named](const Thing& t) -> kit::Value { return t.size ? named(t) : kit::Value(); }},
        {"Function", cim::adap::UINT64, &sizeOrNone},
    };
    local = "changed after the row was made";
    return made;
}

TEST(ProviderKitProperties, AReaderAnswersFromWhatItKeptAfterItsSourcesAndTheRowsItWasCopiedFromAreGone) {
    std::vector<kit::PropertyRow<Thing>> copied;
    {
        std::vector<kit::PropertyRow<Thing>> const made = rowsOfPassingSources();
        copied = made;
    }
    struct Row {
        const char* name;
        Thing thing;
        const char* shown;  // the property's text ("[a,b]" for a list); null: left out
    };
    Row const cases[] = {
        {"Local", Thing{"disk", std::nullopt}, "a local text"},
        {"Temporary", Thing{"disk", std::nullopt}, "temporary"},
        {"Listed", Thing{"disk", std::nullopt}, "[7,9]"},
        {"Member", Thing{"", std::nullopt}, ""},
        {"NonEmpty", Thing{"", std::nullopt}, nullptr},
        {"NonEmpty", Thing{"disk", std::nullopt}, "disk"},
        {"Nested", Thing{"disk", std::string("512")}, "disk"},
        {"Nested", Thing{"disk", std::nullopt}, nullptr},
        {"Function", Thing{"disk", std::string("512")}, "512"},
        {"Function", Thing{"disk", std::nullopt}, nullptr},
    };
    for (Row const& row : cases) {
        SCOPED_TRACE(std::string(row.name) + " of \"" + row.thing.name + "\"");
        auto const found = std::find_if(copied.begin(), copied.end(),
                                        [&row](const kit::PropertyRow<Thing>& r) { return std::string(r.name) == row.name; });
        ASSERT_NE(copied.end(), found);
        cim::adap::CimPropertyMap shown;
        kit::addProperties(shown, kit::Rows<kit::PropertyRow<Thing>>{&*found, 1}, row.thing);
        if (row.shown == nullptr) {
            EXPECT_EQ(0u, shown.count(row.name));
            continue;
        }
        ASSERT_EQ(1u, shown.count(row.name));
        CimValue const& value = shown.at(row.name);
        std::string text;
        if (value.isCollection()) {
            for (std::string const& element : value.valueCollection())
                text += (text.empty() ? "" : ",") + element;
            text = "[" + text + "]";
        } else {
            text = value.getValue();
        }
        EXPECT_EQ(row.shown, text);
        EXPECT_EQ(found->type, value.getType());
    }
}

// A table of `count` named methods and one without a name (which a frame never declares).
struct NamedRow {
    const char* name;
    kit::Arguments arguments;
};
std::vector<NamedRow> namedRows(std::size_t count) {
    static const char* const NAMES[] = {"m0", "m1", "m2",  "m3",  "m4",  "m5",  "m6",  "m7", "m8",
                                        "m9", "m10", "m11", "m12", "m13", "m14", "m15", "m16"};
    std::vector<NamedRow> rows(1, NamedRow{nullptr, kit::noArguments()});
    for (std::size_t i = 0; i < count; ++i)
        rows.push_back(NamedRow{NAMES[i], kit::noArguments()});
    return rows;
}

TEST(ProviderKitMethods, AFrameDeclaresItsNamedRowsInOrderUpToItsCapacityAndRefusesAnyMore) {
    static_assert(kit::MAX_METHODS + 1 <= 17, "namedRows() has names for MAX_METHODS + 1 rows");
    std::vector<NamedRow> const full = namedRows(kit::MAX_METHODS);
    kit::MethodSignatures const held(kit::Rows<NamedRow>{full.data(), full.size()});
    kit::Rows<kit::MethodSignature> const signatures = held.rows();
    ASSERT_EQ(kit::MAX_METHODS, signatures.count);
    for (std::size_t i = 0; i < signatures.count; ++i)
        EXPECT_STREQ(full[i + 1].name, signatures.first[i].name);

    std::vector<NamedRow> const tooMany = namedRows(kit::MAX_METHODS + 1);
    EXPECT_THROW(kit::MethodSignatures(kit::Rows<NamedRow>{tooMany.data(), tooMany.size()}), env::QelaException);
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
    kit::FailurePolicy const answerTwo{true, env::TRACE_DEBUG, env::TRACE_DEBUG, env::TRACE_DEBUG, "2", nullptr, false};
    kit::FailurePolicy const rethrow{true, env::TRACE_ERROR, env::TRACE_ERROR, env::TRACE_ERROR, nullptr,
                                     "unexpected exception", false};
    kit::FailurePolicy const keepCause{true, env::TRACE_ERROR, env::TRACE_DEBUG, env::TRACE_DEBUG, nullptr, "Failed", true};
    kit::FailurePolicy const oneText{true, env::TRACE_ERROR, env::TRACE_ERROR, env::TRACE_ERROR, "4", nullptr, false,
                                     "Caught an exception"};
    // The class's own tracer answers the repository's failures and passes the rest on.
    kit::FailurePolicy const ownTrace{true, env::TRACE_ERROR, env::TRACE_ERROR, env::TRACE_ERROR, "4", nullptr, false,
                                      nullptr, [](const char*) {
                                          try {
                                              throw;
                                          } catch (const env::QelaException&) {
                                          }
                                      }};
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
        {"cause kept", keepCause, qelaFailure, "throw:9|card gone"},
        {"pass on keeps qela untouched", kit::PASS_ON, qelaFailure, "other"},
        {"one text answers cim", oneText, cimFailure, "answer:4"},
        {"one text answers anything", oneText, otherFailure, "answer:4"},
        {"own tracer answers cim", ownTrace, cimFailure, "answer:4"},
        {"own tracer answers qela", ownTrace, qelaFailure, "answer:4"},
        {"own tracer passes the rest on", ownTrace, otherFailure, "other"},
        {"own tracer leaves success alone", ownTrace, success, "answer:0"},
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

class ProviderKitAnswered : public reptest::RepositoryTest {
protected:
    // What the disk holds: the repository file and its journal, one after the other.
    std::string onTheDisk() const {
        return envtest::readFile(repositoryFile()) + envtest::readFile(repositoryFile() + ".journal");
    }
    // The trace lines written since line `from` that hold `text`.
    static std::vector<std::string> tracedSince(std::size_t from, const std::string& text) {
        std::vector<std::string> const lines = envtest::logLines();
        std::vector<std::string> found;
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos)
                found.push_back(lines[i]);
        return found;
    }
};

// A method called by another one's provider, under that provider's read hold, cannot put what a
// client is answered about on the disk there (the record waits for every commit, which waits for
// the hold): it leaves it to the boundary outside the hold, which puts it there. Where no method's
// boundary encloses the hold, nothing would put it there before the answer, so the leaving is
// traced; the boundary that takes it traces nothing.
TEST_F(ProviderKitAnswered, ARecordNotedUnderAReadHoldIsTracedAndLeftToTheBoundaryOutsideIt) {
    struct Row {
        std::vector<std::string> answered;  // the pools the inner method answers about
        const char* count;                  // how the trace counts them
    } const rows[] = {
        {{"P"}, "1 answered object is left"},
        {{"Q", "R"}, "2 answered objects is left"},
    };
    auto* system = new reptest::PersistentSystem(reptest::oidOf("S"));
    reptest::commitCreation(system);
    env::Trace::setLevel(env::TRACE_WARN, env::DEVICE_ALL);
    for (Row const& row : rows) {
        SCOPED_TRACE(row.count);
        std::string const recorded = "the call recorded on " + row.answered.front();
        for (std::string const& pool : row.answered)
            reptest::commitCreation(new reptest::PersistentPool(reptest::oidOf(pool), system));
        const std::string leftText = std::string("kit::Request::persistAnswered - called under a repository read "
                                                 "hold: the record of ") + row.count + " to the boundary outside it";
        std::size_t const from = envtest::logLines().size();
        {
            kit::RequestScope outer;  // the outer method's boundary
            {
                kit::RequestScope inner;  // the method its provider calls
                fwk::rep::RepositoryReadLock hold;
                fwk::rep::RepositoryQueryIntf::getInstance(reptest::oidOf(row.answered.front()), false)
                    ->addAttribute(1, new fwk::dtype::StringValue(recorded.c_str()));
                for (std::string const& pool : row.answered)
                    inner.request().noteAnswered(reptest::oidOf(pool));
                inner.request().persistAnswered();
            }
            EXPECT_EQ(std::string::npos, onTheDisk().find(recorded)) << "written under the hold";
            EXPECT_EQ(1u, tracedSince(from, leftText).size());
            outer.request().persistAnswered();
        }
        EXPECT_NE(std::string::npos, onTheDisk().find(recorded)) << "the outer boundary did not write it";
        EXPECT_EQ(1u, tracedSince(from, "kit::Request::persistAnswered").size());
    }
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
}

// A class whose instances no stored object stands for: holes, drawn from stored objects.
struct Hole {
    std::string name;
};
struct MadeHoles : kit::RowProvider<Hole> {
    using kit::RowProvider<Hole>::addMade;
    using kit::RowProvider<Hole>::madeValues;
};

TEST(ProviderKitMadeObjects, AStoredObjectThatCannotBeDescribedLeavesItsFailureInPlaceOfItsInstances) {
    kit::RequestScope scope;
    fwk::rep::RepositoryObjectList list;
    MadeHoles::addMade(list, scope.request(), [] { return std::vector<Hole>{{"a"}, {"b"}}; });
    MadeHoles::addMade(list, scope.request(), []() -> std::vector<Hole> {
        throw env::QelaException("Test::describe", 1, "no such pool", __LINE__, __FILE__);
    });
    MadeHoles::addMade(list, scope.request(), [] { return std::vector<Hole>{}; });  // none drawn
    ASSERT_EQ(3u, list.size());
    auto it = list.begin();
    EXPECT_EQ("a", MadeHoles::madeValues(*it++, "Test::populate", "not a hole").name);
    EXPECT_EQ("b", MadeHoles::madeValues(*it++, "Test::populate", "not a hole").name);
    // Reading the failed one raises its failure, each time it is read.
    for (int read = 0; read < 2; ++read) {
        try {
            MadeHoles::madeValues(*it, "Test::populate", "not a hole");
            ADD_FAILURE() << "the failure was not raised";
        } catch (const env::QelaException& e) {
            EXPECT_EQ("no such pool", e.getErrorString());
        }
    }
    // An object of another kind fails the class's own check.
    fwk::dtype::Component stored;
    try {
        MadeHoles::madeValues(&stored, "Test::populate", "not a hole");
        ADD_FAILURE() << "a stored object was read as a hole";
    } catch (const env::QelaException& e) {
        EXPECT_EQ("not a hole", e.getErrorString());
    }
}

} // namespace

namespace {

// ---- a class that reads the card, and methods that find their own targets ----

struct Gauge {
    std::string name;
    long long stored = 0;
    long long live = 0;     // from "the card"
    int depthAtRead = -1;   // read holds open while readCard ran
};

const kit::KeyCodec GAUGE_KEY{"DeviceID", kit::KeyForm::WHOLE, "", {nullptr, env::TRACE_INFO, false, false,
                                                                    kit::AbsentKey::REFUSED}};
const kit::PropertyRow<Gauge> GAUGE_KEYS[] = {
    {"DeviceID", cim::adap::STRING, [](const Gauge& g) -> kit::Value { return g.name; }}};
const kit::PropertyRow<Gauge> GAUGE_PROPERTIES[] = {
    {"Stored", cim::adap::UINT32, [](const Gauge& g) -> kit::Value { return std::to_string(g.stored); }},
    {"Live", cim::adap::UINT32, [](const Gauge& g) -> kit::Value { return std::to_string(g.live); }},
    {"HoldsAtRead", cim::adap::UINT32, [](const Gauge& g) -> kit::Value { return std::to_string(g.depthAtRead); }}};
const kit::ClassRows<Gauge> GAUGE_ROWS{"GaugeProvider", "Gauge", GAUGE_KEY, kit::rows(GAUGE_KEYS),
                                       kit::rows(GAUGE_PROPERTIES)};

class GaugeProvider : public kit::RowProvider<Gauge> {
public:
    explicit GaugeProvider(cim::prov::ProviderFacade* facade) : RowProvider(facade, GAUGE_ROWS) {}
    std::atomic<int> cardReads{0};
    bool failCard = false;

protected:
    kit::ObjectList all() override {
        return kit::ObjectList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(reptest::TestComponent)));
    }
    kit::ObjectList byKey(const kit::ParsedKey& key) override {
        kit::ObjectList list = all();
        list->remove_if([&](fwk::dtype::RepositoryObject* o) { return o->getOID().toStr(false) != key.head; });
        return list;
    }
    Gauge snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) override {
        return Gauge{object->getOID().toStr(false), object->getValueAttributeInt(1)};
    }
    bool readsCard() const override { return true; }
    void readCard(Gauge& gauge) override {
        ++cardReads;
        gauge.depthAtRead = fwk::rep::repositoryReadDepth();
        if (failCard)
            throw QVK_EXCEPTION("GaugeProvider::readCard", 2, "card gone");
        gauge.live = gauge.stored * 10;
    }
};

// ---- a class whose look-up reads two keys ----

// The one scoped by "SystemName" fails when a key is missing, as a class's unchecked read does;
// its look-up fails of its own for the DeviceID "broken".
const kit::KeyCodec SCOPED_KEY{"DeviceID", kit::KeyForm::WHOLE, "",
                               {nullptr, env::TRACE_INFO, false, false, kit::AbsentKey::FAILS}, "SystemName"};
const kit::PropertyRow<Gauge> SCOPED_KEYS[] = {
    {"CreationClassName", cim::adap::STRING, kit::constant("QVK_Scoped")},  // never read by the look-up
    {"DeviceID", cim::adap::STRING, [](const Gauge& g) -> kit::Value { return g.name; }},
    {"SystemName", cim::adap::STRING, kit::constant("SYS")}};
const kit::ClassRows<Gauge> SCOPED_ROWS{"ScopedProvider", "Scoped", SCOPED_KEY, kit::rows(SCOPED_KEYS),
                                        kit::rows(GAUGE_PROPERTIES)};

class ScopedProvider : public kit::RowProvider<Gauge> {
public:
    explicit ScopedProvider(cim::prov::ProviderFacade* facade) : RowProvider(facade, SCOPED_ROWS) {}

protected:
    kit::ObjectList all() override {
        return kit::ObjectList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(reptest::TestComponent)));
    }
    kit::ObjectList byKey(const kit::ParsedKey& key) override {
        if (key.head == "broken")
            throw QVK_EXCEPTION("ScopedProvider::byKey", 1, "broken look-up");
        kit::ObjectList list = all();
        list->remove_if([&](fwk::dtype::RepositoryObject* o) { return o->getOID().toStr(false) != key.head; });
        return list;
    }
    Gauge snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) override {
        return Gauge{object->getOID().toStr(false), object->getValueAttributeInt(1)};
    }
};

class ProviderKitLookUps : public cimtest::CimRepositoryTest {};

// Whoever resolves a path through the kit finds an object only on a path that names it: a path
// without a key the look-up reads names none (however the class's read of the missing key
// fails), as does one of another namespace; a look-up's own failure on a path that gives its keys
// stays a failure. Answers carry the class's own name and namespace.
TEST_F(ProviderKitLookUps, APathThatLacksAKeyTheLookUpReadsOrNamesAnotherNamespaceNamesNothing) {
    createComponent("a", 1);
    ScopedProvider provider(m_Dispatcher);
    std::string const oid = provider.instanceNames(CimObjectPath("", "root/qvk", "QVK_Scoped", {}))
                                ->front()->getKey("DeviceID").getValue();
    struct Row {
        const char* name;
        std::string path;
        int code;  // 0: the object is found
    } const rows[] = {
        {"both keys", "root/qvk:QVK_Scoped.DeviceID=\"" + oid + "\",SystemName=\"SYS\"", 0},
        {"another spelling of the class and namespace", "ROOT/QVK:qvk_scoped.DeviceID=\"" + oid + "\",SystemName=\"SYS\"", 0},
        {"no namespace", "QVK_Scoped.DeviceID=\"" + oid + "\",SystemName=\"SYS\"", 0},
        {"no SystemName", "root/qvk:QVK_Scoped.DeviceID=\"" + oid + "\"", 6},
        {"no DeviceID", "root/qvk:QVK_Scoped.SystemName=\"SYS\"", 6},
        {"no key at all", "root/qvk:QVK_Scoped", 6},
        {"another namespace", "root/other:QVK_Scoped.DeviceID=\"" + oid + "\",SystemName=\"SYS\"", 6},
        {"a look-up that fails of its own",
         "root/qvk:QVK_Scoped.CreationClassName=\"QVK_Scoped\",DeviceID=\"broken\",SystemName=\"SYS\"", 1},
        {"a look-up that fails of its own, a key it does not read left out",
         "root/qvk:QVK_Scoped.DeviceID=\"broken\",SystemName=\"SYS\"", 1},
        {"a key it does not read left out", "root/qvk:QVK_Scoped.DeviceID=\"" + oid + "\",SystemName=\"SYS\"", 0},
        {"a key it reads left out, where the look-up would fail", "root/qvk:QVK_Scoped.DeviceID=\"broken\"", 6},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        CimObjectPath const path(row.path);
        try {
            std::unique_ptr<cim::adap::CimInstance> const found = provider.getInstance(path);
            ASSERT_NE(nullptr, found);
            EXPECT_EQ(0, row.code);
            EXPECT_EQ("root/qvk:QVK_Scoped.CreationClassName=\"QVK_Scoped\",DeviceID=\"" + oid + "\",SystemName=\"SYS\"",
                      found->getObjectPath().toStr(false));
        } catch (CimException& e) {
            EXPECT_EQ(row.code, e.getErrorCode()) << e.getErrorString();
        }
        if (row.code == 1)
            continue;
        fwk::rep::RepositoryReadLock hold;
        std::unique_ptr<fwk::rep::RepositoryObjectList> const named = provider.objectsNamedBy(path);
        ASSERT_NE(nullptr, named);
        EXPECT_EQ(row.code == 0 ? 1u : 0u, named->size());
    }
}

class ProviderKitCardReads : public cimtest::CimRepositoryTest {};

TEST_F(ProviderKitCardReads, CardValuesAreReadOutsideTheReadHoldAndNotForNames) {
    createComponent("a", 1);
    createComponent("b", 2);
    GaugeProvider provider(m_Dispatcher);
    cim::adap::CimObjectPath const cls("", "root/qvk", "QVK_Gauge", cim::adap::CimPropertyMap{});
    auto const all = provider.enumerateInstances(cls);
    ASSERT_NE(nullptr, all);
    ASSERT_EQ(2u, all->size());
    for (auto const& instance : *all) {
        std::unique_ptr<cim::adap::CimPropertyMap> const properties = instance->getProperties();
        cim::adap::CimPropertyMap const& p = *properties;
        EXPECT_EQ("0", p.at("HoldsAtRead").getValue());
        EXPECT_EQ(std::to_string(std::stoll(p.at("Stored").getValue()) * 10), p.at("Live").getValue());
    }
    EXPECT_EQ(2, provider.cardReads.load());

    auto const names = provider.instanceNames(cls);
    ASSERT_NE(nullptr, names);
    EXPECT_EQ(2u, names->size());
    EXPECT_EQ(2, provider.cardReads.load());

    auto const one = provider.getInstance(*names->front());
    ASSERT_NE(nullptr, one);
    EXPECT_EQ("0", one->getProperties()->at("HoldsAtRead").getValue());
    EXPECT_EQ(3, provider.cardReads.load());

    // A card read that fails fails the request as a property failure does.
    provider.failCard = true;
    EXPECT_THROW(provider.getInstance(*names->front()), CimException);
    EXPECT_THROW(provider.enumerateInstances(cls), CimException);
}

// A request for names only (an association's AssociatorNames or ReferenceNames) builds its
// instances from the stored values, the card's rows answering over the snapshot alone: no card
// read, and the full requests before and after it read the card as always.
TEST_F(ProviderKitCardReads, ARequestForNamesOnlyShowsTheStoredRowsAndAsksNoCard) {
    createComponent("a", 1);
    createComponent("b", 2);
    GaugeProvider provider(m_Dispatcher);
    cim::adap::CimObjectPath const cls("", "root/qvk", "QVK_Gauge", cim::adap::CimPropertyMap{});
    ASSERT_NE(nullptr, provider.enumerateInstances(cls));
    EXPECT_EQ(2, provider.cardReads.load());
    {
        kit::NamesOnly const names;
        EXPECT_TRUE(kit::Request::current().namesOnly());
        auto const all = provider.enumerateInstances(cls);
        ASSERT_NE(nullptr, all);
        ASSERT_EQ(2u, all->size());
        for (auto const& instance : *all) {
            std::unique_ptr<cim::adap::CimPropertyMap> const properties = instance->getProperties();
            EXPECT_NE("0", properties->at("Stored").getValue());  // what the pairing reads is there
            EXPECT_EQ("0", properties->at("Live").getValue());
            EXPECT_EQ("-1", properties->at("HoldsAtRead").getValue());
        }
        auto const one = provider.getInstance(all->front()->getObjectPath());
        ASSERT_NE(nullptr, one);
        EXPECT_EQ("-1", one->getProperties()->at("HoldsAtRead").getValue());
        EXPECT_EQ(2, provider.cardReads.load());
    }
    EXPECT_FALSE(kit::Request::current().namesOnly());
    ASSERT_NE(nullptr, provider.enumerateInstances(cls));
    EXPECT_EQ(4, provider.cardReads.load());
}

// A value worked out from stored objects is made once per request of any kind, and made again
// once a commit has changed the repository (a method's card command, an event): never older than
// what it was worked out from. Another request makes its own.
TEST_F(ProviderKitCardReads, ASharedValueIsMadeOncePerRequestAndAgainAfterACommit) {
    reptest::TestComponent* const a = createComponent("a", 1);
    fwk::dtype::OID const oid = a->getOID();
    int made = 0;
    auto make = [&made]() { return ++made; };
    {
        kit::RequestScope scope;
        EXPECT_EQ(1, *scope.request().shared<int>(oid, make));
        EXPECT_EQ(1, *scope.request().shared<int>(oid, make));
        EXPECT_EQ(1, *cim::prov::AssociationRequest::shared<int>(oid, make));
        EXPECT_EQ(1, made);
        createComponent("b", 2);
        EXPECT_EQ(2, *scope.request().shared<int>(oid, make));
        EXPECT_EQ(2, *scope.request().shared<int>(oid, make));
    }
    EXPECT_EQ(nullptr, cim::prov::AssociationRequest::shared<int>(oid, make));
    kit::RequestScope next;
    EXPECT_EQ(3, *next.request().shared<int>(oid, make));
}

// A value kept between requests is made once while no commit lands, and made again after one;
// it is kept only under the repository's read hold (a commit moves the change count before it
// changes the objects, so a value made outside the hold may come from the former objects), and
// only one generation of values is kept: in the ordered map and in a hashed one alike.
TEST_F(ProviderKitCardReads, AKeptValueLastsUntilACommitAndIsKeptOnlyUnderTheReadHold) {
    auto lifecycle = [this](auto& kept, const std::string& run) {
        SCOPED_TRACE(run);
        reptest::TestComponent* const a = createComponent(run + "a", 1);
        fwk::dtype::OID const oid = a->getOID();
        int made = 0;
        auto make = [&made]() { return ++made; };
        {
            fwk::rep::RepositoryReadLock const hold;
            EXPECT_EQ(1, *kept.get(oid, make));
            EXPECT_EQ(1, *kept.get(oid, make));
        }
        {
            fwk::rep::RepositoryReadLock const hold;
            EXPECT_EQ(1, *kept.get(oid, make));  // another request, no commit between
        }
        EXPECT_EQ(1, made);
        createComponent(run + "b", 2);
        {
            fwk::rep::RepositoryReadLock const hold;
            EXPECT_EQ(2, *kept.get(oid, make));
            EXPECT_EQ(2, *kept.get(oid, make));
        }
        // Outside the hold every call works the value out, and files nothing.
        EXPECT_EQ(3, *kept.get(oid, make));
        EXPECT_EQ(4, *kept.get(oid, make));
        {
            fwk::rep::RepositoryReadLock const hold;
            EXPECT_EQ(2, *kept.get(oid, make));
        }
        // A throwing make files nothing and leaves the kept value of the count standing.
        reptest::TestComponent* const c = createComponent(run + "c", 3);
        {
            fwk::rep::RepositoryReadLock const hold;
            EXPECT_THROW(kept.get(c->getOID(), []() -> int { throw std::runtime_error("no"); }), std::runtime_error);
            EXPECT_EQ(5, *kept.get(c->getOID(), make));
            EXPECT_EQ(6, *kept.get(oid, make));  // the former generation is gone
            EXPECT_EQ(5, *kept.get(c->getOID(), make));
        }
        // A value its keeper refuses is handed out and worked out again on the next call; one it
        // takes is filed as always.
        reptest::TestComponent* const d = createComponent(run + "d", 4);
        {
            fwk::rep::RepositoryReadLock const hold;
            auto const odd = [](int value) { return value % 2 == 1; };
            EXPECT_EQ(7, *kept.get(d->getOID(), make, odd));
            EXPECT_EQ(7, *kept.get(d->getOID(), make, odd));
            EXPECT_EQ(8, *kept.get(oid, make, odd));
            EXPECT_EQ(9, *kept.get(oid, make, odd));
            EXPECT_EQ(9, *kept.get(oid, make));
            EXPECT_EQ(2u, kept.size());  // d and oid, of this count
        }
    };
    kit::KeptValues<fwk::dtype::OID, int> ordered;
    lifecycle(ordered, "ordered ");
    kit::KeptByOid<int> hashed;
    lifecycle(hashed, "hashed ");
}

// The gauges found by their stored value, as an association finds its far ends from a root: only
// the objects the class's own look-up answers are described and read from the card; a property the
// class cannot find its objects by answers false, and the caller lists the class instead.
class IndexedGaugeProvider : public GaugeProvider {
public:
    using GaugeProvider::GaugeProvider;

protected:
    kit::ObjectList relatedBy(const std::string& property, const std::vector<std::string>& values,
                              const fwk::dtype::OID&) override {
        if (property != "Stored")
            return nullptr;
        kit::ObjectList list = all();
        list->remove_if([&](fwk::dtype::RepositoryObject* o) {
            return std::find(values.begin(), values.end(), std::to_string(o->getValueAttributeInt(1))) == values.end();
        });
        return list;
    }
};

TEST_F(ProviderKitCardReads, InstancesRelatedByAValueAreOnlyThoseTheClassFinds) {
    createComponent("a", 1);
    createComponent("b", 2);
    createComponent("c", 2);
    IndexedGaugeProvider provider(m_Dispatcher);
    cim::adap::CimObjectPath const cls("", "root/qvk", "QVK_Gauge", cim::adap::CimPropertyMap{});
    std::unique_ptr<cim::adap::CimInstances> found;
    ASSERT_TRUE(provider.enumerateInstancesRelatedBy(cls, m_System->getOID(), "Stored", {"2"}, found));
    ASSERT_NE(nullptr, found);
    ASSERT_EQ(2u, found->size());
    for (auto const& instance : *found) {
        EXPECT_EQ("2", instance->getProperties()->at("Stored").getValue());
        EXPECT_EQ("20", instance->getProperties()->at("Live").getValue());
    }
    EXPECT_EQ(2, provider.cardReads.load());
    std::unique_ptr<cim::adap::CimInstances> none;
    EXPECT_TRUE(provider.enumerateInstancesRelatedBy(cls, m_System->getOID(), "Stored", {"7"}, none));
    EXPECT_TRUE(none == nullptr || none->size() == 0);
    std::unique_ptr<cim::adap::CimInstances> untouched;
    EXPECT_FALSE(provider.enumerateInstancesRelatedBy(cls, m_System->getOID(), "DeviceID", {"a"}, untouched));
    EXPECT_EQ(nullptr, untouched);
    EXPECT_EQ(2, provider.cardReads.load());
    // A class without a look-up of its own finds nothing so.
    GaugeProvider plain(m_Dispatcher);
    EXPECT_FALSE(plain.enumerateInstancesRelatedBy(cls, m_System->getOID(), "Stored", {"2"}, untouched));
}

// The gauges as a listening class: its indications describe the stored values, and ask no card.
class ListeningGaugeProvider : public GaugeProvider, public kit::LifecycleHooks {
public:
    explicit ListeningGaugeProvider(cim::prov::ProviderFacade* facade)
        : GaugeProvider(facade),
          LifecycleHooks(*this, kit::ListenRow{"ListeningGaugeProvider", &typeid(reptest::TestComponent), "gauges",
                                               [](fwk::dtype::RepositoryObject*, const char*) { return "id"; },
                                               nullptr, nullptr}) {}
};

TEST_F(ProviderKitCardReads, AnIndicationOfAClassThatReadsTheCardShowsItsStoredRowsAndAsksNoCard) {
    createComponent("a", 7);
    ListeningGaugeProvider provider(m_Dispatcher);
    std::vector<fwk::dtype::OID> oids;
    {
        fwk::rep::RepositoryReadLock hold;
        std::unique_ptr<fwk::rep::RepositoryObjectList> list = provider.getMappedObjectList(nullptr);
        ASSERT_NE(nullptr, list);
        for (auto* object : *list)
            oids.push_back(object->getOID());
    }
    ASSERT_EQ(1u, oids.size());
    cim::adap::CimObjectPath path;
    cim::adap::CimPropertyMap properties;
    std::string idText;
    provider.populateIndicationEvent(oids.front(), path, properties, idText);
    EXPECT_EQ("QVK_Gauge", path.getClassName());
    EXPECT_EQ(oids.front().toStr(false), properties.at("DeviceID").getValue());
    EXPECT_EQ("7", properties.at("Stored").getValue());
    // The card's rows read the snapshot as the hold copied it: readCard did not run.
    EXPECT_EQ("-1", properties.at("HoldsAtRead").getValue());
    cim::adap::CimPropertyMap previous;
    {
        fwk::rep::RepositoryReadLock hold;
        provider.populateIndicationChangeEvent(fwk::rep::RepositoryQueryIntf::getInstance(oids.front(), false),
                                               previous);
    }
    EXPECT_EQ("7", previous.at("Stored").getValue());
    EXPECT_EQ(0, provider.cardReads.load());
    EXPECT_FALSE(kit::buildingIndication());

    // An instance request still reads the card, after the hold.
    cim::adap::CimObjectPath const cls("", "root/qvk", "QVK_Gauge", cim::adap::CimPropertyMap{});
    auto const all = provider.enumerateInstances(cls);
    ASSERT_NE(nullptr, all);
    ASSERT_EQ(1u, all->size());
    EXPECT_EQ("70", all->front()->getProperties()->at("Live").getValue());
    EXPECT_EQ(1, provider.cardReads.load());
}

// A listening gauge class whose hooks name each object by `idText`.
class NamingGaugeProvider : public GaugeProvider, public kit::LifecycleHooks {
public:
    NamingGaugeProvider(cim::prov::ProviderFacade* facade,
                        std::function<std::string(fwk::dtype::RepositoryObject*, const char*)> idText)
        : GaugeProvider(facade),
          LifecycleHooks(*this, kit::ListenRow{"NamingGaugeProvider", &typeid(reptest::TestComponent), "gauges",
                                               std::move(idText), nullptr, nullptr}) {}
};

// A hook that asks for an instance of a class that reads the card (a far end it names) gets it by
// the stored rows as well: nothing the delivery runs asks the card. A request after it reads the
// card again.
TEST_F(ProviderKitCardReads, AnInstanceAskedForWhileAnIndicationIsBuiltAsksNoCard) {
    createComponent("a", 7);
    GaugeProvider named(m_Dispatcher);
    cim::adap::CimObjectPath const cls("", "root/qvk", "QVK_Gauge", cim::adap::CimPropertyMap{});
    auto const names = named.instanceNames(cls);
    ASSERT_NE(nullptr, names);
    ASSERT_EQ(1u, names->size());
    cim::adap::CimObjectPath const farEnd = *names->front();
    std::unique_ptr<cim::adap::CimInstance> seen;
    NamingGaugeProvider provider(m_Dispatcher, [&](fwk::dtype::RepositoryObject*, const char*) {
        seen = named.getInstance(farEnd);
        return std::string("id");
    });
    fwk::dtype::OID oid;
    {
        fwk::rep::RepositoryReadLock hold;
        std::unique_ptr<fwk::rep::RepositoryObjectList> list = provider.getMappedObjectList(nullptr);
        ASSERT_NE(nullptr, list);
        ASSERT_EQ(1u, list->size());
        oid = list->front()->getOID();
    }
    cim::adap::CimObjectPath path;
    cim::adap::CimPropertyMap properties;
    std::string idText;
    provider.populateIndicationEvent(oid, path, properties, idText);
    EXPECT_EQ("id", idText);
    ASSERT_NE(nullptr, seen);
    EXPECT_EQ("7", seen->getProperties()->at("Stored").getValue());
    EXPECT_EQ("-1", seen->getProperties()->at("HoldsAtRead").getValue());
    EXPECT_EQ(0, named.cardReads.load());
    EXPECT_EQ(0, provider.cardReads.load());

    EXPECT_EQ("70", named.getInstance(farEnd)->getProperties()->at("Live").getValue());
    EXPECT_EQ(1, named.cardReads.load());
}

// A made instance that counts how many of its kind are alive.
struct Slot {
    static int alive;
    Slot() { ++alive; }
    Slot(const Slot&) { ++alive; }
    Slot(Slot&&) noexcept { ++alive; }
    Slot& operator=(const Slot&) = default;
    Slot& operator=(Slot&&) = default;
    ~Slot() { --alive; }
};
int Slot::alive = 0;

const kit::PropertyRow<Slot> SLOT_KEYS[] = {{"DeviceID", cim::adap::STRING, kit::constant("slot")}};
const kit::ClassRows<Slot> SLOT_ROWS{"SlotProvider", "Slot", GAUGE_KEY, kit::rows(SLOT_KEYS), {}};

class SlotProvider : public kit::DetailProvider<Slot> {
public:
    explicit SlotProvider(cim::prov::ProviderFacade* facade) : DetailProvider(facade, SLOT_ROWS, "not a slot") {}
    // Two slots of each source until the source `failing`, which cannot be described.
    kit::ObjectList slotsOf(const fwk::rep::RepositoryObjectList& sources, fwk::dtype::RepositoryObject* failing) {
        return detailsOf(sources, [failing](fwk::dtype::RepositoryObject* source, std::vector<Slot>& out) {
            if (source == failing)
                throw QVK_EXCEPTION("SlotProvider::slotsOf", 2, "no slots");
            out.resize(2);
        });
    }

protected:
    kit::ObjectList all() override { return std::make_unique<fwk::rep::RepositoryObjectList>(); }
    kit::ObjectList byKey(const kit::ParsedKey&) override { return all(); }
};

class ProviderKitDetails : public cimtest::CimRepositoryTest {};

// A source that fails part-way through a listing passes its failure on; the Details already made
// for the sources before it are freed with it, not left behind.
TEST_F(ProviderKitDetails, AFailedListingFreesTheDetailsItHadMade) {
    fwk::dtype::RepositoryObject* a = createComponent("a", 1);
    fwk::dtype::RepositoryObject* b = createComponent("b", 2);
    fwk::rep::RepositoryObjectList const sources{a, b};
    SlotProvider provider(m_Dispatcher);
    {
        kit::ObjectList const made = provider.slotsOf(sources, nullptr);
        EXPECT_EQ(4u, made->size());
        EXPECT_EQ(4, Slot::alive);
        provider.do_cleanup(made.get());
    }
    EXPECT_EQ(0, Slot::alive);
    EXPECT_THROW(provider.slotsOf(sources, b), env::QelaException);
    EXPECT_EQ(0, Slot::alive);
}

// The objects a look-up made up live exactly as long as the answer that holds them, whichever
// road its holder leaves by (the end of a scope, an answer moved on or over, a reset, an
// exception): each is freed once, and an answer moved away from frees nothing.
TEST_F(ProviderKitDetails, AnAnswerFreesTheObjectsMadeForItOnceOnEveryRoadOut) {
    fwk::rep::RepositoryObjectList const sources{createComponent("a", 1)};
    SlotProvider provider(m_Dispatcher);
    auto answer = [&]() { return cim::prov::MappedObjects(provider, provider.slotsOf(sources, nullptr)); };
    struct Road {
        const char* name;
        std::function<void()> leave;  // what is alive by its end: nothing
        int aliveOnTheWay;            // slots alive at the road's check point
    };
    int seen = -1;
    Road const roads[] = {
        {"the scope ends", [&] { cim::prov::MappedObjects const held = answer(); seen = Slot::alive; }, 2},
        {"moved on, both dropped",
         [&] {
             cim::prov::MappedObjects first = answer();
             cim::prov::MappedObjects second = std::move(first);
             EXPECT_TRUE(first.empty());
             first.reset();
             seen = Slot::alive;
         },
         2},
        {"another answer moved over it",
         [&] {
             cim::prov::MappedObjects held = answer();
             held = answer();
             seen = Slot::alive;
         },
         2},
        {"reset",
         [&] {
             cim::prov::MappedObjects held = answer();
             held.reset();
             EXPECT_TRUE(held.empty());
             EXPECT_EQ(nullptr, held.front());
             seen = Slot::alive;
         },
         0},
        {"an exception",
         [&] {
             try {
                 cim::prov::MappedObjects const held = answer();
                 seen = Slot::alive;
                 throw QVK_EXCEPTION("AnAnswerFrees", 1, "refused");
             } catch (const env::QelaException&) {
             }
         },
         2},
    };
    for (Road const& road : roads) {
        SCOPED_TRACE(road.name);
        seen = -1;
        road.leave();
        EXPECT_EQ(road.aliveOnTheWay, seen);
        EXPECT_EQ(0, Slot::alive);
    }
    cim::prov::MappedObjects none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(0u, none.size());
    EXPECT_EQ(none.begin(), none.end());
}

class ProviderKitRequestObjects : public cimtest::CimRepositoryTest {};

// A stored object one request found (a controller's inventory object, found by its SAS address) is
// found once and answered again by its OID as the repository holds it now; once it is deleted the
// next ask finds anew, and a search that finds nothing is not filed.
TEST_F(ProviderKitRequestObjects, AnObjectIsFoundOncePerRequestAndAnsweredAsStoredNow) {
    createComponent("inventory", 1);
    int finds = 0;
    auto const find = [&finds]() -> fwk::dtype::RepositoryObject* {
        ++finds;
        std::unique_ptr<fwk::rep::RepositoryObjectList> const all(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(reptest::TestComponent)));
        return all == nullptr || all->empty() ? nullptr : all->front();
    };
    kit::RequestScope scope;
    kit::Request& request = scope.request();
    fwk::dtype::RepositoryObject* const first = request.object("5ABC", kit::SLOT_INVENTORY, find);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, request.object("5ABC", kit::SLOT_INVENTORY, find));
    EXPECT_EQ(1, finds);
    request.object("5ABD", kit::SLOT_INVENTORY, find);  // another key is its own search
    request.object("5ABC", kit::SLOT_SAS_ADDRESS, find);  // and so is another slot
    EXPECT_EQ(3, finds);

    modifyComponent("inventory", 2);
    fwk::dtype::RepositoryObject* const changed = request.object("5ABC", kit::SLOT_INVENTORY, find);
    ASSERT_NE(nullptr, changed);
    EXPECT_EQ(2, changed->getValueAttributeInt(1)) << "answered as the repository holds it now";
    EXPECT_EQ(3, finds);

    deleteComponent("inventory");
    createComponent("replacement", 3);
    fwk::dtype::RepositoryObject* const found = request.object("5ABC", kit::SLOT_INVENTORY, find);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(reptest::oidOf("replacement").toStr(true), found->getOID().toStr(true));
    EXPECT_EQ(4, finds);

    auto const none = [&finds]() -> fwk::dtype::RepositoryObject* {
        ++finds;
        return nullptr;
    };
    EXPECT_EQ(nullptr, request.object("0000", kit::SLOT_INVENTORY, none));
    EXPECT_EQ(nullptr, request.object("0000", kit::SLOT_INVENTORY, none));
    EXPECT_EQ(6, finds);
}

// ---- what a method takes ----

// A row of parameter declarations, one argument sent for it (or none) and what the check answers:
// "" when it lets the request through, else the return code.
TEST(ProviderKitArguments, EachFaultOfAShapeTypeOrPresenceGetsItsAnswerAndEverythingElsePasses) {
    using kit::Presence;
    using kit::Shape;
    struct Row {
        const char* name;
        kit::ParameterRow declared;
        std::optional<CimValue> sent;  // nothing: the argument is left out
        const char* answer;
    };
    CimValue const twoStates(std::vector<std::string>{"2", "2"}, cim::adap::UINT16);
    CimValue const noStates(std::vector<std::string>{}, cim::adap::UINT16);
    CimValue const instance(std::make_shared<cim::adap::CimInstance>(cim::adap::CimObjectPath("QVK_Thing")));
    kit::ParameterRow const state{"RequestedState", cim::adap::UINT16, Shape::ONE, Presence::REQUIRED};
    kit::ParameterRow const target{"Target", cim::adap::REF, Shape::ONE, Presence::OPTIONAL};
    kit::ParameterRow const extents{"InExtents", cim::adap::REF, Shape::ARRAY, Presence::REQUIRED};
    kit::ParameterRow const options{"InstallOptions", kit::ANY_TYPE, Shape::ARRAY, Presence::OPTIONAL};
    kit::ParameterRow const values{"InstallOptionsValues", kit::ANY_TYPE, Shape::ARRAY, Presence::NAMED};
    kit::ParameterRow const size{"Size", cim::adap::REAL64, Shape::ONE, Presence::OPTIONAL};
    kit::ParameterRow const document{"RequestedDocument", cim::adap::UINT16, Shape::EITHER, Presence::REQUIRED};
    Row const rows[] = {
        {"a required one left out", state, std::nullopt, "M"},
        {"a required one NULL", state, CimValue(), "M"},
        {"an array for one value", state, twoStates, "S"},
        {"an empty array for one value", target, CimValue(std::vector<std::string>{}, cim::adap::REF), "S"},
        {"one value for an array", extents, CimValue("root/qvk:QVK_DiskExtent.DeviceID=\"1\"", cim::adap::REF), "S"},
        {"a required array without elements", extents, CimValue(std::vector<std::string>{}, cim::adap::REF), "M"},
        {"an optional array without elements", options, noStates, ""},
        {"a boolean for a number", state, CimValue("TRUE", cim::adap::BOOLEAN), "S"},
        {"a reference for a number", state, CimValue("root/qvk:QVK_X.K=\"1\"", cim::adap::REF), "S"},
        {"a number for a reference", target, CimValue("7", cim::adap::UINT16), "S"},
        {"an embedded instance for a number", state, instance, "S"},
        {"an embedded instance read as any text", options, instance, "S"},
        {"a text for a number", state, CimValue("2abc", cim::adap::STRING), ""},
        {"another integer type", state, CimValue("2", cim::adap::UINT64), ""},
        {"a text for a reference", target, CimValue("//host", cim::adap::STRING), ""},
        {"a real from an integer", size, CimValue("7", cim::adap::SINT8), ""},
        {"any type read as text", options, CimValue(std::vector<std::string>{"4"}, cim::adap::DATETIME), ""},
        {"an optional one left out", target, std::nullopt, ""},
        {"an optional one NULL", target, CimValue(), ""},
        {"a named one left out", values, std::nullopt, "M"},
        {"a named one NULL", values, CimValue(), ""},
        {"either shape: an array", document, twoStates, ""},
        {"either shape: one value", document, CimValue("2", cim::adap::UINT16), ""},
        {"either shape: an array of the wrong type", document,
         CimValue(std::vector<std::string>{"TRUE"}, cim::adap::BOOLEAN), "S"},
        {"either shape: left out", document, std::nullopt, "M"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        kit::ParameterRow const declared[] = {row.declared};
        cim::adap::CimPropertyMap in{{"Other", CimValue(std::vector<std::string>{"x"}, cim::adap::STRING)}};
        if (row.sent)
            in.emplace(row.declared.name, *row.sent);
        std::optional<CimValue> const refused =
            kit::refusedArguments(kit::arguments(declared, kit::answering("M", "S")), in, "Test::method");
        ASSERT_EQ(*row.answer != '\0', refused.has_value());
        if (refused) {
            EXPECT_EQ(cim::adap::UINT32, refused->getType());
            EXPECT_EQ(row.answer, refused->getValue());
        }
    }
}

// Without a code of its own the method fails with CIM status 4, naming the parameter (the first
// refused, in row order) and never the value sent; the trace names it too.
TEST(ProviderKitArguments, AMethodWithoutCodesFailsWithInvalidParameterNamingTheParameterNotTheValue) {
    using kit::Presence;
    using kit::Shape;
    kit::ParameterRow const declared[] = {
        {"IterationIdentifier", cim::adap::STRING, Shape::ONE, Presence::REQUIRED},
        {"NewSecurityKey", kit::ANY_TYPE, Shape::ONE, Presence::REQUIRED},
    };
    cim::adap::CimPropertyMap const in{
        {"NewSecurityKey", CimValue(std::vector<std::string>{"secret-key-text"}, cim::adap::STRING)}};
    env::Trace::setLevel(env::TRACE_DEBUG, env::DEVICE_ALL);
    std::size_t const from = envtest::logLines().size();
    std::string message;
    try {
        kit::refusedArguments(kit::arguments(declared, kit::INVALID_PARAMETER_STATUS), in, "Test::method");
        ADD_FAILURE() << "no exception";
    } catch (CimException& e) {
        EXPECT_EQ(cim::adap::CIM_STATUS_INVALID_PARAMETER, e.getErrorCode());
        message = e.getErrorString();
    }
    cim::adap::CimPropertyMap withIdentifier = in;
    withIdentifier.emplace("IterationIdentifier", CimValue("7", cim::adap::STRING));
    try {
        kit::refusedArguments(kit::arguments(declared, kit::INVALID_PARAMETER_STATUS), withIdentifier, "Test::method");
        ADD_FAILURE() << "no exception";
    } catch (CimException& e) {
        EXPECT_EQ("Invalid parameter \"NewSecurityKey\": is an array", e.getErrorString());
    }
    env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
    EXPECT_EQ("Invalid parameter \"IterationIdentifier\": not found", message);
    std::vector<std::string> const lines = envtest::logLines();
    std::vector<std::string> const traced(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())),
                                          lines.end());
    auto const has = [&](const char* text) {
        return std::any_of(traced.begin(), traced.end(),
                           [text](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("Test::method: Parameter IterationIdentifier not found"));
    EXPECT_TRUE(has("Test::method: Parameter NewSecurityKey is an array"));
    EXPECT_FALSE(has("secret-key-text"));
}

TEST(ProviderKitArguments, ASignatureIsFoundByTheMethodNameInAnyCase) {
    kit::MethodSignature const signatures[] = {{"requeststatechange", kit::noArguments()},
                                               {"getrecord", kit::noArguments()}};
    EXPECT_EQ(&signatures[1], kit::signatureOf(kit::rows(signatures), "GetRecord"));
    EXPECT_EQ(&signatures[0], kit::signatureOf(kit::rows(signatures), "REQUESTSTATECHANGE"));
    EXPECT_EQ(nullptr, kit::signatureOf(kit::rows(signatures), "getrecords"));
}

struct Counter {
    std::vector<std::string> called;
    CimValue first(kit::MethodCall<cim::adap::CimObjectPath>& call) {
        called.push_back("first " + call.target.getClassName());
        call.outArgs["Out"] = CimValue("1", cim::adap::UINT32);
        return kit::returnCode("0");
    }
    CimValue failing(kit::MethodCall<cim::adap::CimObjectPath>&) {
        called.push_back("failing");
        throw QVK_EXCEPTION("Counter::failing", 4, "bad argument");
    }
};
using CounterRow = kit::MethodRow<Counter, cim::adap::CimObjectPath>;
constexpr kit::FailurePolicy COUNTER_POLICY{true, env::TRACE_DEBUG, env::TRACE_DEBUG, env::TRACE_DEBUG, nullptr,
                                            "Unexpected system exception", false};
const CounterRow COUNTER_METHODS[] = {{"first", "Counter::first", COUNTER_POLICY, &Counter::first, kit::noArguments()},
                                      {"failing", "Counter::failing", COUNTER_POLICY, &Counter::failing, kit::noArguments()}};
const kit::PathFrameRows COUNTER_FRAME{"Counter::executeMethod", "method not supported", "1", COUNTER_POLICY};

TEST(ProviderKitMethods, APathFramePicksTheRowByNameAndHandsItThePath) {
    kit::PathMethodFrame<Counter> const frame(COUNTER_FRAME, kit::rows(COUNTER_METHODS));
    Counter counter;
    cim::adap::CimObjectPath const path("", "root/qvk", "QVK_Thing", cim::adap::CimPropertyMap{});
    cim::adap::CimPropertyMap in;
    cim::adap::CimPropertyMap out;
    EXPECT_EQ("0", frame.run(counter, path, "FIRST", in, out).getValue());
    EXPECT_EQ("1", out.at("Out").getValue());
    out.clear();
    EXPECT_EQ("1", frame.run(counter, path, "second", in, out).getValue());
    EXPECT_TRUE(out.empty());
    try {
        frame.run(counter, path, "Failing", in, out);
        ADD_FAILURE() << "no exception";
    } catch (CimException& e) {
        EXPECT_EQ(4, e.getErrorCode());
        EXPECT_EQ("bad argument", e.getErrorString());
    }
    EXPECT_EQ((std::vector<std::string>{"first QVK_Thing", "failing"}), counter.called);
}

} // namespace

namespace {

// ---- an enumeration that hands each instance on as it is made ----

// What the rows of the meters saw: the instances handed on so far when each object's rows were
// added, the read holds open then, and the object whose rows fail.
struct MeterProbe {
    int handed = 0;
    std::vector<int> handedAtRows;
    std::vector<int> holdsAtRows;
    std::string failing;
};
MeterProbe meterProbe;

struct Meter {
    std::string name;
    long long stored = 0;
};

const kit::PropertyRow<Meter> METER_KEYS[] = {
    {"DeviceID", cim::adap::STRING, [](const Meter& m) -> kit::Value { return m.name; }}};
const kit::PropertyRow<Meter> METER_PROPERTIES[] = {
    {"Stored", cim::adap::UINT32, [](const Meter& m) -> kit::Value {
         meterProbe.handedAtRows.push_back(meterProbe.handed);
         meterProbe.holdsAtRows.push_back(fwk::rep::repositoryReadDepth());
         if (m.name == meterProbe.failing)
             throw QVK_EXCEPTION("MeterProvider::Stored", 2, "unreadable");
         return std::to_string(m.stored);
     }}};
const kit::ClassRows<Meter> METER_ROWS{"MeterProvider", "Meter", GAUGE_KEY, kit::rows(METER_KEYS),
                                       kit::rows(METER_PROPERTIES)};

class MeterProvider : public kit::RowProvider<Meter> {
public:
    MeterProvider(cim::prov::ProviderFacade* facade, bool skips) : RowProvider(facade, METER_ROWS), m_Skips(skips) {}
    bool skipsUnfillableObjects() const override { return m_Skips; }

protected:
    kit::ObjectList all() override {
        return kit::ObjectList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(reptest::TestComponent)));
    }
    kit::ObjectList byKey(const kit::ParsedKey&) override { return all(); }
    Meter snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) override {
        return Meter{object->getOID().toStr(false), object->getValueAttributeInt(1)};
    }

private:
    bool const m_Skips;
};

class ProviderKitAsMade : public cimtest::CimRepositoryTest {
protected:
    void SetUp() override {
        CimRepositoryTest::SetUp();
        meterProbe = MeterProbe();
    }
    // The instances enumerateInstancesInto hands on (as texts), until `stopAfter` of them.
    std::vector<std::string> handedOn(MeterProvider& provider, std::size_t stopAfter = 100) {
        std::vector<std::string> texts;
        provider.enumerateInstancesInto(cls, [&](std::unique_ptr<cim::adap::CimInstance> instance) {
            ++meterProbe.handed;
            texts.push_back(instance->toStr(""));
            return texts.size() < stopAfter;
        });
        return texts;
    }
    static std::vector<std::string> listed(cim::adap::CimInstances const& instances) {
        std::vector<std::string> texts;
        for (auto const& instance : instances)
            texts.push_back(instance->toStr(""));
        return texts;
    }
    cim::adap::CimObjectPath const cls{"", "root/qvk", "QVK_Meter", cim::adap::CimPropertyMap{}};
};

// The instances are those the list answers, in its order, each made only once the one before it
// was handed on (its rows added after the read hold, from the snapshot): the answer is never held
// whole. A sink that stops is offered nothing more, and the rows of the objects after it never run.
TEST_F(ProviderKitAsMade, EachInstanceIsMadeOnceTheOneBeforeItWasHandedOn) {
    createComponent("a", 1);
    createComponent("b", 2);
    createComponent("c", 3);
    MeterProvider provider(m_Dispatcher, false);
    std::unique_ptr<cim::adap::CimInstances> const list = provider.enumerateInstances(cls);
    ASSERT_NE(nullptr, list);
    std::vector<std::string> const expected = listed(*list);
    ASSERT_EQ(3u, expected.size());
    EXPECT_NE(std::string::npos, expected.front().find("Stored = "));

    meterProbe = MeterProbe();
    EXPECT_EQ(expected, handedOn(provider));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), meterProbe.handedAtRows);
    EXPECT_EQ((std::vector<int>{0, 0, 0}), meterProbe.holdsAtRows);

    meterProbe = MeterProbe();
    EXPECT_EQ(std::vector<std::string>{expected.front()}, handedOn(provider, 1));
    EXPECT_EQ(std::vector<int>{0}, meterProbe.handedAtRows);
}

// An object whose rows fail is left out by a class that skips unfillable objects and fails the
// whole request of any other class, whichever road the enumeration takes.
TEST_F(ProviderKitAsMade, AFailingRowLeavesOutItsInstanceOrFailsTheRequestAsTheListDoes) {
    createComponent("a", 1);
    createComponent("b", 2);
    createComponent("c", 3);
    for (bool const skips : {true, false}) {
        SCOPED_TRACE(skips ? "skips unfillable objects" : "fails on an unfillable object");
        MeterProvider provider(m_Dispatcher, skips);
        meterProbe = MeterProbe();
        meterProbe.failing = "b";
        if (!skips) {
            EXPECT_THROW(provider.enumerateInstances(cls), CimException);
            EXPECT_THROW(handedOn(provider), CimException);
            continue;
        }
        std::unique_ptr<cim::adap::CimInstances> const list = provider.enumerateInstances(cls);
        ASSERT_NE(nullptr, list);
        std::vector<std::string> const expected = listed(*list);
        EXPECT_EQ(2u, expected.size());
        for (std::string const& text : expected)
            EXPECT_EQ(std::string::npos, text.find("DeviceID = b"));
        EXPECT_EQ(expected, handedOn(provider));
    }
}

// A class whose instances show stored values alone keeps each object's instance until a commit.
// Its own populateNonKeyAttributes adds a property after its rows' (as a class with rows of its
// own may); it counts its listings and its clean-ups, with the read holds open at each.
class KeepingMeterProvider : public MeterProvider {
public:
    explicit KeepingMeterProvider(cim::prov::ProviderFacade* facade, bool skips = true) : MeterProvider(facade, skips) {}
    int snapshots = 0;
    int listings = 0;
    std::string tracesFor;  // the meter whose snapshot traces an ERROR and still shows it
    std::vector<int> holdsAtCleanups;
    std::vector<bool> listsCleanedUp;  // whether each clean-up was given a list

    void populateNonKeyAttributes(cim::adap::CimPropertyMap& properties, fwk::dtype::RepositoryObject* object) override {
        MeterProvider::populateNonKeyAttributes(properties, object);
        properties.emplace("Note", CimValue("its own", cim::adap::STRING));
    }
    void do_cleanup(fwk::rep::RepositoryObjectList* list) override {
        holdsAtCleanups.push_back(fwk::rep::repositoryReadDepth());
        listsCleanedUp.push_back(list != nullptr);
        MeterProvider::do_cleanup(list);
    }

protected:
    bool keepsInstances() const override { return true; }
    kit::ObjectList all() override {
        ++listings;
        return MeterProvider::all();
    }
    Meter snapshot(fwk::dtype::RepositoryObject* object, kit::Request& request) override {
        ++snapshots;
        Meter meter = MeterProvider::snapshot(object, request);
        if (meter.name == tracesFor)
            env::Trace::traceErrorFormat("KeepingMeterProvider::snapshot: %s has no controller", meter.name.c_str());
        return meter;
    }
};

// An enumeration that hands its instances on as they are made answers the kept instances while no
// commit lands: the list road's texts (the class's own populate hooks included), then the same
// texts without a listing, a snapshot or a row, whatever a taker did to the instance it was given,
// and an object that could not be described stays out; each hand-out tells the ERROR traces the
// making wrote, of the object left out and of one still shown. A commit of any object makes every
// instance again from the stored values; the list road keeps nothing.
TEST_F(ProviderKitAsMade, AKeptInstanceIsHandedOutUntilACommitAndNeverChangedByItsTaker) {
    createComponent("a", 1);
    createComponent("b", 2);
    createComponent("c", 3);
    KeepingMeterProvider provider(m_Dispatcher);
    meterProbe.failing = "c";
    provider.tracesFor = "b";
    std::unique_ptr<cim::adap::CimInstances> const list = provider.enumerateInstances(cls);
    ASSERT_NE(nullptr, list);
    std::vector<std::string> const expected = listed(*list);
    ASSERT_EQ(2u, expected.size());
    EXPECT_NE(std::string::npos, expected.front().find("its own")) << expected.front();

    // The ERROR lines written while `request` ran: those telling that an object was skipped, and
    // those of b's snapshot.
    auto errorTraces = [](const std::function<void()>& request) {
        env::Trace::setLevel(env::TRACE_ERROR, env::DEVICE_ALL);
        std::size_t const from = envtest::logLines().size();
        request();
        env::Trace::setLevel(env::TRACE_OFF, env::DEVICE_ALL);
        std::vector<std::string> const lines = envtest::logLines();
        auto const count = [&](const char* text) {
            return std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())),
                                 lines.end(), [text](const std::string& l) {
                                     return l.find("ERROR") != std::string::npos && l.find(text) != std::string::npos;
                                 });
        };
        return std::make_pair(count("skipping object"), count("b has no controller"));
    };

    meterProbe.handedAtRows.clear();
    int const snapshotsBefore = provider.snapshots;
    std::vector<std::string> first;
    // The kept answer leaves c out and says so, and tells b's trace, as the listing did; so does
    // each request that hands it out again.
    auto const madeTraces = errorTraces([&]() { first = handedOn(provider); });
    EXPECT_EQ(1, madeTraces.first);
    EXPECT_LT(0, madeTraces.second);
    EXPECT_EQ(expected, first);
    int const made = provider.snapshots;
    EXPECT_LT(snapshotsBefore, made);
    EXPECT_EQ(3u, meterProbe.handedAtRows.size());  // a, b and the failing c

    meterProbe.handedAtRows.clear();
    int const listings = provider.listings;
    std::vector<std::string> again;
    provider.enumerateInstancesInto(cls, [&](std::unique_ptr<cim::adap::CimInstance> instance) {
        again.push_back(instance->toStr(""));
        instance->addProperty("Stored", "changed by the taker");
        return true;
    });
    EXPECT_EQ(first, again);
    EXPECT_TRUE(meterProbe.handedAtRows.empty());
    EXPECT_EQ(made, provider.snapshots);
    EXPECT_EQ(listings, provider.listings);
    std::vector<std::string> third;
    EXPECT_EQ(madeTraces, errorTraces([&]() { third = handedOn(provider); }));
    EXPECT_EQ(first, third);

    modifyComponent("b", 20);
    std::vector<std::string> const changed = handedOn(provider);
    ASSERT_EQ(2u, changed.size());
    EXPECT_EQ(first.front(), changed.front());
    EXPECT_NE(std::string::npos, changed.back().find("Stored = 20")) << changed.back();
    EXPECT_LT(made + 1, provider.snapshots);  // made again after the commit
    EXPECT_EQ(listings + 1, provider.listings);

    int const before = provider.snapshots;
    std::unique_ptr<cim::adap::CimInstances> const relisted = provider.enumerateInstances(cls);
    ASSERT_NE(nullptr, relisted);
    EXPECT_EQ(changed, listed(*relisted));
    EXPECT_LT(before, provider.snapshots);
    int const listed = provider.snapshots;
    ASSERT_NE(nullptr, provider.enumerateInstances(cls));
    EXPECT_LT(listed, provider.snapshots);

    // Nothing to list is kept as such: listed once, then handed out as nothing.
    deleteComponent("a");
    deleteComponent("b");
    deleteComponent("c");
    int const listingsOfNone = provider.listings;
    int called = 0;
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(provider.enumerateInstancesInto(cls, [&](std::unique_ptr<cim::adap::CimInstance>) {
            ++called;
            return true;
        }));
    }
    EXPECT_EQ(0, called);
    EXPECT_EQ(listingsOfNone + 1, provider.listings);
}

// Each enumeration cleans its request's list up once, whichever road it takes: the one whose
// build of the kept answer fails (after the read hold, with the list it had), the one that makes
// the kept answer (under the hold) and one that hands it out again (no list).
TEST_F(ProviderKitAsMade, EveryEnumerationCleansUpOnceWhetherItMakesReusesOrFailsToMakeTheKeptAnswer) {
    createComponent("a", 1);
    createComponent("b", 2);
    KeepingMeterProvider provider(m_Dispatcher, false);
    meterProbe.failing = "b";
    EXPECT_THROW(handedOn(provider), CimException);
    EXPECT_EQ(std::vector<int>{0}, provider.holdsAtCleanups);
    EXPECT_EQ(std::vector<bool>{true}, provider.listsCleanedUp);

    meterProbe.failing.clear();
    EXPECT_EQ(2u, handedOn(provider).size());
    EXPECT_EQ(2u, handedOn(provider).size());
    EXPECT_EQ(2, provider.listings);
    EXPECT_EQ((std::vector<int>{0, 1, 1}), provider.holdsAtCleanups);
    EXPECT_EQ((std::vector<bool>{true, true, false}), provider.listsCleanedUp);
}

// A gauge class that would keep its instances, and what turns keeping off: reading the card (its
// card values change with every read), listing from the card. It counts its listings; its hooks
// run `inIndication` while the indication of an object is built.
class KeepingGaugeProvider : public GaugeProvider, public kit::LifecycleHooks {
public:
    KeepingGaugeProvider(cim::prov::ProviderFacade* facade, bool readsTheCard, std::function<void()> inIndication)
        : GaugeProvider(facade),
          LifecycleHooks(*this, kit::ListenRow{"KeepingGaugeProvider", &typeid(reptest::TestComponent), "gauges",
                                               [inIndication](fwk::dtype::RepositoryObject*, const char*) {
                                                   inIndication();
                                                   return std::string("id");
                                               },
                                               nullptr, nullptr}),
          m_ReadsTheCard(readsTheCard) {}
    int listings = 0;

protected:
    bool keepsInstances() const override { return true; }
    bool readsCard() const override { return m_ReadsTheCard; }
    void readCard(Gauge& gauge) override {
        GaugeProvider::readCard(gauge);
        gauge.live += cardReads.load();
    }
    kit::ObjectList all() override {
        ++listings;
        return GaugeProvider::all();
    }

private:
    bool const m_ReadsTheCard;
};

// The same class listing from the card: its listing takes its own hold, and the card answers the
// objects in the other order each time it is asked.
class CardListedGaugeProvider : public KeepingGaugeProvider, public cim::prov::ListsFromTheCard {
public:
    using KeepingGaugeProvider::KeepingGaugeProvider;

protected:
    kit::ObjectList all() override {
        fwk::rep::RepositoryReadLock const hold;
        kit::ObjectList list = KeepingGaugeProvider::all();
        if (listings % 2 == 0)
            list->reverse();
        return list;
    }
};

// Only stored values are kept: a class that reads the card or lists from the card, an enumeration
// run while an indication is built and a request for names only list and describe their objects
// anew each time, so that no card answer is handed out again; the plain class keeps its answer.
TEST_F(ProviderKitCardReads, OnlyAClassShowingStoredValuesKeepsItsAnswer) {
    reptest::TestComponent* const a = createComponent("a", 1);
    createComponent("b", 2);
    fwk::dtype::OID const oid = a->getOID();
    enum class Context { PLAIN, IN_INDICATION, NAMES_ONLY };
    struct Row {
        const char* name;
        bool readsCard;
        bool listsFromTheCard;
        Context context;
        bool kept;
    };
    Row const rows[] = {
        {"stored values", false, false, Context::PLAIN, true},
        {"reads the card", true, false, Context::PLAIN, false},
        {"lists from the card", false, true, Context::PLAIN, false},
        {"while an indication is built", false, false, Context::IN_INDICATION, false},
        {"names only", false, false, Context::NAMES_ONLY, false},
    };
    cim::adap::CimObjectPath const gauges("", "root/qvk", "QVK_Gauge", cim::adap::CimPropertyMap{});
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::vector<std::string>> answers;
        auto twice = [&](cim::prov::InstanceProvider& provider) {
            for (int i = 0; i < 2; ++i) {
                std::vector<std::string> texts;
                provider.enumerateInstancesInto(gauges, [&](std::unique_ptr<cim::adap::CimInstance> instance) {
                    texts.push_back(instance->toStr(""));
                    return true;
                });
                answers.push_back(texts);
            }
        };
        std::unique_ptr<KeepingGaugeProvider> provider;
        auto inIndication = [&]() { twice(*provider); };
        if (row.listsFromTheCard)
            provider = std::make_unique<CardListedGaugeProvider>(m_Dispatcher, row.readsCard, inIndication);
        else
            provider = std::make_unique<KeepingGaugeProvider>(m_Dispatcher, row.readsCard, inIndication);
        if (row.context == Context::IN_INDICATION) {
            cim::adap::CimObjectPath path;
            cim::adap::CimPropertyMap properties;
            std::string idText;
            provider->populateIndicationEvent(oid, path, properties, idText);
        } else if (row.context == Context::NAMES_ONLY) {
            kit::NamesOnly const names;
            twice(*provider);
        } else {
            twice(*provider);
        }
        ASSERT_EQ(2u, answers.size());
        EXPECT_EQ(2u, answers.front().size());
        EXPECT_EQ(row.kept ? 1 : 2, provider->listings);
        // What the card answers the second time is the second answer's: its values, its order.
        if (row.readsCard || row.listsFromTheCard) {
            EXPECT_NE(answers.front(), answers.back());
        } else {
            EXPECT_EQ(answers.front(), answers.back());
        }
        EXPECT_EQ(row.readsCard ? 4 : 0, provider->cardReads.load());
    }
}

} // namespace
