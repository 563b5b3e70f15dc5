#include "cim/prov/smi13/VantrelInternalInitialize.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimText.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/VantrelInteropDispatcher.h"
#include "cim/prov/smi13/VantrelInternalDispatcher.h"
#include "cim/prov/smi13/dod/association/ExternalNamespaceProvider.h"
#include "cim/prov/smi13/dod/indications/DodAlertIndicationProvider.h"
#include "cim/adap/CimomFacade.h"
#include "env/System.h"
#include "env/Constants.h"
#include "env/ElapsedTimeLogger.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/job/BackgroundJobMonitor.h"
#include "fwk/rep/EventDistributor.h"
#include "fwk/rep/Repository.h"
#include "vxk/adap/VexkitAdapter.h"

#include <atomic>

namespace cim::prov {

using cim::adap::CimExceptionStep;
using cim::adap::cimBoundary;

namespace smi13 {

namespace {

std::unique_ptr<fwk::dvapi::DeviceAdapterIntf> makeVexkitAdapter() {
    return std::make_unique<vxk::adap::VexkitAdapter>();
}

std::atomic<StorageAdapterFactory> storageAdapterFactory{&makeVexkitAdapter};

} // namespace

void setStorageAdapterFactory(StorageAdapterFactory factory) {
    storageAdapterFactory.store(factory);
}

StorageAdapterFactory defaultStorageAdapterFactory() {
    return &makeVexkitAdapter;
}

namespace {

// The scan ProviderFacade::initializeIndications runs is the alert provider's, from the load of
// this side of the provider on.
const bool startupEventsScanInstalled =
    (ProviderFacade::setStartupEventsScan(&dod::indications::DodAlertIndicationProvider::processStartupEvents), true);

} // namespace

} // namespace smi13

void smi13::initialize() {
    env::FunctionLogger fl("ProviderFacade::initialize()");
    // A terminating clean-up on another thread stops the start-up between its steps (and the
    // storage adapter's discovery between its controllers): the process ends.
    auto endIfStopped = [&]() {
        if (fwk::dvapi::DeviceAdapterIntf::startupStopped())
            throw QVK_EXCEPTION(fl.name(), 1, "Start-up stopped: the process ends");
    };
    cimBoundary(QVK_CALL_SITE(fl.name()), CimExceptionStep::TRACE_AND_RETHROW, [&]() {
        // Ends (and traces its end line) before a failure's handler traces.
        env::ElapsedTimeLogger whole(fl.name(), "");

        env::Trace::traceDebugFormat("%s:   Initializing Repository and EventDistributor", fl.name());
        endIfStopped();
        fwk::rep::Repository::createInstance();
        fwk::rep::EventDistributor::createInstance();
        ProviderFacade::setIsIndicationsEnabled(false);
        endIfStopped();

        env::Trace::traceDebugFormat("%s:   Initializing Dispatchers", fl.name());
        std::string const internalNameSpace = cim::adap::toLowerAscii(env::INTERNAL_NAMESPACE);
        auto internal = std::make_unique<smi13::VantrelInternalDispatcher>(internalNameSpace);
        env::Trace::traceDebugFormat("%s: Create System Dispatcher %s, size = %d", fl.name(),
                                     internalNameSpace.c_str(),
                                     static_cast<int>(internal->getProviderMap().size()));
        ProviderFacade::registerDispatcher(std::move(internal));

        std::string const interopNameSpace = cim::adap::toLowerAscii(env::INTEROP_NAMESPACE);
        auto interop = std::make_unique<smi13::VantrelInteropDispatcher>(interopNameSpace);
        env::Trace::traceDebugFormat("%s: Create Interop Dispatcher %s, size = %d", fl.name(),
                                     interopNameSpace.c_str(),
                                     static_cast<int>(interop->getProviderMap().size()));
        ProviderFacade::registerDispatcher(std::move(interop));

        env::Trace::traceDebugFormat("%s:   Initializing VexkitAdapter", fl.name());
        {
            env::ElapsedTimeLogger adapterStep(fl.name(), "Vexkit Init");
            smi13::StorageAdapterFactory const factory = smi13::storageAdapterFactory.load();
            if (factory == nullptr)
                throw QVK_EXCEPTION(fl.name(), 1, "No storage adapter");
            factory()->startup();
            adapterStep.logEnd("");
        }

        endIfStopped();
        fwk::job::BackgroundJobMonitor::getInstance();
    });
}

bool smi13::holdForProcessEnd(std::chrono::steady_clock::time_point until) {
    env::FunctionLogger fl("smi13::holdForProcessEnd()");
    smi13::StorageAdapterFactory const factory = smi13::storageAdapterFactory.load();
    std::unique_ptr<fwk::dvapi::DeviceAdapterIntf> const adapter = factory != nullptr ? factory() : nullptr;
    // Every thread is held before any is waited for, so that none takes new work while another
    // is waited for: a first round that waits for nothing (its bound is now), then the waits, which
    // share the one bound, each for what is left of it.
    auto const now = std::chrono::steady_clock::now();
    fwk::job::BackgroundJobMonitor::holdPasses(now);
    if (adapter != nullptr)
        adapter->holdUntilIdle(now);
    dod::indications::DodAlertIndicationProvider::holdScans(now);
    char const* working = nullptr;
    if (!fwk::job::BackgroundJobMonitor::holdPasses(until))
        working = "the job monitor's pass";
    else if (adapter != nullptr && !adapter->holdUntilIdle(until))
        working = "the card event thread";
    else if (!dod::indications::DodAlertIndicationProvider::holdScans(until))
        working = "an alert scan";
    if (working == nullptr)
        return true;
    env::Trace::traceErrorFormat("%s: %s still works on the card or on a commit; the provider stays in place "
                                 "for the process's end",
                                 fl.name(), working);
    return false;
}

void smi13::releaseProcessEndHolds() {
    smi13::StorageAdapterFactory const factory = smi13::storageAdapterFactory.load();
    std::unique_ptr<fwk::dvapi::DeviceAdapterIntf> const adapter = factory != nullptr ? factory() : nullptr;
    dod::indications::DodAlertIndicationProvider::releaseScans();
    if (adapter != nullptr)
        adapter->releaseHold();
    fwk::job::BackgroundJobMonitor::releasePasses();
}

void smi13::unload(fwk::dvapi::DeviceAdapterIntf::Ending ending) {
    env::FunctionLogger fl("ProviderFacade::unload()");
    // No indication is built from here on: a listener call already running finishes without
    // delivering, and none starts one.
    ProviderFacade::setIsIndicationsEnabled(false);

    env::Trace::traceDebugFormat("%s:   Cleaning up Dispatchers", fl.name());
    ProviderFacade::deleteDispatchers(fl.name());

    // The job monitor commits repository changes: it stops before the distributor and the
    // repository go, and before the facades its passes call into.
    fwk::job::BackgroundJobMonitor::terminate();

    env::Trace::traceDebugFormat("%s:   Shutting down VexkitAdapter", fl.name());
    smi13::StorageAdapterFactory const factory = smi13::storageAdapterFactory.load();
    if (factory != nullptr)
        factory()->shutdown(ending);

    env::Trace::traceDebugFormat("%s:   Shutting down Repository and EventDistributor", fl.name());
    fwk::rep::EventDistributor::cleanup();
    fwk::rep::Repository::cleanup(ending == fwk::dvapi::DeviceAdapterIntf::Ending::PROCESS_ENDS
                                      ? fwk::rep::Repository::Fold::UNLESS_JOURNALLED
                                      : fwk::rep::Repository::Fold::ALWAYS);
}

void initializeNonQelaData() {
    env::FunctionLogger fl("ProviderFacade::initializeNonQelaData()");
    try {
        env::Trace::traceDebugFormat("%s:   Getting CIMOM ...", fl.name());
        cim::adap::CimomFacade* cimom = cim::adap::CimomFacade::getCimom();
        QVK_VERIFY(cimom != nullptr, fl.name(), "Invalid Cimom pointer");
        cim::adap::CimObjectPath path(env::OEM_NAMESPACE + ":RODAZU_ComputerSystem");
        path.setHost(env::System::getHostName());
        env::Trace::traceDebugFormat("%s:   Calling cimomInstances to CIMOM for class %s ...",
                                     fl.name(), path.toStr(false).c_str());
        std::unique_ptr<cim::adap::CimInstances> instances = cimom->cimomEnumInstances(path);
        env::Trace::traceDebugFormat("%s:   Call to cimomInstances to CIMOM complete.", fl.name());
        QVK_VERIFY(instances != nullptr, fl.name(), "Call returned NULL instList");
        env::Trace::traceDebugFormat("%s:   Got %d instances of class: %s", fl.name(),
                                     static_cast<int>(instances->size()), path.toStr(false).c_str());
        for (auto const& instance : *instances) {
            env::Trace::traceDebugFormat("%s:     Path = %s", fl.name(),
                                         instance->getObjectPath().toStr(false).c_str());
            smi13::dod::association::ExternalNamespaceProvider::addHostComputerSystem(*instance);
        }
    } catch (cim::adap::CimException& e) {
        env::Trace::traceErrorFormat("%s: caught CimException: %s", fl.name(), e.toStr().c_str());
    } catch (env::QelaException& e) {
        env::Trace::traceErrorFormat("%s: caught QelaException: %s", fl.name(), e.toStr().c_str());
    } catch (...) {
        env::Trace::traceErrorFormat("%s: caught unexpected exception", fl.name());
        throw cim::adap::CimException(fl.name(), cim::adap::CIM_STATUS_FAILED,
                                      cim::adap::UNEXPECTED_SYSTEM_EXCEPTION, __LINE__, __FILE__);
    }
}

} // namespace cim::prov
