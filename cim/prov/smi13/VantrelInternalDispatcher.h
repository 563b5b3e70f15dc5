#ifndef CIM_PROV_SMI13_VANTRELINTERNALDISPATCHER_H
#define CIM_PROV_SMI13_VANTRELINTERNALDISPATCHER_H

// The dispatcher of the internal namespace, in which every profile class of the system lives. Its
// constructor creates the profile providers once, in the fixed order of its creation table, and
// files each under the dispatcher key of every class it serves (the default association provider
// under 44 keys); getProvider turns a request's class name into a key; the destructor deletes each
// provider once. Start-up creates the one instance, unload deletes it.
//
// The class-to-provider map is class-wide and owns nothing by itself: the instance owns the
// providers it filed, and its destructor empties the map after deleting them. So one instance
// exists at a time (start-up creates it, unload deletes it).
//
// Threads: construction and destruction run on the start-up / unload thread while no request is
// routed; getProvider and the accessors run on request threads concurrently and only read.

#include "cim/prov/smi13/ProviderRows.h"

#include <string>

namespace cim::prov::smi13 {

class VantrelInternalDispatcher : public RowDispatcher {
public:
    // Creates the providers of the creation table. A provider constructor's exception passes on
    // unchanged after the providers already created are deleted.
    explicit VantrelInternalDispatcher(std::string nameSpace);
    // Test hook: the same with `rows` in place of the creation table (null rows: the start-up
    // rows, that is the creation table and the extra rows below).
    VantrelInternalDispatcher(std::string nameSpace, ProviderRows rows);
    ~VantrelInternalDispatcher() override;

    // isExternal() answers false: the namespace is served by this system's own providers. Safe to
    // call while the constructor is still creating providers.

    // The creation table: every profile provider of the system, in creation order.
    static ProviderRows creationTable();
    // Test hook: rows (copied) that the dispatchers start-up creates afterwards are built after
    // the creation table, so that tests can serve end classes of their own; a creation-table row
    // with the key of such a row is left out. Empty rows remove them. Called while no dispatcher
    // is being built.
    static void setExtraRowsForTest(ProviderRows rows);

    // Key to provider; written only by the constructor and the destructor.
    static ProviderMap& m_Providers;
};

} // namespace cim::prov::smi13

#endif // CIM_PROV_SMI13_VANTRELINTERNALDISPATCHER_H
