#ifndef CIM_PROV_SMI13_DOD_DISKSPARING_STORAGEREDUNDANCYSETPROVIDER_H
#define CIM_PROV_SMI13_DOD_DISKSPARING_STORAGEREDUNDANCYSETPROVIDER_H

// Provider of "QVK_StorageRedundancySet": each controller's hot-spare coverage, computed afresh
// for every request. Per controller its global sets ("<SAS>_<kind>": "Global" and, where the
// controller cannot mix drive kinds in one drive group, one per kind; a single "<SAS>_Global" on
// an initiator-target controller), then, where it supports dedicated spares, one local set per
// drive group of a redundant pool ("<SAS>_Local Redundancy Set_<arrayRef>"). A set is fully
// redundant ("2") when a spare covers it, else "4"; OtherInstanceId names its spares the way the
// disk extents name the set they spare for (SpareRedundancySet_InstanceID), which pairs them.
//
// Threads: no state of its own; the kit's instance templates hold the read lock.

#include "cim/prov/ProviderKit.h"

#include <string>
#include <vector>

namespace cim::prov::smi13::dod::disksparing {

struct RedundancySetDetails {
    std::string instanceId;
    std::string redundancyStatus;  // "2" or "4"
    std::string systemName;
    std::string elementName;
    std::vector<std::string> others;  // OtherInstanceId, whole texts
};

class StorageRedundancySetProvider : public cim::prov::kit::DetailProvider<RedundancySetDetails> {
public:
    explicit StorageRedundancySetProvider(cim::prov::ProviderFacade* facade);
    ~StorageRedundancySetProvider() override;

protected:
    cim::prov::kit::ObjectList all() override;
    // The sets of the controllers of `system` only.
    cim::prov::kit::ObjectList allOf(fwk::dtype::TopLevelSystem* system) override;
    cim::prov::kit::ObjectList byKey(const cim::prov::kit::ParsedKey& key) override;

private:
    // The sets of `controllers`, in their order: each one's global sets, then its local sets.
    cim::prov::kit::ObjectList setsOf(const fwk::rep::RepositoryObjectList& controllers);
    // Appends the local set of one drive group (`array`, whose pool is `pool`).
    void addLocalSet(fwk::dtype::RepositoryObject* array, fwk::dtype::RepositoryObject* pool,
                     fwk::rep::RepositoryObjectList& sets);
    // Appends the controller's global sets: all for an empty kind, the one named otherwise.
    void addGlobalSets(fwk::dtype::RepositoryObject* controller, fwk::rep::RepositoryObjectList& sets,
                       const std::string& kind);
    // The pool of drive group `array` on its own controller; null (ERROR trace) when it is missing.
    fwk::dtype::RepositoryObject* poolOfArray(fwk::dtype::RepositoryObject* array, const char* context);
};

} // namespace cim::prov::smi13::dod::disksparing

#endif // CIM_PROV_SMI13_DOD_DISKSPARING_STORAGEREDUNDANCYSETPROVIDER_H
