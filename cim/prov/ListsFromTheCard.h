#ifndef CIM_PROV_LISTSFROMTHECARD_H
#define CIM_PROV_LISTSFROMTHECARD_H

// Mark of an instance provider whose instances are what the card answers (partition tables, the
// foreign configurations a scan finds): which instances exist is known only after card commands.
// The instance templates (InstanceProvider) call the getMappedObjectList and
// getMappedObjectListOfSystem of such a provider before they take the repository's read hold, so
// that its card commands wait under no lock; populateKeyAttributes, populateNonKeyAttributes and
// do_cleanup run as for every other provider.
//
// Such a provider takes the read hold itself, and only around what it reads of the repository:
// it copies under a hold what the card commands need (the OIDs and ids of the objects it asks
// about), sends them with no hold, and, where the instances need more of the repository, takes a
// hold again and finds its objects anew by OID. Its list holds only objects it made for the
// request (the templates read them after the listing's holds ended).
//
// Threads: a mark only; no state.

namespace cim::prov {

class ListsFromTheCard {
public:
    virtual ~ListsFromTheCard();

protected:
    ListsFromTheCard() = default;
    ListsFromTheCard(const ListsFromTheCard&) = default;
    ListsFromTheCard& operator=(const ListsFromTheCard&) = default;
};

} // namespace cim::prov

#endif // CIM_PROV_LISTSFROMTHECARD_H
