#ifndef FWK_REP_ATTRIBUTECOPY_H
#define FWK_REP_ATTRIBUTECOPY_H

// Internal to the repository: a deep copy of an attribute that keeps the class of every scalar
// (an IntegralValue stays an IntegralValue, a ReferenceValue a ReferenceValue, to any depth of
// tuples and collections). The attributes' own deepCopy turns typed scalars into plain values,
// which would change how the repository file records them; the commit merges with this copy so
// that the stored object shares no attribute with the object a writer handed in.
//
// Threads: the source must not change during the call (the commit copies objects that the
// transaction owns, under the repository's write lock).

namespace fwk {
namespace dtype {
class Attribute;
}

namespace rep {

// A new attribute owned by the caller; null for a null source. Unknown attribute classes are
// copied by their own deepCopy. Null members of tuples and collections are left out.
fwk::dtype::Attribute* copyAttribute(fwk::dtype::Attribute const* source);

} // namespace rep
} // namespace fwk

#endif // FWK_REP_ATTRIBUTECOPY_H
