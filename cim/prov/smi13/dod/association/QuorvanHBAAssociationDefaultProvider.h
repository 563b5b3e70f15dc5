#ifndef CIM_PROV_SMI13_DOD_ASSOCIATION_QUORVANHBAASSOCIATIONDEFAULTPROVIDER_H
#define CIM_PROV_SMI13_DOD_ASSOCIATION_QUORVANHBAASSOCIATIONDEFAULTPROVIDER_H

// The profile's default association provider: the table-driven provider of the association
// classes that have no provider class of their own. The internal dispatcher files one object
// under 44 association keys, the interop dispatcher a second, separate object under 3; each holds
// the whole default table (DEFAULT_ASSOCIATION_ROWS: 293 rows over 47 relations), added once at
// construction and never changed. Every request operation is the base's.
//
// Threads: construction runs on the start-up thread; afterwards the object is read-only and
// serves concurrent requests (see AssociationDefaultProvider).

#include "cim/prov/AssociationDefaultProvider.h"

#include <cstddef>

namespace cim::prov::smi13::dod::association {

// How a row finds the far ends of one root: from the root (FROM_ROOT: the far class's instances
// that may hold the root's key value, found through the far class's key or the repository's
// index, where the far class can find them so), or by listing the far class within the root's
// system and pairing every instance (LISTED).
enum class FarEnds { FROM_ROOT, LISTED };

// One row of the default table, in the order of addition: relation, end A class word, end A key,
// end B class word, end B key, role of end A, role of end B, and how far ends are found.
struct DefaultAssociationRow {
    const char* relation;
    const char* classA;
    const char* keyA;
    const char* classB;
    const char* keyB;
    const char* roleA;
    const char* roleB;
    FarEnds far = FarEnds::FROM_ROOT;
};

inline constexpr std::size_t DEFAULT_ASSOCIATION_ROW_COUNT = 293;
extern const DefaultAssociationRow DEFAULT_ASSOCIATION_ROWS[DEFAULT_ASSOCIATION_ROW_COUNT];

class QuorvanHBAAssociationDefaultProvider : public AssociationDefaultProvider {
public:
    // `facade` is borrowed: the owning dispatcher. Adds the default rows; a failure leaves the
    // constructor with the rows added so far destroyed.
    explicit QuorvanHBAAssociationDefaultProvider(ProviderFacade* facade);
    // Clears the single-instance pointer when it names this object; deletes nothing else.
    ~QuorvanHBAAssociationDefaultProvider() override;

    // The single object made on the first call with `facade`; later calls return it whatever they
    // pass. The caller deletes it (which clears the pointer); the dispatchers do not use it.
    static QuorvanHBAAssociationDefaultProvider* Instance(ProviderFacade* facade);

    // Adds the DEFAULT_ASSOCIATION_ROWS in order through addToXRefTable.
    void populateXRefTable() override;

private:
    static QuorvanHBAAssociationDefaultProvider* m_Instance;
};

} // namespace cim::prov::smi13::dod::association

#endif // CIM_PROV_SMI13_DOD_ASSOCIATION_QUORVANHBAASSOCIATIONDEFAULTPROVIDER_H
