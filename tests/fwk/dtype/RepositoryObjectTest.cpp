// Repository objects: attribute storage and its failures, the dump, the deleted mark, deep copies,
// systems, name tables and iteration.

#include "TestSupport.h"

#include "fwk/dtype/AttributeGrace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/Component.h"
#include "fwk/dtype/DevicePlaceHolder.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/ReferenceValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TopLevelSystem.h"
#include "fwk/dtype/TupleAttribute.h"
#include "env/QelaException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <future>
#include <memory>
#include <thread>
#include <typeinfo>
#include <vector>

using namespace fwk::dtype;
using dtypetest::TraceCapture;

namespace dtypetest {

// A storage-object-like class with a name table, as the storage object classes keep them.
class NamedObject : public Component {
public:
    struct Row {
        int key;
        char const* name;
    };
    static Row const attributeNames[];
    static int const numAttributes;

    NamedObject(OID oid, TopLevelSystem* system) : Component(oid, true, system) {}

    char const* getAttributeName(int key) override {
        for (int i = 0; i < numAttributes; ++i)
            if (attributeNames[i].key == key)
                return attributeNames[i].name;
        return nullptr;
    }
    Attribute* getAttributeByName(char const* name) override {
        for (int i = 0; i < numAttributes; ++i)
            if (std::strcmp(attributeNames[i].name, name) == 0)
                return getAttribute(attributeNames[i].key);
        return nullptr;
    }
    Component* returnDeepCopy(OID oid, bool flag, TopLevelSystem* system) override {
        NamedObject* copy = new NamedObject(oid, system);
        copy->m_ComponentFlag = flag;
        return copy;
    }
};

NamedObject::Row const NamedObject::attributeNames[] = {{0, "jobId"}, {1, "label"}, {2, "members"}};
int const NamedObject::numAttributes = 3;

// Counts live instances so tests can see when attributes are freed.
struct Probe : public IntegralValue {
    Probe(long long v, int* live) : IntegralValue(v), m_Live(live) { ++*m_Live; }
    ~Probe() override { --*m_Live; }
    int* m_Live;
};

// A class whose bare copy cannot be made.
class Uncopyable : public Component {
public:
    Component* returnDeepCopy(OID, bool, TopLevelSystem*) override { return nullptr; }
};

class Placeholder : public DevicePlaceHolder {
public:
    using DevicePlaceHolder::DevicePlaceHolder;
    TopLevelSystem* getTopLevelSystem() override { return m_TopLevelSystem; }
    std::type_info const& type() const { return *m_Type; }
};

} // namespace dtypetest

