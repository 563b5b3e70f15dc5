#ifndef VXK_DTYPE_GENERATEDSTORAGESETTING_H
#define VXK_DTYPE_GENERATEDSTORAGESETTING_H

// A storage setting that a client created through a pool's capabilities (CreateSetting) or the
// generated-setting provider; the providers store its 32 attributes. Persisted: it survives a
// restart of the service and is re-created through the default constructor.
//
// Threads: as fwk::dtype::RepositoryObject.

#include <vector>

#include "vxk/dtype/StorageComponent.h"

namespace vxk::dtype {

class GeneratedStorageSetting : public StorageComponent<GeneratedStorageSetting> {
public:
    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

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
