/*
 * Keeps attributes under integer keys in an ordered map and works as their owner, with one mutex
 * per tuple guarding that map. Elements come in through addElement or in bulk through applyUpdate,
 * and both delete what they displace. The typed getters share one lookup helper and then let the
 * scalar do its own kind check. Copying and printing walk the map and call the same operation on
 * each non-null element, so nested tuples are handled by recursion. After applyUpdate two tuples
 * list the same pointers, and releaseSpentElements must empty the update before it is destroyed.
 */
#include "fwk/dtype/TupleAttribute.h"

#include "fwk/dtype/ValueAttribute.h"
#include "env/CatchConvention.h"
#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/QelaException.h"
#include "env/Trace.h"

#include <cstdio>

namespace fwk::dtype {

TupleAttribute::TupleAttribute() : m_Elements(), m_Mutex(new env::Mutex(env::LockRank::ATTRIBUTE)) {}

// Deletes the elements that are still listed, which is why a spent update has to be emptied first.
// The work runs inside catchAndTrace because an exception leaving a destructor would end the
// program.
TupleAttribute::~TupleAttribute() {
    env::catchAndTrace("TupleAttribute::destructor", [&]() {
        env::Lock lock(m_Mutex.get());
        for (auto& entry : m_Elements)
            delete entry.second;
        m_Elements.clear();
    });
}

// An element may sit under one key only: the destructor and applyUpdate delete every entry, so a
// pointer stored twice would be deleted twice.
void TupleAttribute::addElement(int key, Attribute* element) {
    env::catchConvention(QVK_CALL_SITE("TupleAttribute::addElement"), [&]() {
        env::Lock lock(m_Mutex.get());
        auto it = m_Elements.find(key);
        if (it != m_Elements.end()) {
            if (it->second == element)
                return;  // already held: deleting it would leave a dangling element
            delete it->second;
            it->second = element;
        } else {
            m_Elements[key] = element;
        }
    });
}

// Clearing a map of raw pointers frees the map nodes, not the attributes. On a tuple that still
// owns its elements this would leak them.
void TupleAttribute::releaseSpentElements() {
    env::Lock lock(m_Mutex.get());
    m_Elements.clear();
}

Attribute* TupleAttribute::getAttribute(int key) const {
    static char const* const CONTEXT = "TupleAttribute::getAttribute";
    return env::catchConvention(QVK_CALL_SITE(CONTEXT), [&]() -> Attribute* {
        env::Lock lock(m_Mutex.get());
        auto it = m_Elements.find(key);
        if (it == m_Elements.end()) {
            env::Trace::traceErrorFormat("%s: key not found, returning NULL", CONTEXT);
            return nullptr;
        }
        return it->second;
    });
}

ValueAttribute* TupleAttribute::getValueAttribute(int key) const {
    static char const* const CONTEXT = "TupleAttribute::getValueAttribute";
    return env::catchConvention(QVK_CALL_SITE(CONTEXT), [&]() -> ValueAttribute* {
        env::Lock lock(m_Mutex.get());
        auto it = m_Elements.find(key);
        if (it == m_Elements.end()) {
            env::Trace::traceErrorFormat("%s: key not found, returning NULL", CONTEXT);
            return nullptr;
        }
        // An element that exists but is no scalar, such as a nested tuple, gives null here without
        // a trace.
        return dynamic_cast<ValueAttribute*>(it->second);
    });
}

namespace {

// The scalar element under `key` for the typed getters; the caller holds the tuple's mutex.
ValueAttribute* scalarElement(TupleAttribute::AttributeMap const& elements, int key, char const* context) {
    Attribute* element = nullptr;
    auto it = elements.find(key);
    if (it == elements.end())
        env::Trace::traceErrorFormat("%s: key not found", context);
    else
        element = it->second;
    // A missing key leaves the pointer null, and dynamic_cast of null is null, so the check below
    // covers both the absent and the non-scalar element.
    ValueAttribute* value = dynamic_cast<ValueAttribute*>(element);
    QVK_VERIFY(value != nullptr, context, "Dynamic_cast failed");
    return value;
}

} // namespace

long long TupleAttribute::getIntValue(int key) const {
    static char const* const CONTEXT = "TupleAttribute::getIntValue";
    return env::catchConvention(QVK_CALL_SITE(CONTEXT), [&]() {
        // The lock spans lookup and read, so no other locked call can delete the element in
        // between.
        env::Lock lock(m_Mutex.get());
        return scalarElement(m_Elements, key, CONTEXT)->getIntValue();
    });
}

std::string TupleAttribute::getStrValue(int key) const {
    static char const* const CONTEXT = "TupleAttribute::getStrValue";
    return env::catchConvention(QVK_CALL_SITE(CONTEXT), [&]() {
        env::Lock lock(m_Mutex.get());
        return scalarElement(m_Elements, key, CONTEXT)->getStrValue(false);
    });
}

std::string TupleAttribute::getIntStrValue(int key, bool hex) const {
    static char const* const CONTEXT = "TupleAttribute::getIntStrValue";
    return env::catchConvention(QVK_CALL_SITE(CONTEXT), [&]() {
        env::Lock lock(m_Mutex.get());
        return scalarElement(m_Elements, key, CONTEXT)->getIntStrValue(hex);
    });
}

int TupleAttribute::numElements() const {
    env::Lock lock(m_Mutex.get());
    return static_cast<int>(m_Elements.size());
}

bool TupleAttribute::isEmpty() const {
    env::Lock lock(m_Mutex.get());
    return m_Elements.empty();
}

void TupleAttribute::applyUpdate(Attribute* update) {
    static char const* const CONTEXT = "TupleAttribute::applyUpdate";
    env::catchConvention(QVK_CALL_SITE(CONTEXT), [&]() {
        // Takes this tuple's mutex but not the update's, so the caller must keep the update from
        // changing meanwhile.
        env::Lock lock(m_Mutex.get());
        TupleAttribute* tuple = dynamic_cast<TupleAttribute*>(update);
        // Checked before anything is deleted, so a refused update leaves the old elements in
        // place.
        QVK_VERIFY(tuple != nullptr, CONTEXT, "Dynamic_cast failed");
        if (tuple == this)
            return;  // taking over its own elements would delete them first
        for (auto& entry : m_Elements)
            delete entry.second;
        m_Elements.clear();
        // The update's elements become this tuple's; the update is spent.
        m_Elements = tuple->m_Elements;
    });
}

TupleAttribute* TupleAttribute::deepCopy() const {
    return env::catchConvention(QVK_CALL_SITE("TupleAttribute::deepCopy"), [&]() {
        env::Lock lock(m_Mutex.get());
        // If copying an element throws, the unique_ptr destroys the partial tuple together with
        // the copies made so far. A null element keeps its key in the copy.
        std::unique_ptr<TupleAttribute> copy(new TupleAttribute());
        for (auto const& entry : m_Elements)
            copy->m_Elements[entry.first] = entry.second != nullptr ? entry.second->deepCopy() : nullptr;
        return copy.release();
    });
}

std::string TupleAttribute::toStr(int indent) const {
    return env::catchConvention(QVK_CALL_SITE("TupleAttribute::toStr"), [&]() {
        env::Lock lock(m_Mutex.get());
        std::string text = "Tuple:";
        char key[32];
        // With the integer 12 under key 1 and indent 0, the line after "Tuple:" is six blanks and
        // "1: 12_0xC". Keys holding null are left out.
        for (auto const& entry : m_Elements) {
            if (entry.second == nullptr)
                continue;
            std::snprintf(key, sizeof key, "%d: ", entry.first);
            text += "\n      ";
            text += key;
            text += entry.second->toStr(indent);
        }
        return text;
    });
}

} // namespace fwk::dtype