namespace {

using dtypetest::NamedObject;
using dtypetest::Probe;

OID oidOf(char const* text) { return OID(text, static_cast<int>(std::strlen(text))); }

class RepositoryObjectTest : public ::testing::Test {
protected:
    RepositoryObjectTest() : live(0), system(oidOf("ctl")), object(oidOf("obj"), &system) {
        object.addAttribute(0, new IntegralValue(12));
        object.addAttribute(1, new StringValue("disk"));
        CollectionAttribute* members = new CollectionAttribute();
        members->addElement(new IntegralValue(1));
        object.addAttribute(2, members);
    }
    int live;  // live Probe instances; declared first so it outlives the objects
    TopLevelSystem system;
    NamedObject object;
};

TEST_F(RepositoryObjectTest, TypedGetters) {
    EXPECT_EQ(12, object.getValueAttributeInt(0));
    EXPECT_EQ("12", object.getValueAttributeStr(0));
    EXPECT_EQ("12", object.getValueAttributeIntStr(0));
    EXPECT_EQ("disk", object.getValueAttributeStr(1));
    EXPECT_EQ("disk", object.getValueAttribute(1)->toStr(0));
    EXPECT_NE(nullptr, object.getValueAttributePermissive(1));
    EXPECT_EQ(object.getAttribute(1), object.getAttributeByName("label"));
    EXPECT_EQ(nullptr, object.getAttributeByName("Label"));
    EXPECT_STREQ("members", object.getAttributeName(2));
}

TEST_F(RepositoryObjectTest, MissingKeyFailures) {
    TraceCapture trace(env::TRACE_DEBUG);
    EXPECT_EQ(nullptr, object.getAttribute(9));
    EXPECT_EQ(0u, trace.lines().size());

    struct Row {
        char const* name;
        std::function<void()> call;
        int errorLines;
    } const rows[] = {
        {"getValueAttribute", [&] { object.getValueAttribute(9); }, 2},
        {"getValueAttributeInt", [&] { object.getValueAttributeInt(9); }, 3},
        {"getValueAttributeStr", [&] { object.getValueAttributeStr(9); }, 3},
        {"getValueAttributeIntStr", [&] { object.getValueAttributeIntStr(9); }, 3},
        {"getCollectionAttribute", [&] { object.getCollectionAttribute(9); }, 2},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        trace.clear();
        try {
            row.call();
            ADD_FAILURE() << "no exception";
        } catch (env::QelaException const& e) {
            EXPECT_EQ(1, e.getErrorCode());
            EXPECT_EQ("Attribute lookup FAILED", e.getErrorString());
        }
        EXPECT_EQ(row.errorLines, trace.count("ERROR  ", ""));
        EXPECT_EQ(1, trace.count("Attribute lookup FAILED for key 9, object 6F:62:6A"));
    }

    trace.clear();
    EXPECT_EQ(nullptr, object.getValueAttributePermissive(9));
    EXPECT_EQ(2, trace.count("ERROR  ", ""));
    EXPECT_EQ(1, trace.count("DEBUG  ",
                             "RepositoryObject::getValueAttributePermissive - Caught exception, will return null."));
}

TEST_F(RepositoryObjectTest, KeyOfAnotherKind) {
    TraceCapture trace(env::TRACE_ERROR);
    EXPECT_EQ(nullptr, object.getValueAttribute(2));
    ASSERT_NE(nullptr, object.getCollectionAttribute(2));
    EXPECT_EQ(1, object.getCollectionAttribute(2)->numElements());
    EXPECT_EQ(nullptr, object.getCollectionAttribute(1));
    try {
        object.getValueAttributeInt(2);
        ADD_FAILURE() << "no exception";
    } catch (env::QelaException const& e) {
        EXPECT_EQ(1, e.getErrorCode());
        EXPECT_EQ("ValueAttribute lookup FAILED", e.getErrorString());
    }
    EXPECT_EQ(1, trace.count("RepositoryObject::getValueAttributeInt: ValueAttribute lookup FAILED for key 2, object 6F:62:6A"));
    try {
        object.getValueAttributeInt(1);
        ADD_FAILURE() << "no exception";
    } catch (env::QelaException const& e) {
        EXPECT_EQ("Non-int attribute type", e.getErrorString());
    }
    EXPECT_THROW(object.getValueAttributeIntStr(1), env::QelaException);
}

TEST_F(RepositoryObjectTest, AddAttributeReplacesAndFrees) {
    object.addAttribute(5, new Probe(1, &live));
    object.addAttribute(5, new Probe(2, &live));
    EXPECT_EQ(1, live);  // never handed out by pointer: freed at once
    EXPECT_EQ(2, object.getValueAttributeInt(5));
    EXPECT_EQ(1, live);

    // Storing the attribute already held changes nothing.
    Attribute* held = object.getAttribute(5);
    object.addAttribute(5, held);
    EXPECT_EQ(2, object.getValueAttributeInt(5));

    // A null entry: reported as null, passed over by the dump and the copy.
    object.addAttribute(6, nullptr);
    EXPECT_EQ(nullptr, object.getAttribute(6));
    EXPECT_EQ(nullptr, object.getValueAttribute(6));
    EXPECT_EQ(std::string::npos, object.toStr(0).find("  6: "));
    std::unique_ptr<Component> copy(object.deepCopy(false));
    EXPECT_EQ(nullptr, copy->getAttribute(6));
    int keys = 0;
    copy->forEachAttribute([&](int, Attribute*) { ++keys; });
    EXPECT_EQ(4, keys);  // 0, 1, 2, 5
}

TEST_F(RepositoryObjectTest, ReplacedAttributesHandedOutStayValid) {
    object.addAttribute(5, new Probe(1, &live));
    ValueAttribute* first = object.getValueAttribute(5);
    object.addAttribute(5, new Probe(2, &live));
    // The reader's pointer still works after the replacement (ASan would flag a freed one).
    EXPECT_EQ(1, first->getIntValue());
    EXPECT_EQ(2, live);
    object.releaseRetiredAttributes();
    EXPECT_EQ(1, live);
    EXPECT_EQ(2, object.getValueAttributeInt(5));

    // Retired attributes go with the object.
    {
        TopLevelSystem holder(oidOf("h"));
        holder.addAttribute(0, new Probe(3, &live));
        (void)holder.getAttribute(0);
        holder.addAttribute(0, new Probe(4, &live));
        EXPECT_EQ(3, live);
    }
    EXPECT_EQ(1, live);
}

// A removed key leaves the object (a look-up fails as for a key never stored, the walk and the
// copy pass over it), its attribute freed at once when it was never handed out and retired (still
// valid) when it was, as a replaced one is; removing a key that is not there changes nothing.
TEST_F(RepositoryObjectTest, ARemovedAttributeLeavesAsAReplacedOneDoes) {
    object.addAttribute(5, new Probe(1, &live));
    object.addAttribute(7, new Probe(2, &live));
    ValueAttribute* handedOut = object.getValueAttribute(7);
    object.removeAttribute(5);
    EXPECT_EQ(1, live) << "never handed out: freed at once";
    object.removeAttribute(7);
    EXPECT_EQ(2, handedOut->getIntValue()) << "handed out: retired, not freed";
    EXPECT_EQ(1u, object.retiredCountForTesting());
    object.removeAttribute(9);
    for (int key : {5, 7}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(object.getValueAttribute(key), env::QelaException);
    }
    std::vector<int> keys;
    object.forEachAttribute([&](int key, Attribute*) { keys.push_back(key); });
    EXPECT_EQ((std::vector<int>{0, 1, 2}), keys);
    std::unique_ptr<Component> copy(object.deepCopy(false));
    EXPECT_EQ(nullptr, copy->getAttribute(7));
    object.releaseRetiredAttributes();
    EXPECT_EQ(0, live);
}

// A batch (one hold of the object's mutex for many stores) stores as addAttribute does: keys in
// any order end up in key order, a replaced attribute never handed out is freed at once, one
// handed out is retired and stays valid, and storing the held attribute again changes nothing.
TEST_F(RepositoryObjectTest, ABatchStoresAsAddAttributeDoes) {
    object.addAttribute(20, new Probe(1, &live));
    object.addAttribute(21, new Probe(2, &live));
    ValueAttribute* handedOut = object.getValueAttribute(21);
    int const before = live;
    {
        RepositoryObject::AttributeBatch batch(object);
        Probe* thirty = new Probe(30, &live);
        batch.add(30, thirty);
        for (int key : {12, 25, 3, 40})
            batch.add(key, new Probe(key, &live));
        batch.add(20, new Probe(200, &live));  // replaces one never handed out
        batch.add(21, new Probe(210, &live));  // replaces one handed out
        batch.add(30, thirty);                 // the held one again
        batch.add(25, nullptr);                // replaces one never handed out by nothing
    }
    std::vector<int> keys;
    object.forEachAttribute([&](int key, Attribute*) { keys.push_back(key); });
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    for (int key : {3, 12, 20, 21, 25, 30, 40})
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
    EXPECT_EQ(200, object.getValueAttributeInt(20));
    EXPECT_EQ(210, object.getValueAttributeInt(21));
    EXPECT_EQ(2, handedOut->getIntValue()) << "the handed-out attribute is retired, not freed";
    EXPECT_EQ(30, object.getValueAttributeInt(30));
    EXPECT_EQ(nullptr, object.getAttribute(25));
    EXPECT_EQ(1u, object.retiredCountForTesting());
    // Five added and two replacements made; freed: the replaced 20 and the 25 nulled.
    EXPECT_EQ(before + 5 + 2 - 2, live);
}

// Reads under one hold (ScalarReads) answer and fail as the getters do, key by key: the same
// values, the same exception codes and texts, the same ERROR traces; has() tells a scalar from a
// missing key, a null entry and a collection. They hand no pointer out, so an attribute read
// through them and then replaced is freed at once instead of retired.
TEST_F(RepositoryObjectTest, ScalarReadsAnswerAndFailAsTheGetters) {
    object.addAttribute(6, nullptr);
    struct Outcome {
        std::string value;  // the value, or "<code>: <text>" of the exception
        int errors;         // ERROR trace lines
    };
    TraceCapture trace(env::TRACE_ERROR);
    auto outcome = [&](std::function<std::string()> const& read) {
        trace.clear();
        Outcome o;
        try {
            o.value = read();
        } catch (env::QelaException const& e) {
            o.value = std::to_string(e.getErrorCode()) + ": " + e.getErrorString();
        }
        o.errors = trace.count("ERROR  ", "");
        return o;
    };
    struct Row {
        char const* name;
        int key;
        bool scalar;
    } const rows[] = {{"integer", 0, true},  {"text", 1, true},      {"collection", 2, false},
                      {"null entry", 6, false}, {"missing key", 9, false}};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        Outcome const getters[] = {
            outcome([&] { return std::to_string(object.getValueAttributeInt(row.key)); }),
            outcome([&] { return object.getValueAttributeStr(row.key); }),
            outcome([&] { return object.getValueAttributeIntStr(row.key); })};
        RepositoryObject::ScalarReads reads(object);
        Outcome const held[] = {outcome([&] { return std::to_string(reads.integer(row.key)); }),
                                outcome([&] { return reads.text(row.key); }),
                                outcome([&] { return reads.intText(row.key); })};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(getters[i].value, held[i].value) << i;
            EXPECT_EQ(getters[i].errors, held[i].errors) << i;
        }
        EXPECT_EQ(row.scalar, reads.has(row.key));
    }

    object.addAttribute(5, new Probe(1, &live));
    {
        RepositoryObject::ScalarReads reads(object);
        EXPECT_EQ(1, reads.integer(5));
        EXPECT_EQ("1", reads.text(5));
    }
    object.addAttribute(5, new Probe(2, &live));
    EXPECT_EQ(1, live) << "the attribute read through ScalarReads was never handed out";
    EXPECT_EQ(0u, object.retiredCountForTesting());
}

