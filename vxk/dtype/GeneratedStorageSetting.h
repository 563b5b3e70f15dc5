#ifndef VXK_DTYPE_GENERATEDSTORAGESETTING_H
#define VXK_DTYPE_GENERATEDSTORAGESETTING_H

// A storage setting that a client created through a pool's capabilities (CreateSetting) or the
// generated-setting provider; the providers store its 32 attributes. Persisted: it survives a
// restart of the service and is re-created through the default constructor.
//
// Bounded: a controller keeps at most MAX_KEPT settings (KEEP_RULE, applied to every creation,
// fwk/rep/KeepRules.h): storing one more deletes, in the same transaction, the one stored longest
// ago (settings restored from repository.xml count as stored before any made since, in the file's
// order).
//
// Threads: as fwk::dtype::RepositoryObject.

#include <cstddef>
#include <vector>

#include "fwk/rep/KeepRules.h"
#include "vxk/dtype/StorageComponent.h"

namespace vxk::dtype {

class GeneratedStorageSetting : public StorageComponent<GeneratedStorageSetting> {
public:
    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;
    // The most settings one controller keeps (see the top), and the rule that keeps it so.
    static constexpr std::size_t MAX_KEPT = 128;
    static fwk::rep::KeepRule const KEEP_RULE;

    // Empty object for the repository's restore, which then sets OID, system and attributes.
    GeneratedStorageSetting();
    GeneratedStorageSetting(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system);
    GeneratedStorageSetting(fwk::dtype::OID oid, bool componentFlag, fwk::dtype::TopLevelSystem* system);
    ~GeneratedStorageSetting() override;

    // True: written to the repository file.
    bool persist() override;
    // Empty: every stored attribute is written.
    std::vector<int> getPersistedAttributeKeys() override;
};

} // namespace vxk::dtype

#endif // VXK_DTYPE_GENERATEDSTORAGESETTING_H
