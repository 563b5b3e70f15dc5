// Tuple and collection attributes: element ownership, typed getters, iteration, updates that
// spend their source, deep copies and text forms.

#include "TestSupport.h"

#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "env/QelaException.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <typeinfo>

using namespace fwk::dtype;
using dtypetest::TraceCapture;

namespace {

// Counts live instances so tests can see which elements were deleted.
struct Probe : public IntegralValue {
    // The counter is kept by pointer and written again by the destructor, so the int must outlive
    // the Probe. The tests therefore declare live before the container that owns the probes:
    // locals are destroyed in reverse order, and the container goes first.
    explicit Probe(long long v, int* live) : IntegralValue(v), m_Live(live) { ++*m_Live; }
    ~Probe() override { --*m_Live; }
    int* m_Live;
};

// The string is taken by value to get a writable buffer for the non-const pointer. That buffer
// dies on return, so the text check in Getters passes only if the attribute keeps its own bytes. A
// literal passed here is cut at its first zero byte, because std::string measures it as a C
// string.
ValueAttribute* bytes(std::string b) {
    return new ValueAttribute(reinterpret_cast<unsigned char*>(&b[0]), static_cast<int>(b.size()));
}

TEST(TupleAttributeTest, AddReplacesAndDeletes) {
    int live = 0;
    {
        TupleAttribute tuple;
        EXPECT_TRUE(tuple.isEmpty());
        tuple.addElement(1, new Probe(1, &live));
        tuple.addElement(2, new Probe(2, &live));
        // Key 1 is already taken: the count rises to 3 when this probe is built and falls back to
        // 2 when the tuple deletes the one it replaces.
        tuple.addElement(1, new Probe(3, &live));
        EXPECT_EQ(2, live);
        EXPECT_EQ(2, tuple.numElements());
        EXPECT_EQ(3, tuple.getIntValue(1));
        // Adding the element already held under the key keeps it alive.
        tuple.addElement(2, tuple.getAttribute(2));
        EXPECT_EQ(2, tuple.getIntValue(2));
        EXPECT_EQ(2u, tuple.getAttributeMap().size());
    }
    // The inner block has ended, so the tuple's destructor has run and must have deleted both
    // remaining elements.
    EXPECT_EQ(0, live);
}

TEST(TupleAttributeTest, Getters) {
    TraceCapture trace(env::TRACE_ERROR);
    TupleAttribute tuple;
    tuple.addElement(1, new IntegralValue(255));
    tuple.addElement(2, bytes("\x01\xAB"));
    tuple.addElement(3, new StringValue("text"));
    tuple.addElement(4, new TupleAttribute());
    tuple.addElement(5, new CollectionAttribute());

    EXPECT_EQ("255", tuple.getStrValue(1));
    // The flag selects the hexadecimal form, 255 becoming 0xFF; the raw bytes under key 2 print as
    // hex digits without a prefix.
    EXPECT_EQ("0xFF", tuple.getIntStrValue(1, true));
    EXPECT_EQ("01AB", tuple.getStrValue(2));
    EXPECT_EQ("text", tuple.getStrValue(3));
    EXPECT_NE(nullptr, tuple.getValueAttribute(3));
    // Key 5 exists but holds a collection, so the typed getter answers null while getAttribute
    // still returns the element. Null from the typed getter therefore does not prove that the key
    // is absent.
    EXPECT_EQ(nullptr, tuple.getValueAttribute(5));
    EXPECT_NE(nullptr, tuple.getAttribute(5));

    EXPECT_EQ(nullptr, tuple.getAttribute(9));
    EXPECT_EQ(nullptr, tuple.getValueAttribute(9));
    // One line from each getter: neither look-up of key 9 goes through the other, and the earlier
    // null for the collection under key 5 was not reported as a missing key.
    EXPECT_EQ(1, trace.count("TupleAttribute::getAttribute: key not found, returning NULL"));
    EXPECT_EQ(1, trace.count("TupleAttribute::getValueAttribute: key not found, returning NULL"));

    // An absent key and an element that is no single value fail with the same text; only a value
    // that is not an integer gets the other one. The calls are wrapped in functions so that they
    // run, and throw, inside the try block below.
    struct Row {
        char const* name;
        std::function<void()> call;
        char const* message;
    } const rows[] = {
        {"absent key", [&] { tuple.getIntValue(9); }, "Dynamic_cast failed"},
        {"tuple element", [&] { tuple.getIntValue(4); }, "Dynamic_cast failed"},
        {"string element", [&] { tuple.getIntValue(3); }, "Non-int attribute type"},
        {"absent key, text getter", [&] { tuple.getStrValue(9); }, "Dynamic_cast failed"},
        {"collection, int text getter", [&] { tuple.getIntStrValue(5, false); }, "Dynamic_cast failed"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.call();
            ADD_FAILURE() << "no exception";
        } catch (env::QelaException const& e) {
            EXPECT_EQ(1, e.getErrorCode());
            EXPECT_EQ(row.message, e.getErrorString());
        }
    }
    // Three rows call getIntValue, but only key 9 is absent; the tuple and string elements are
    // found and fail later, without this trace.
    EXPECT_EQ(1, trace.count("TupleAttribute::getIntValue: key not found"));
}

TEST(TupleAttributeTest, ApplyUpdateTakesOverElements) {
    TraceCapture trace(env::TRACE_ERROR);
    int live = 0;
    TupleAttribute target;
    target.addElement(1, new Probe(1, &live));
    target.addElement(2, new Probe(2, &live));

    // A refused update changes nothing.
    CollectionAttribute wrong;
    EXPECT_THROW(target.applyUpdate(&wrong), env::QelaException);
    EXPECT_THROW(target.applyUpdate(nullptr), env::QelaException);
    // Both refusals came before any old element was deleted, so a caller that catches the
    // exception still has the full target.
    EXPECT_EQ(2, live);
    EXPECT_EQ(2, target.numElements());
    EXPECT_EQ(2, trace.count("TupleAttribute::applyUpdate: Dynamic_cast failed"));

    TupleAttribute* update = new TupleAttribute();
    update->addElement(7, new Probe(70, &live));
    Attribute* taken = update->getAttribute(7);
    target.applyUpdate(update);
    // Three probes were alive before the call; the two old ones are deleted and the one from the
    // update stays.
    EXPECT_EQ(1, live);  // the old elements are deleted
    EXPECT_EQ(1, target.numElements());
    EXPECT_EQ(taken, target.getAttribute(7));  // the very element, not a copy
    EXPECT_FALSE(target.isUpdated());
    // The update is spent: its holder frees the shell without the elements, which are the
    // target's now.
    update->releaseSpentElements();
    EXPECT_TRUE(update->isEmpty());
    // The release has to come before this delete. A shell that still held the element would
    // destroy it here and leave the target with a dangling pointer.
    delete update;
    EXPECT_EQ(1, live);
    target.applyUpdate(&target);  // applying a tuple to itself keeps its elements
    EXPECT_EQ(1, target.numElements());
    EXPECT_EQ(70, target.getIntValue(7));
}

TEST(TupleAttributeTest, DeepCopyIsIndependent) {
    std::unique_ptr<TupleAttribute> source(new TupleAttribute());
    CollectionAttribute* inner = new CollectionAttribute();
    inner->addElement(new IntegralValue(1));
    inner->addElement(new IntegralValue(2));
    source->addElement(3, inner);
    source->addElement(1, new StringValue("s"));
    // Set on the source so that the false flag on the copy shows that copying does not carry it
    // over.
    source->setIsUpdated();

    std::unique_ptr<TupleAttribute> copy(source->deepCopy());
    EXPECT_FALSE(copy->isUpdated());
    CollectionAttribute* copiedInner = dynamic_cast<CollectionAttribute*>(copy->getAttribute(3));
    ASSERT_NE(nullptr, copiedInner);
    EXPECT_NE(inner, copiedInner);
    EXPECT_EQ(typeid(StringValue), dtypetest::dynamicType(copy->getAttribute(1)));
    // Destroying the source first means that any element shared with the copy would be read after
    // it was freed in the checks below.
    source.reset();
    CollectionIterator it = copiedInner->iterator();
    ValueAttribute* first = it.nextValue();
    ValueAttribute* second = it.nextValue();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(typeid(ValueAttribute), dtypetest::dynamicType(first));  // integral elements copy as plain values
    EXPECT_EQ(1, first->getIntValue());
    EXPECT_EQ(2, second->getIntValue());
}

TEST(TupleAttributeTest, Text) {
    TupleAttribute empty;
    EXPECT_EQ("Tuple:", empty.toStr(0));
    TupleAttribute tuple;
    tuple.addElement(2, new StringValue("ab"));
    tuple.addElement(1, new IntegralValue(5));
    // Entries come out in key order although key 2 was added first. An argument of 1 puts one more
    // space before the value and leaves the line indent at six.
    EXPECT_EQ("Tuple:\n      1: 5\n      2: ab", tuple.toStr(0));
    EXPECT_EQ("Tuple:\n      1:  5\n      2:  ab", tuple.toStr(1));
}

TEST(CollectionAttributeTest, IterationByKind) {
    CollectionAttribute collection;
    EXPECT_FALSE(collection.iterator().hasNext());
    collection.addElement(new IntegralValue(1));
    collection.addElement(new TupleAttribute());
    collection.addElement(new IntegralValue(3));
    EXPECT_EQ(3, collection.numElements());

    CollectionIterator values = collection.iterator();
    ASSERT_TRUE(values.hasNext());
    EXPECT_EQ(1, values.nextValue()->getIntValue());
    // hasNext looks only at the position, not at the kind of the next element, so it is true in
    // front of the tuple too.
    ASSERT_TRUE(values.hasNext());
    EXPECT_EQ(nullptr, values.nextValue());  // the tuple: null, position moves on
    ASSERT_TRUE(values.hasNext());
    EXPECT_EQ(3, values.nextValue()->getIntValue());
    EXPECT_FALSE(values.hasNext());
    // Past the end the answer is also null, as for an element of another kind, so a loop must stop
    // on hasNext and not on a null result.
    EXPECT_EQ(nullptr, values.next());
    EXPECT_EQ(nullptr, values.nextValue());

    // A new iterator starts at the front again. Its first nextTuple meets the integer, returns
    // null and still advances, so the second call reaches the tuple.
    CollectionIterator tuples = collection.iterator();
    EXPECT_EQ(nullptr, tuples.nextTuple());
    EXPECT_NE(nullptr, tuples.nextTuple());
}

TEST(CollectionAttributeTest, ApplyUpdateTakesOverElementsInOrder) {
    TraceCapture trace(env::TRACE_ERROR);
    int live = 0;
    CollectionAttribute target;
    target.addElement(new Probe(1, &live));

    TupleAttribute wrong;
    try {
        target.applyUpdate(&wrong);
        ADD_FAILURE() << "no exception";
    } catch (env::QelaException const& e) {
        EXPECT_EQ(1, e.getErrorCode());
        EXPECT_EQ("Dynamic_cast to CollectionAttribute failed", e.getErrorString());
    }
    EXPECT_EQ(1, live);
    EXPECT_EQ(1, target.numElements());

    CollectionAttribute* update = new CollectionAttribute();
    update->addElement(new Probe(10, &live));
    update->addElement(new Probe(20, &live));
    update->addElement(new Probe(30, &live));
    target.applyUpdate(update);
    // One old and three new probes make four; the old one is deleted by the update.
    EXPECT_EQ(3, live);
    CollectionIterator it = target.iterator();
    EXPECT_EQ(10, it.nextValue()->getIntValue());
    EXPECT_EQ(20, it.nextValue()->getIntValue());
    EXPECT_EQ(30, it.nextValue()->getIntValue());
    update->releaseSpentElements();
    EXPECT_EQ(0, update->numElements());
    delete update;
    EXPECT_EQ(3, live);
    target.applyUpdate(&target);  // applying a collection to itself keeps its elements
    EXPECT_EQ(3, target.numElements());
}

TEST(CollectionAttributeTest, DeepCopyAndText) {
    CollectionAttribute empty;
    EXPECT_EQ("  Collection:", empty.toStr(0));

    std::unique_ptr<CollectionAttribute> collection(new CollectionAttribute());
    collection->addElement(new IntegralValue(10));
    collection->addElement(new IntegralValue(3));
    // The value 10 is followed by its hexadecimal form, while 3 prints alone. Elements are
    // indented by four, and no newline follows the last.
    EXPECT_EQ("  Collection:\n    10_0xA\n    3", collection->toStr(0));

    TupleAttribute* nested = new TupleAttribute();
    nested->addElement(1, new IntegralValue(4));
    collection->addElement(nested);
    std::unique_ptr<CollectionAttribute> copy(collection->deepCopy());
    // The nested tuple goes with the source, so the text below can come only from elements the
    // copy owns.
    collection.reset();
    EXPECT_EQ(3, copy->numElements());
    EXPECT_EQ("  Collection:\n    10_0xA\n    3\n    Tuple:\n      1: 4", copy->toStr(0));
}

} // namespace