// Holds a reader section on a thread of its own until release() (sections nest per thread, so a
// second section of the test's own thread would not be a reader of its own).
class SectionOnOtherThread {
public:
    SectionOnOtherThread() : m_Thread([this] {
        AttributeGrace::ReaderSection section;
        m_Entered.set_value();
        m_Release.get_future().wait();
    }) {
        m_Entered.get_future().wait();
    }
    ~SectionOnOtherThread() { release(); }
    void release() {
        if (!m_Thread.joinable())
            return;
        m_Release.set_value();
        m_Thread.join();
    }

private:
    std::promise<void> m_Entered;
    std::promise<void> m_Release;
    std::thread m_Thread;
};

TEST_F(RepositoryObjectTest, ReclaimFreesWhatNoOpenReaderSectionCanHold) {
    object.addAttribute(5, new Probe(1, &live));
    SectionOnOtherThread early;
    ValueAttribute* first = object.getValueAttribute(5);
    object.addAttribute(5, new Probe(2, &live));
    // A section that began after the replacement cannot hold the old attribute; the early one can.
    SectionOnOtherThread late;
    object.reclaimRetiredAttributes();
    EXPECT_EQ(2, live);
    EXPECT_EQ(1u, object.retiredCountForTesting());
    EXPECT_EQ(1, first->getIntValue());
    early.release();
    object.reclaimRetiredAttributes();
    EXPECT_EQ(1, live);
    EXPECT_EQ(0u, object.retiredCountForTesting());

    // Replaced again while the late section is open: held until it closes.
    (void)object.getValueAttribute(5);
    object.addAttribute(5, new Probe(3, &live));
    object.reclaimRetiredAttributes();
    EXPECT_EQ(2, live);
    late.release();
    object.reclaimRetiredAttributes();
    EXPECT_EQ(1, live);
}

