#ifndef VXK_DTYPE_INTERNALCONTROLLERPOOLSUPPORT_H
#define VXK_DTYPE_INTERNALCONTROLLERPOOLSUPPORT_H

// Internal to the controller object's pool and volume sources and the controller event handler:
// attribute helpers and the bookkeeping of an array deletion inside one update transaction.
//
// Inside a transaction nothing delivered is applied before its end, so the stored arrays and
// spares keep their old values while the deletion goes on. The two trackers below remember what
// the transaction will change (array numbers, spare array lists) so that later steps of the same
// deletion see the numbers as the controller has them, and deliver the changes as modifications.
//
// Threads: one thread, inside one transaction (which keeps the queried objects valid).

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/OID.h"
#include "fwk/dvapi/TransactionId.h"

namespace fwk::dtype {
class CollectionAttribute;
class RepositoryObject;
class TopLevelSystem;
class ValueAttribute;
}  // namespace fwk::dtype

namespace vxk::dtype {

class Array;

namespace pools {

using fwk::dtype::textsOf;
// The scalar attribute under the key, or null when the key holds none (getValueAttribute throws
// for a missing key).
fwk::dtype::ValueAttribute* valueOf(fwk::dtype::RepositoryObject& object, int key);
// The collection attribute under the key, or null.
fwk::dtype::CollectionAttribute* collectionOf(fwk::dtype::RepositoryObject& object, int key);
// New collections (owned by the caller) of texts / integers.
fwk::dtype::CollectionAttribute* textCollection(std::vector<std::string> const& texts);
fwk::dtype::CollectionAttribute* intCollection(std::vector<long long> const& values);
// The scalar's text, or `fallback` when the key holds none.
std::string textOr(fwk::dtype::RepositoryObject& object, int key, std::string const& fallback);
// The number after the first ":Pool:" of a pool OID text; -1 when there is none.
long long poolNumberOf(std::string const& poolOid);
// One more than the highest pool number of the texts (0 when none); empty texts are skipped,
// malformed ones traced "%s: malformed pool id: %s".
uint64_t nextPoolNumber(std::vector<std::string> const& poolOids, char const* context);

// Array numbers of one controller while arrays are deleted in an open transaction.
struct ArrayNumbers {
    // The array's number as the controller has it after the deletions recorded so far.
    long long current(Array& array);
    // The numbers the controller gives its arrays after the card's deletion, by the OID text of
    // the Array objects of `system` (read from its configuration; empty when it cannot be read):
    // a controller may close the gap a deleted array leaves or keep the numbers of the others.
    void readConfigured(uint32_t controllerId, fwk::dtype::TopLevelSystem* system);
    // Whether the other arrays move down behind a deleted one numbered `arrayRef`: what the
    // controller's configuration says of an array above it, else true.
    bool closesGapAbove(fwk::dtype::TopLevelSystem* system, long long arrayRef, char const* context);
    // Records that the controller numbers `array` `number` from now on; nothing is left to
    // deliver for it when that is the number it is stored under.
    void renumber(Array& array, long long number);
    // Records the deletion of `deleted`: every other array of the system whose current number is
    // above the deleted one's moves down by one.
    void remove(fwk::dtype::TopLevelSystem* system, Array& deleted, char const* context);
    // Delivers a bare Array with the new number (key 2) for every renumbered array still there,
    // and a bare VirtualDisk with its spans (key 23) naming them by their new numbers for every
    // volume of the system on one of them that spans no deleted array.
    void deliver(fwk::dvapi::TransactionId transaction, fwk::dtype::TopLevelSystem* system) const;

    std::map<std::string, long long> renumbered;          // array OID text -> new number
    std::map<std::string, fwk::dtype::OID> owners;        // array OID text -> object OID
    std::set<std::string> gone;                           // deleted arrays
    std::map<std::string, long long> configured;          // Array object OID text -> controller's number
    bool read = false;                                    // whether readConfigured read the configuration
};

// The pools that go with the controller's last array when a client's deletion of arrays, which
// `numbers` records (read from the card after the deletion's command), leaves the card none: the
// controller is taken as cleared, and of the pools of `system` but `emptied` (the one the deletion
// empties or deletes itself: a client's, then) those go that the rule of a clear picks
// (Pool::goneWithAClear), the arrays the deletion takes counting as gone. None while the card
// holds an array, or when it could not be read. Their OIDs, in the order of the pools.
std::vector<fwk::dtype::OID> poolsGoneWithTheLastArray(fwk::dtype::TopLevelSystem* system, ArrayNumbers const& numbers,
                                                       fwk::dtype::OID const& emptied);

// The dedicated spares' array lists while arrays are deleted in an open transaction.
struct SpareLists {
    struct Entry {
        fwk::dtype::OID oid;
        std::vector<long long> refs;
        bool changed = false;
        bool deleted = false;
    };
    bool loaded = false;
    std::vector<Entry> entries;
};

// Removes array `arrayRef` from every spare's list and moves the numbers above it down by one,
// as the controller renumbers its arrays; a spare that served only deleted arrays is marked for
// deletion. Loads the spares of the system on first use (check "dynamic_cast on Spare Object
// failed").
// `closesGap` false: the controller keeps the other arrays' numbers, and so do the spares' lists.
void cleanUpSpares(fwk::dtype::TopLevelSystem* system, long long arrayRef, SpareLists& spares, char const* context,
                   bool closesGap = true);
// Delivers the changed spares (key 5 the count, key 6 the list) and the deletions.
void deliverSpares(fwk::dvapi::TransactionId transaction, fwk::dtype::TopLevelSystem* system,
                   SpareLists const& spares);

}  // namespace pools
}  // namespace vxk::dtype

#endif  // VXK_DTYPE_INTERNALCONTROLLERPOOLSUPPORT_H
