#ifndef CIM_PROV_SMI13_VANTRELEXTERNALDISPATCHER_H
#define CIM_PROV_SMI13_VANTRELEXTERNALDISPATCHER_H

// The dispatcher of an external namespace: the OEM's computer-system class, the registered
// profiles, the port controllers and two associations (profile conformance and system devices),
// each served by a provider of its own. It is external: the facade's look-ups of end classes pass
// it by, its port controller provider does not listen for repository events (the internal
// namespace's sends the indications), and its default association provider takes each end's
// namespace from the dispatcher that files the end's class. The start-up creates none; a
// dispatcher of this class is built only where one is asked for. Lookup and deletion work as in
// the internal dispatcher; a miss is traced at ERROR.
//
// Threads: as VantrelInternalDispatcher.

#include "cim/prov/smi13/ProviderRows.h"

#include <string>

namespace cim::prov::smi13 {

class VantrelExternalDispatcher : public RowDispatcher {
public:
    // A provider constructor's exception passes on unchanged after the providers already created
    // are deleted.
    explicit VantrelExternalDispatcher(std::string nameSpace);
    ~VantrelExternalDispatcher() override;

    static ProviderRows creationTable();

    // Key to provider, of this class alone; written only by the constructor and the destructor.
    static ProviderMap& m_Providers;
};

} // namespace cim::prov::smi13

#endif // CIM_PROV_SMI13_VANTRELEXTERNALDISPATCHER_H