TEST_F(RepositoryObjectTest, ReaderSectionsNestPerThread) {
    int const before = AttributeGrace::openSectionsForTesting();
    {
        AttributeGrace::ReaderSection outer;
        object.addAttribute(7, new Probe(1, &live));
        (void)object.getAttribute(7);
        {
            AttributeGrace::ReaderSection inner;
            EXPECT_EQ(before + 1, AttributeGrace::openSectionsForTesting());
        }
        // The inner level's end does not end the outer section.
        object.addAttribute(7, new Probe(2, &live));
        object.reclaimRetiredAttributes();
        EXPECT_EQ(1u, object.retiredCountForTesting());
    }
    EXPECT_EQ(before, AttributeGrace::openSectionsForTesting());
    object.reclaimRetiredAttributes();
    EXPECT_EQ(0u, object.retiredCountForTesting());
    AttributeGrace::leaveReader();  // without a section: ignored
    EXPECT_EQ(before, AttributeGrace::openSectionsForTesting());
}

TEST_F(RepositoryObjectTest, Dump) {
    std::string const type = typeid(NamedObject).name();
    EXPECT_EQ(type + "  OID: obj  6F:62:6A", object.toStr(-1));
    std::string const full = type + "\n  OID: obj  6F:62:6A\n" + "  0: jobId: 12_0xC\n" + "  1: label: disk\n" +
                             "  2: members:   Collection:\n    1\n";
    EXPECT_EQ(full, object.toStr(0));
    EXPECT_EQ(full, object.toStr(5));

    // Keys the class does not name print an empty name.
    TopLevelSystem bare(oidOf("t"));
    bare.addAttribute(-3, new IntegralValue(1));
    EXPECT_EQ(std::string(typeid(TopLevelSystem).name()) + "\n  OID: t  74\n  4294967293: : 1\n", bare.toStr(0));
}

