#ifndef CIM_ADAP_CIMOMFACADE_H
#define CIM_ADAP_CIMOMFACADE_H

// The provider side's way back into the CIM server that hosts it: indication delivery, class
// relationships, and instances that other providers of the server serve. Provider code asks
// `getCimom()` for the implementation in use (the CMPI adapter in the Linux deliverable, the WMI
// adapter in the Windows one; tests install a fake).
//
// Registration: the binding creates its one implementation object and installs it with
// `setCimom`; its final clean-up installs null and deletes the object as its own type (the
// interface's destructor is protected: nobody deletes through it). An implementation that is
// destroyed while still installed uninstalls itself, so `getCimom` never hands out a dead object.
//
// Every operation reports failure by throwing cim::adap::CimException (as a rule code 1).
// Results are new objects owned by the caller.
//
// Threads: getCimom/setCimom are safe on any thread (the pointer is atomic). Implementations are
// called on request threads, committing threads and the alert scan thread concurrently and
// serialise indication delivery themselves.

#include "cim/adap/CimInstance.h"
#include "cim/adap/CimInstances.h"
#include "cim/adap/CimObjectPath.h"

#include <atomic>
#include <memory>
#include <string>

namespace cim::adap {

class CimomFacade {
public:
    CimomFacade(const CimomFacade&) = delete;
    CimomFacade& operator=(const CimomFacade&) = delete;

    // The implementation in use, or null before the binding installed one / after its clean-up.
    static CimomFacade* getCimom() { return m_SingletonInstance.load(std::memory_order_acquire); }
    // Installs `cimom` (null uninstalls) and gives it the next installation number; the caller
    // keeps ownership.
    static void setCimom(CimomFacade* cimom);
    // The number `setCimom` gave this object when it was last installed: never the same for two
    // installations in a process, so that what is kept per server survives neither a new server
    // object at a freed one's address nor the same object installed again. 0 before.
    unsigned long long installation() const { return m_Installation.load(std::memory_order_acquire); }

    // Not used by the system; implementations answer null.
    virtual void* getClass(CimObjectPath& path) = 0;
    virtual void* getCurrentUser() = 0;
    // True when the class `path` names (host and namespace set) is `className` or a subclass of it.
    virtual bool isSubClass(CimObjectPath& path, std::string className) = 0;
    // Hands `indication` (built on `path`: local host, namespace, indication class, no keys) to the
    // server for its subscribers; does nothing while indications are disabled. The arguments stay
    // the caller's; embedded instances are shared, never deleted by the implementation.
    virtual void deliverIndication(CimObjectPath& path, CimInstance& indication) = 0;
    // New paths of the class's instances.
    virtual std::unique_ptr<CimInstanceNames> cimomInstanceNames(const CimObjectPath& path) = 0;
    // New instances of the class; never null (empty when the server has none).
    virtual std::unique_ptr<CimInstances> cimomEnumInstances(const CimObjectPath& path) = 0;
    // The instance of a full path, or null when the server has none.
    virtual std::unique_ptr<CimInstance> cimomGetInstance(const CimObjectPath& path) = 0;

protected:
    CimomFacade() = default;
    ~CimomFacade();

private:
    static std::atomic<CimomFacade*> m_SingletonInstance;
    static std::atomic<unsigned long long> m_Installations;  // numbers handed out so far
    std::atomic<unsigned long long> m_Installation{0};
};

} // namespace cim::adap

#endif // CIM_ADAP_CIMOMFACADE_H
