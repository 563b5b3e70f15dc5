#ifndef CIM_PROV_SMI13_PROVIDERROWS_H
#define CIM_PROV_SMI13_PROVIDERROWS_H

// What a namespace dispatcher is made of: a constant array of rows, one per provider in creation
// order, each with the dispatcher key of its class, further keys that share the provider, and the
// factory that creates it. The three routines below are the whole work of a dispatcher's
// constructor, getProvider and destructor, and RowDispatcher is that work written once: each
// dispatcher class passes its own table, its own class-wide map and its own function-logger names.
//
// A row whose factory is null names a provider this library does not contain yet: creation skips
// it with a DEBUG trace, so its keys stay unmapped and its classes answer as classes without a
// provider. Adding a provider is adding its factory to its row.
//
// Threads: buildProviders and deleteProviders run on the start-up / unload thread while no request
// is routed; findProvider only reads the map and may run on many request threads at once.

#include "cim/adap/CimObjectPath.h"
#include "cim/prov/IndicationProvider.h"
#include "cim/prov/Provider.h"
#include "cim/prov/ProviderFacade.h"

#include <cstddef>
#include <string>

namespace cim::prov::smi13 {

// Creates one provider for `dispatcher`; the caller owns the result.
using ProviderFactory = Provider* (*)(ProviderFacade* dispatcher);

template <typename P>
Provider* createProvider(ProviderFacade* dispatcher) {
    return new P(dispatcher);
}

// For providers that listen for repository events: registered once built, unregistered first
// thing when deleted.
template <typename P>
Provider* createListeningProvider(ProviderFacade* dispatcher) {
    return new ListeningProvider<P>(dispatcher);
}

struct ProviderRow {
    const char* key;            // lower-case dispatcher key of the provider's own class
    const char* providerClass;  // the provider's class, for traces
    ProviderFactory factory;    // null: not in this library yet, the row is skipped
    const char* const* aliases; // further keys filed with the same provider, or null
    std::size_t aliasCount;
};

struct ProviderRows {
    const ProviderRow* rows;
    std::size_t count;
};

// Creates the providers of `rows` in order, each with `dispatcher`, and files each under its key
// and then its aliases in `map` (a key filed again holds the last provider). Returns the filed
// entries in creation order, for populateAssociationProviders; a provider that a later row
// displaces from its only key is deleted. When a factory throws, the
// providers already created are deleted (each once, listeners unregistering), `map` is emptied
// and the exception passes on unchanged.
ProviderTable buildProviders(ProviderFacade* dispatcher, ProviderRows rows, ProviderMap& map,
                             const char* loggerName);

// The provider filed for the path's class: the class name lower-cased, a leading vendor prefix
// and its "_" removed (only before the first "_"), the rest looked up exactly. Null on a miss,
// traced at INFO, or at ERROR when `missAtError`. Failures leave as cim::adap::CimException.
Provider* findProvider(const ProviderMap& map, const cim::adap::CimObjectPath& path,
                       const char* loggerName, bool missAtError);

// Deletes every distinct provider of `map` once, walking the keys in order ("%s - deleting %s
// provider"; a key whose provider is gone already: "%s - Already deleted %s provider"), then
// empties `map` so that no entry points at a deleted provider.
void deleteProviders(ProviderMap& map, const char* loggerName);

// A dispatcher that is its table. The constructor stores the namespace, builds the rows'
// providers into `map` and hands them to populateAssociationProviders (whose failure deletes them
// again and passes on); getProvider looks a path up in `map`, a miss traced at ERROR when
// `missAtError`; the destructor deletes the providers. `map` is the dispatcher class's own
// class-wide map, and `names` the function-logger names of its three steps. What the accessors
// answer is fixed before the first provider is built, so providers may ask while they are built.
class RowDispatcher : public ProviderFacade {
public:
    struct Names {
        const char* constructor;
        const char* destructor;
        const char* getProvider;
    };

    ~RowDispatcher() override;

    Provider* getProvider(const cim::adap::CimObjectPath& path) override;
    bool isExternal() override { return m_External; }
    // A copy of the class-wide map; its pointers stay the dispatcher's.
    ProviderMap getProviderMap() override { return m_Map; }

protected:
    RowDispatcher(std::string nameSpace, ProviderRows rows, ProviderMap& map, const Names& names, bool external,
                  bool missAtError);
    // Deletes the providers. Each dispatcher calls it from its own destructor, not this class's:
    // a listener call still running on the event thread may look the dispatcher up until its
    // provider is gone, and must find it whole (once this class's destructor runs, the object is
    // no longer the dispatcher it was).
    void deleteOwnProviders();

private:
    ProviderMap& m_Map;
    Names const m_Names;
    bool const m_External;
    bool const m_MissAtError;
};

} // namespace cim::prov::smi13

#endif // CIM_PROV_SMI13_PROVIDERROWS_H