TEST_F(RepositoryObjectTest, DeletedMarkAndDeepCopies) {
    EXPECT_FALSE(object.isDeleted());
    object.setDeleted();
    EXPECT_TRUE(object.isDeleted());
    object.setBeingCommitted(true);

    std::unique_ptr<Component> bare(object.deepCopy(true));
    EXPECT_EQ(typeid(NamedObject), dtypetest::dynamicType(bare.get()));
    EXPECT_TRUE(bare->isDeleted());
    EXPECT_FALSE(bare->isBeingCommitted());
    EXPECT_EQ(nullptr, bare->getAttribute(0));
    EXPECT_EQ(&system, bare->getTopLevelSystem());
    EXPECT_TRUE(bare->getComponentFlag());
    EXPECT_EQ("obj", bare->getOID().toStr(false));

    std::unique_ptr<Component> full(object.deepCopy(false));
    EXPECT_EQ(12, full->getValueAttributeInt(0));
    EXPECT_NE(object.getAttribute(0), full->getAttribute(0));
    EXPECT_EQ(typeid(ValueAttribute), dtypetest::dynamicType(full->getAttribute(0)));  // integral copies are plain
    EXPECT_EQ(typeid(StringValue), dtypetest::dynamicType(full->getAttribute(1)));
    EXPECT_EQ(object.toStr(0), full->toStr(0));
}

TEST(ComponentTest, JobCopiesIntoPlainComponent) {
    TopLevelSystem system(OID("c", 1));
    JobComponent job(OID("j", 1), &system);
    job.addAttribute(0, new IntegralValue(4));
    job.addAttribute(3, new StringValue("rebuild"));

    std::unique_ptr<Component> copy(job.deepCopy(false));
    EXPECT_EQ(typeid(Component), dtypetest::dynamicType(copy.get()));
    EXPECT_EQ(4, copy->getValueAttributeInt(0));
    EXPECT_EQ("rebuild", copy->getValueAttributeStr(3));
    // Independent attribute objects: changing the copy leaves the source unchanged.
    copy->addAttribute(0, new IntegralValue(5));
    ValueAttribute update("changed");
    copy->getValueAttribute(3)->applyUpdate(&update);
    EXPECT_EQ(4, job.getValueAttributeInt(0));
    EXPECT_EQ("rebuild", job.getValueAttributeStr(3));
}

TEST(ComponentTest, SystemsAndDefaults) {
    TopLevelSystem named(OID("a", 1));
    TopLevelSystem unnamed;
    EXPECT_EQ(&named, named.getTopLevelSystem());
    EXPECT_EQ(&unnamed, unnamed.getTopLevelSystem());
    EXPECT_EQ("", named.getSystemName());

    Component detail;
    EXPECT_EQ(nullptr, detail.getTopLevelSystem());
    EXPECT_FALSE(detail.getComponentFlag());
    EXPECT_TRUE(detail.getOID().isNull());
    EXPECT_FALSE(detail.persist());
    EXPECT_TRUE(detail.getPersistedAttributeKeys().empty());
    EXPECT_FALSE(detail.isVolatile());
    EXPECT_FALSE(detail.isExpired());
    EXPECT_EQ(&detail, detail.refresh());
    EXPECT_EQ(nullptr, detail.getAttributeName(0));
    EXPECT_EQ(nullptr, detail.getAttributeByName("jobId"));

    std::unique_ptr<Component> plain(named.deepCopy(true));
    EXPECT_EQ(typeid(Component), dtypetest::dynamicType(plain.get()));  // no returnDeepCopy of its own
    EXPECT_EQ(&named, plain->getTopLevelSystem());

    dtypetest::Placeholder placeholder(OID("p", 1), typeid(TopLevelSystem), &named);
    EXPECT_EQ(&named, placeholder.getTopLevelSystem());
    EXPECT_EQ(typeid(TopLevelSystem), placeholder.type());
    EXPECT_EQ("p", placeholder.getOID().toStr(false));
}

