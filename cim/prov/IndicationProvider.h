#ifndef CIM_PROV_INDICATIONPROVIDER_H
#define CIM_PROV_INDICATIONPROVIDER_H

// Base of every provider that turns repository changes into CIM lifecycle indications
// ("<vendor>_InstCreation", "_InstDeletion", "_InstModification"). It is a repository event
// listener; a concrete provider derives from it and from a provider base (as a rule
// InstanceProvider) and supplies registerAsListener and the two hooks that describe one object:
//
//   populateIndicationEvent(oid, path, map, idText)  the object's full path, current properties
//       and identifying text; leaves the path's class name empty when the object is not its own.
//   populateIndicationChangeEvent(previous, map)     the reported properties of the previous
//       state; empty when nothing is to be reported.
//
// Nothing is built or delivered while indications are disabled (ProviderFacade): the switch is
// tested before the populate hooks run, so an event then costs its commit no description. Indication
// instances are built in the commit and queued (IndicationQueue), whose thread hands them to
// CimomFacade::deliverIndication after the commit's locks are released; their embedded source and
// previous instances are shared values, freed when the last value referring to them is gone.
//
// Registration: construct listening providers as ListeningProvider<Concrete> (below), which
// registers once the whole object is built and removes the registration before any part of it is
// destroyed. Removal waits for a delivery in progress on another thread (the distributor's own
// guarantee), so no callback runs on a provider being destroyed. A concrete registerAsListener
// registers through registerForType, which registers once: a constructor that also registers on
// its own does no harm.
//
// Threads: the event operations run on the committing thread, one transaction at a time; the
// counter and the previous-state map are used by that thread only and take no lock.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimValue.h"
#include "env/Trace.h"
#include "fwk/dtype/OID.h"
#include "fwk/rep/RepositoryEventListener.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace fwk::dtype {
class RepositoryObject;
} // namespace fwk::dtype

namespace cim::prov {

// Property names and text parts of lifecycle indications.
inline constexpr char PROPERTY_INDICATIONIDENTIFIER[] = "IndicationIdentifier";
inline constexpr char PROPERTY_INDICATIONTIME[] = "IndicationTime";
inline constexpr char PROPERTY_SOURCEINSTANCE[] = "SourceInstance";
inline constexpr char PROPERTY_PREVIOUSINSTANCE[] = "PreviousInstance";
inline constexpr char UNDERSCORE[] = "_";
inline constexpr char LIFECYCLEINDICATION[] = "LifecycleIndication";

class IndicationProvider : public fwk::rep::RepositoryEventListener {
public:
    IndicationProvider() = default;
    // Removes any registration still left (none when ListeningProvider removed it).
    ~IndicationProvider() override;

    // Creation: failures leave as CimException code 1 "Caught QELA Exception".
    void processCreationEvent(fwk::dtype::OID oid) override;
    // Deletion: as creation.
    void processDeletionEvent(fwk::dtype::OID oid) override;
    // Modification: a null object throws env::QelaException code 1; other failures are traced only.
    void processChangeEvent(fwk::dtype::RepositoryObject* previous) override;

    // -1 in the base; not consulted by the event handling.
    virtual int stateChanged(fwk::dtype::RepositoryObject* previous,
                             cim::adap::CimPropertyMap& properties);
    // Registers for the run-time type name of the repository class the provider maps, as a rule
    // through registerForType.
    virtual void registerAsListener() = 0;
    // Removes every registration of this listener.
    virtual void unregisterAsListener();
    // Registers this listener for `typeName` ("" for every type) unless it is registered for that
    // type already, so that a provider whose own constructor also registers is still called once
    // per event; a provider may register for several types.
    void registerForType(const std::string& typeName, const std::string& description);
    virtual void populateIndicationEvent(fwk::dtype::OID oid, cim::adap::CimObjectPath& path,
                                         cim::adap::CimPropertyMap& properties,
                                         std::string& idText) = 0;
    virtual void populateIndicationChangeEvent(fwk::dtype::RepositoryObject* previous,
                                               cim::adap::CimPropertyMap& properties) = 0;

    // Builds and delivers one lifecycle indication: (null, new) creation, (deleted, null) deletion,
    // (previous, current) modification. Both null: ERROR trace, nothing delivered.
    void deliverLifecycleIndication(std::string& idText, std::shared_ptr<cim::adap::CimInstance> first,
                                    std::shared_ptr<cim::adap::CimInstance> second);
    // The next indication number as decimal text (32-bit, wrapping to negative).
    std::string counter();
    // The previous version of `oid` while its change event is handled; null otherwise.
    fwk::dtype::RepositoryObject* getOldObject(const fwk::dtype::OID& oid) const;

private:
    void handleLifecycleEvent(const char* name, const fwk::dtype::OID& oid, bool creation);

    std::int32_t m_IndicationCounter = 0;
    // The types registered by registerForType, cleared by unregisterAsListener; both run at
    // construction and destruction only, on the thread that builds or deletes the provider.
    std::set<std::string> m_RegisteredTypes;
    // Borrowed: the distributor owns the previous versions and frees them after the listeners ran.
    std::map<fwk::dtype::OID, fwk::dtype::RepositoryObject*> m_OldObjects;
};

// The listening form of a provider class P (an IndicationProvider): registers as a listener when
// the whole object has been built, and removes the registration first thing on destruction, while
// every part of the object is still alive.
template <typename P>
class ListeningProvider final : public P {
public:
    template <typename... Args>
    explicit ListeningProvider(Args&&... args) : P(std::forward<Args>(args)...) {
        this->registerAsListener();
    }
    ~ListeningProvider() override {
        try {
            this->unregisterAsListener();
        } catch (...) {
            env::Trace::traceErrorFormat("%s: listener removal failed",
                                         "ListeningProvider::~ListeningProvider");
        }
    }
};

} // namespace cim::prov

#endif // CIM_PROV_INDICATIONPROVIDER_H
