/*
 * Gives every provider request a fallback, so that a subclass overrides only what it serves.
 * Unserved reads trace an error and return an empty object, while unserved writes and methods
 * throw, so a client is never told that a change took place. The scoped look-ups answer false
 * without tracing, which sends their caller back to plain enumeration. Two defaults are built on
 * the virtual enumerateInstances, so overriding that one method also serves them. Nothing here
 * writes to the provider, so these defaults need no lock.
 */
#include "cim/prov/Provider.h"

#include "cim/adap/CimException.h"
#include "env/Trace.h"

#include <typeinfo>

namespace cim::prov {

using cim::adap::CimException;
using cim::adap::CimInstance;
using cim::adap::CimInstanceNames;
using cim::adap::CimInstances;
using cim::adap::CimObjectPath;

namespace {

// Returns normally, unlike throwUnsupported, so each caller must still build its own empty result.
void traceUnsupported(const char* operation) {
    env::Trace::traceErrorFormat(
        "Provider::%s: Virtual superclass method is currently not supported, returning nul data",
        operation);
}

// `line` comes from the caller because __LINE__ expanded here would give the same number for every
// operation. [[noreturn]] lets the callers with a result type end without a return statement.
[[noreturn]] void throwUnsupported(const char* operation, unsigned int line) {
    std::string const name = std::string("Provider::") + operation;
    throw CimException(name, cim::adap::CIM_STATUS_NOT_SUPPORTED,
                       "Virtual superclass method " + name + " is currently not supported", line,
                       __FILE__);
}

} // namespace

Provider::Provider(ProviderFacade* dispatcher) : m_Dispatcher(dispatcher) {}

Provider::~Provider() = default;

std::unique_ptr<CimInstanceNames> Provider::AssociatorNames(const CimObjectPath&,
                                                            const CimObjectPath&,
                                                            const std::string&, std::string,
                                                            std::string) {
    traceUnsupported("AssociatorNames");
    return std::make_unique<CimInstanceNames>();
}

std::unique_ptr<CimInstances> Provider::Associators(const CimObjectPath&, const CimObjectPath&,
                                                    const std::string&, std::string, std::string) {
    traceUnsupported("Associators");
    return std::make_unique<CimInstances>();
}

std::unique_ptr<CimObjectPath> Provider::createInstance(const CimObjectPath&, const CimInstance&) {
    throwUnsupported("createInstance", __LINE__);
}

void Provider::deleteInstance(const CimObjectPath&) { throwUnsupported("deleteInstance", __LINE__); }

std::unique_ptr<CimInstances> Provider::enumerateInstances(const CimObjectPath&) {
    traceUnsupported("enumerateInstances");
    return std::make_unique<CimInstances>();
}

// Without an override of enumerateInstances this reports true with nothing delivered, since that
// default answers an empty list and not null.
bool Provider::enumerateInstancesInto(const CimObjectPath& path, const cim::adap::CimInstanceSink& sink) {
    std::unique_ptr<CimInstances> instances = enumerateInstances(path);
    if (instances == nullptr)
        return false;
    // Each instance is moved to the sink, and those left after a stop are freed with the list.
    // With three instances and a sink that answers false on the second, the third is never handed
    // over and the result is still true.
    for (auto& instance : *instances)
        if (!sink(std::move(instance)))
            break;
    return true;
}

cim::adap::CimValue Provider::executeMethod(const CimObjectPath&, const std::string&,
                                            const cim::adap::CimPropertyMap&,
                                            cim::adap::CimPropertyMap&) {
    throwUnsupported("executeMethod", __LINE__);
}

// The OID argument is left as the caller had it, so it means nothing after false.
bool Provider::systemOf(const CimObjectPath&, fwk::dtype::OID&) { return false; }

std::unique_ptr<CimInstances> Provider::enumerateInstancesOfSystem(const CimObjectPath& path,
                                                                  const fwk::dtype::OID&) {
    return enumerateInstances(path);
}

bool Provider::enumerateInstancesRelatedBy(const CimObjectPath&, const fwk::dtype::OID&, const std::string&,
                                           const std::vector<std::string>&, std::unique_ptr<CimInstances>&) {
    return false;
}

bool Provider::enumerateEveryInstanceRelatedBy(const CimObjectPath&, const std::string&, const std::vector<std::string>&,
                                               std::unique_ptr<CimInstances>&) {
    return false;
}

bool Provider::enumerateInstancesNamedBy(const CimObjectPath&, const fwk::dtype::OID&, const CimObjectPath&,
                                         std::unique_ptr<CimInstances>&) {
    return false;
}

std::unique_ptr<CimInstance> Provider::getInstance(const CimObjectPath& path) {
    traceUnsupported("getInstance");
    // ProviderFacade::getInstanceOnOwnKeys rejects this answer as not found for a path with a
    // non-empty key, because no property backs the key.
    return std::make_unique<CimInstance>(path, cim::adap::CimPropertyMap());
}

std::unique_ptr<CimInstanceNames> Provider::instanceNames(const CimObjectPath&) {
    traceUnsupported("instanceNames");
    return std::make_unique<CimInstanceNames>();
}

std::unique_ptr<CimInstanceNames> Provider::ReferenceNames(const CimObjectPath&,
                                                           const CimObjectPath&, std::string) {
    traceUnsupported("ReferenceNames");
    return std::make_unique<CimInstanceNames>();
}

std::unique_ptr<CimInstances> Provider::References(const CimObjectPath&, const CimObjectPath&,
                                                   std::string) {
    traceUnsupported("References");
    return std::make_unique<CimInstances>();
}

std::unique_ptr<CimObjectPath> Provider::updateInstance(const CimObjectPath&, const CimInstance&) {
    throwUnsupported("updateInstance", __LINE__);
}

// populateAssociationProviders also compares this name and keeps one association provider per
// name, so an override must stay distinct for each class.
std::string Provider::getProviderClassName() const { return typeid(*this).name(); }

// ProviderFacade answers the same 0 when no provider serves the path, so its callers cannot tell
// the two cases apart.
int Provider::activateFilter(const CimObjectPath&, const std::string&) { return 0; }

int Provider::deActivateFilter(const CimObjectPath&, const std::string&) { return 0; }

int Provider::isIndicationToBeGenerated(const std::string&, int) { return 0; }

} // namespace cim::prov
