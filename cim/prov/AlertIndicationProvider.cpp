#include "cim/prov/AlertIndicationProvider.h"

#include "env/FunctionLogger.h"
#include "env/QelaException.h"

namespace cim::prov {

AlertIndicationProvider::AlertIndicationProvider(ProviderFacade* dispatcher)
    : Provider(dispatcher) {
    env::FunctionLogger fl("AlertIndicationProvider constructor");
}

AlertIndicationProvider::~AlertIndicationProvider() {
    env::FunctionLogger fl("AlertIndicationProvider::~AlertIndicationProvider");
    try {
        unregisterAsListener();
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", fl.name(), e.toStr().c_str());
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", fl.name());
    }
}

void AlertIndicationProvider::registerAsListener() {
    env::FunctionLogger fl("AlertIndicationProvider::registerAsListener");
    registerForType("", "Alert Indications on any/all objects");
}

void AlertIndicationProvider::unregisterAsListener() {
    env::FunctionLogger fl("AlertIndicationProvider::unregisterAsListener");
    IndicationProvider::unregisterAsListener();
}

void AlertIndicationProvider::populateIndicationEvent(fwk::dtype::OID, cim::adap::CimObjectPath&,
                                                      cim::adap::CimPropertyMap&, std::string&) {}

void AlertIndicationProvider::populateIndicationChangeEvent(fwk::dtype::RepositoryObject*,
                                                            cim::adap::CimPropertyMap&) {}

void AlertIndicationProvider::processCreationEvent(fwk::dtype::OID) {
    env::FunctionLogger fl("AlertIndicationProvider::processCreationEvent");
    env::Trace::traceDebugFormat("%s:   no actions implemented at this time", fl.name());
}

void AlertIndicationProvider::processDeletionEvent(fwk::dtype::OID) {
    env::FunctionLogger fl("AlertIndicationProvider::processDeletionEvent");
    env::Trace::traceDebugFormat("%s:   no actions implemented at this time", fl.name());
}

void AlertIndicationProvider::processChangeEvent(fwk::dtype::RepositoryObject*) {
    env::FunctionLogger fl("AlertIndicationProvider::processChangeEvent");
    env::Trace::traceDebugFormat("%s:   no actions implemented at this time", fl.name());
}

} // namespace cim::prov
