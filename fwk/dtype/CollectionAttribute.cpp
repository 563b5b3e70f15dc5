#include "fwk/dtype/CollectionAttribute.h"

#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "env/CatchConvention.h"
#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/QelaException.h"

namespace fwk::dtype {

CollectionAttribute::CollectionAttribute() : m_Elements(), m_Mutex(new env::Mutex(env::LockRank::ATTRIBUTE)) {}

CollectionAttribute::~CollectionAttribute() {
    env::catchAndTrace("CollectionAttribute::destructor", [&]() {
        env::Lock lock(m_Mutex.get());
        for (Attribute* element : m_Elements)
            delete element;
        m_Elements.clear();
    });
}

void CollectionAttribute::addElement(Attribute* element) {
    env::catchUnexpected(QVK_CALL_SITE("CollectionAttribute::addElement"), [&]() {
        env::Lock lock(m_Mutex.get());
        m_Elements.push_back(element);
    });
}

void CollectionAttribute::releaseSpentElements() {
    env::Lock lock(m_Mutex.get());
    m_Elements.clear();
}

CollectionIterator CollectionAttribute::iterator() const { return CollectionIterator(*this); }

void CollectionAttribute::applyUpdate(Attribute* update) {
    static char const* const CONTEXT = "CollectionAttribute::applyUpdate";
    env::catchConvention(QVK_CALL_SITE(CONTEXT), [&]() {
        CollectionAttribute* collection = dynamic_cast<CollectionAttribute*>(update);
        QVK_VERIFY(collection != nullptr, CONTEXT, "Dynamic_cast to CollectionAttribute failed");
        env::Lock lock(m_Mutex.get());
        if (collection == this)
            return;  // taking over its own elements would delete them first
        for (Attribute* element : m_Elements)
            delete element;
        m_Elements.clear();
        // The update's elements become this collection's, in order; the update is spent.
        m_Elements = collection->m_Elements;
    });
}

CollectionAttribute* CollectionAttribute::deepCopy() const {
    return env::catchConvention(QVK_CALL_SITE("CollectionAttribute::deepCopy"), [&]() {
        env::Lock lock(m_Mutex.get());
        std::unique_ptr<CollectionAttribute> copy(new CollectionAttribute());
        for (Attribute const* element : m_Elements)
            copy->m_Elements.push_back(element != nullptr ? element->deepCopy() : nullptr);
        return copy.release();
    });
}

std::string CollectionAttribute::toStr(int indent) const {
    return env::catchConvention(QVK_CALL_SITE("CollectionAttribute::toStr"), [&]() {
        env::Lock lock(m_Mutex.get());
        std::string text = "  Collection:";
        for (Attribute const* element : m_Elements) {
            if (element == nullptr)
                continue;
            text += "\n    ";
            text += element->toStr(indent);
        }
        return text;
    });
}

CollectionIterator::CollectionIterator(CollectionAttribute const& collection)
    : m_Collection(&collection), m_Position(collection.m_Elements.begin()) {}

bool CollectionIterator::hasNext() const { return m_Position != m_Collection->m_Elements.end(); }

Attribute* CollectionIterator::next() {
    if (!hasNext())
        return nullptr;
    Attribute* element = *m_Position;
    ++m_Position;
    return element;
}

ValueAttribute* CollectionIterator::nextValue() { return dynamic_cast<ValueAttribute*>(next()); }

TupleAttribute* CollectionIterator::nextTuple() { return dynamic_cast<TupleAttribute*>(next()); }

std::vector<std::string> textsOf(CollectionAttribute const* collection) {
    std::vector<std::string> texts;
    if (collection == nullptr)
        return texts;
    for (CollectionIterator it = collection->iterator(); it.hasNext();)
        if (ValueAttribute* value = it.nextValue())
            texts.push_back(value->getStrValue(false));
    return texts;
}

std::vector<std::string> textsOf(RepositoryObject* object, int key) {
    return object == nullptr ? std::vector<std::string>()
                             : textsOf(dynamic_cast<CollectionAttribute const*>(object->getAttribute(key)));
}

} // namespace fwk::dtype