TEST(ComponentTest, DeepCopyWithoutBareCopyFails) {
    TraceCapture trace(env::TRACE_ERROR);
    dtypetest::Uncopyable object;
    try {
        object.deepCopy(false);
        ADD_FAILURE() << "no exception";
    } catch (env::QelaException const& e) {
        EXPECT_EQ(1, e.getErrorCode());
        EXPECT_EQ("Memory allocation failed", e.getErrorString());
        EXPECT_EQ("Component::deepCopy", e.getContext());
    }
    EXPECT_EQ(1, trace.count("Component::deepCopy: caught QelaException"));
}

TEST(RepositoryObjectStaticTest, KeyFromTable) {
    char const* names[] = {"alpha", "beta", "alpha"};
    EXPECT_EQ(1, RepositoryObject::getKeyFromTable("beta", names, 3));
    EXPECT_EQ(0, RepositoryObject::getKeyFromTable("alpha", names, 3));
    EXPECT_EQ(-1, RepositoryObject::getKeyFromTable("gamma", names, 3));
    EXPECT_EQ(-1, RepositoryObject::getKeyFromTable("beta", names, 1));
}

// The attributes are one sorted table: whatever order the keys arrive in (ascending as builders
// mostly add them, descending, interleaved, a key stored again in between), every key reads back
// its own value, a key never stored is missing, and the walks go in ascending key order.
TEST(RepositoryObjectKeyOrder, KeysStoredInAnyOrderReadBackAndWalkAscending) {
    struct Row {
        char const* name;
        std::vector<int> keys;  // stored in this order, each with the value key * 10 + times stored
    } const rows[] = {
        {"ascending", {1, 2, 3, 7, 40}},
        {"descending", {40, 7, 3, 2, 1}},
        {"interleaved", {7, 1, 40, 3, 2}},
        {"stored again between others", {3, 1, 3, 40, 1, 2, 7, 40}},
        {"one key", {5}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        TopLevelSystem holder(oidOf("h"));
        std::map<int, long long> expected;
        for (int key : row.keys) {
            long long const value = key * 10 + (expected.count(key) != 0 ? expected[key] % 10 + 1 : 0);
            holder.addAttribute(key, new IntegralValue(value));
            expected[key] = value;
        }
        for (auto const& [key, value] : expected)
            EXPECT_EQ(value, holder.getValueAttributeInt(key)) << "key " << key;
        EXPECT_EQ(nullptr, holder.getAttribute(4));
        EXPECT_EQ(nullptr, holder.getValueAttributePermissive(41));
        std::vector<int> walked;
        holder.forEachAttribute([&](int key, Attribute*) { walked.push_back(key); });
        std::vector<int> ascending;
        for (auto const& entry : expected)
            ascending.push_back(entry.first);
        EXPECT_EQ(ascending, walked);
        std::vector<int> iterated;
        for (RepositoryObject::MapIterator it = holder.mapIterator(); it.hasNext();)
            iterated.push_back(it.nextKey());
        EXPECT_EQ(ascending, iterated);
        std::unique_ptr<Component> copy(holder.deepCopy(false));
        for (auto const& [key, value] : expected)
            EXPECT_EQ(value, copy->getValueAttributeInt(key)) << "copied key " << key;
    }
}

TEST_F(RepositoryObjectTest, MapIteratorWalksInKeyOrder) {
    RepositoryObject::MapIterator it = object.mapIterator();
    RepositoryObject::MapIterator copy = it;
    ASSERT_TRUE(it.hasNext());
    EXPECT_EQ(0, it.nextKey());
    std::pair<int, Attribute*> entry = it.next();
    EXPECT_EQ(1, entry.first);
    EXPECT_EQ(object.getAttribute(1), entry.second);
    EXPECT_EQ(object.getAttribute(2), it.nextData());
    EXPECT_FALSE(it.hasNext());
    EXPECT_EQ(-1, it.nextKey());
    EXPECT_EQ(nullptr, it.nextData());
    EXPECT_EQ(0, copy.nextKey());  // the copy walks on its own
}

} // namespace
