#ifndef FWK_REP_OBJECTLISTS_H
#define FWK_REP_OBJECTLISTS_H

// The repository's queries as lists the caller owns: a query answers a new list, or null for
// "none", that the caller deletes; these take the answer over and give an empty list for null, so
// a caller walks the result without a check. The objects stay the repository's (see
// RepositoryQueryIntf.h for how long they stay valid).
//
// Threads: as the queries they run.

#include <memory>
#include <string>
#include <typeinfo>

#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/rep/RepositoryQueryIntf.h"

namespace fwk::rep {

using ObjectList = std::unique_ptr<RepositoryObjectList>;

// A query's answer, owned; never null.
inline ObjectList ownedList(RepositoryObjectList* list) {
    return ObjectList(list != nullptr ? list : new RepositoryObjectList());
}

// Objects of `type` whose attribute `key` holds the integer / the text; within `system`, or over
// every system when it is null.
inline ObjectList objectsWithInt(fwk::dtype::TopLevelSystem* system, long long value, int key,
                                 std::type_info const& type) {
    fwk::dtype::IntegralValue const wanted(value);
    return ownedList(system == nullptr ? RepositoryQueryIntf::getObjectsByAttribute(wanted, key, type)
                                       : RepositoryQueryIntf::getObjectsByAttribute(system, wanted, key, type));
}

inline ObjectList objectsWithText(fwk::dtype::TopLevelSystem* system, std::string const& value, int key,
                                  std::type_info const& type) {
    fwk::dtype::StringValue const wanted(value.c_str());
    return ownedList(system == nullptr ? RepositoryQueryIntf::getObjectsByAttribute(wanted, key, type)
                                       : RepositoryQueryIntf::getObjectsByAttribute(system, wanted, key, type));
}

} // namespace fwk::rep

#endif // FWK_REP_OBJECTLISTS_H
