/*
 * Copies an attribute tree by dispatching on the exact runtime class of each node. Typed scalars
 * are created anew and filled through applyUpdate, while tuples and collections are rebuilt by
 * calling copyAttribute on each non-null member. Everything else ends in the attribute's own
 * deepCopy. No state is kept between calls, and the recursion is as deep as the nesting.
 */
#include "fwk/rep/AttributeCopy.h"

#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/FloatValue.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/ReferenceValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"

#include <memory>
#include <typeinfo>

namespace fwk::rep {

namespace {

// A fresh scalar of the exact class `Typed`, then the value taken over (same kind, so the value
// is copied and nothing else changes).
template <typename Typed, typename Arg>
fwk::dtype::Attribute* copyScalarAs(fwk::dtype::ValueAttribute const* source, Arg emptyValue) {
    // The placeholder only satisfies the constructor: an IntegralValue of 7 starts as 0 and takes
    // 7 from applyUpdate.
    std::unique_ptr<Typed> copy(new Typed(emptyValue));
    copy->applyUpdate(const_cast<fwk::dtype::ValueAttribute*>(source));
    return copy.release();
}

} // namespace

fwk::dtype::Attribute* copyAttribute(fwk::dtype::Attribute const* source) {
    using namespace fwk::dtype;
    if (source == nullptr)
        return nullptr;
    // Needs the null check above, since typeid on a dereferenced null pointer throws
    // std::bad_typeid. The comparisons match exact classes, so a subclass of IntegralValue would
    // go to deepCopy.
    std::type_info const& type = typeid(*source);
    if (type == typeid(IntegralValue))
        return copyScalarAs<IntegralValue>(static_cast<ValueAttribute const*>(source), 0LL);
    if (type == typeid(FloatValue))
        return copyScalarAs<FloatValue>(static_cast<ValueAttribute const*>(source), 0.0);
    if (type == typeid(ReferenceValue))
        return copyScalarAs<ReferenceValue>(static_cast<ValueAttribute const*>(source), OID());
    if (type == typeid(TupleAttribute)) {
        auto const* tuple = static_cast<TupleAttribute const*>(source);
        // Frees the partly built tuple if copying a nested member throws.
        std::unique_ptr<TupleAttribute> copy(new TupleAttribute());
        for (auto const& element : tuple->getAttributeMap()) {
            if (element.second != nullptr)
                copy->addElement(element.first, copyAttribute(element.second));
        }
        return copy.release();
    }
    if (type == typeid(CollectionAttribute)) {
        auto const* collection = static_cast<CollectionAttribute const*>(source);
        std::unique_ptr<CollectionAttribute> copy(new CollectionAttribute());
        CollectionIterator it = collection->iterator();
        while (it.hasNext()) {
            Attribute* element = it.next();
            // Skipping nulls can shorten the result: three entries with one null give two.
            if (element != nullptr)
                copy->addElement(copyAttribute(element));
        }
        return copy.release();
    }
    // StringValue keeps its class through its own deepCopy; plain values stay plain.
    return source->deepCopy();
}

} // namespace fwk::rep
