#ifndef CIM_PROV_SMI13_VANTRELINTEROPDISPATCHER_H
#define CIM_PROV_SMI13_VANTRELINTEROPDISPATCHER_H

// The dispatcher of the interop namespace: the registered profiles and subprofiles, the provider's
// own software identity, the associations between them and the OEM's computer-system class. Its
// constructor stores the namespace first (the interop providers put it into their instance paths
// while they are built), then creates its providers in the order of its table; the default
// association provider serves three keys. Lookup and deletion work as in the internal dispatcher,
// and, as there, one instance exists at a time.
//
// Threads: as VantrelInternalDispatcher.

#include "cim/prov/smi13/ProviderRows.h"

#include <string>

namespace cim::prov::smi13 {

class VantrelInteropDispatcher : public RowDispatcher {
public:
    // A provider constructor's exception passes on unchanged after the providers already created
    // are deleted.
    explicit VantrelInteropDispatcher(std::string nameSpace);
    ~VantrelInteropDispatcher() override;

    static ProviderRows creationTable();

    // Key to provider; written only by the constructor and the destructor.
    static ProviderMap& m_Providers;
};

} // namespace cim::prov::smi13

#endif // CIM_PROV_SMI13_VANTRELINTEROPDISPATCHER_H
