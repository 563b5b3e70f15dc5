/*
 * Gives the physical providers their common repository lookups, controller checks, display names
 * and update error handling. The list queries pass through owned(), so callers can use a result
 * without testing for null. The only state is a per-thread system pointer, set and restored by
 * EnclosuresOfSystem and read by allEnclosures().
 */
#include "cim/prov/smi13/dod/physical/PhysicalSupport.h"

#include "cim/adap/CimException.h"
#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/Constants.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/TupleAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Backplane.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/InternalController.h"

#include <typeinfo>

namespace cim::prov::smi13::dod::physical {

namespace {

// Takes ownership of the raw list; a null list becomes an empty one, which keeps the promise that
// a listing is never null.
ObjectList owned(fwk::rep::RepositoryObjectList* list) {
    return list != nullptr ? ObjectList(list) : std::make_unique<fwk::rep::RepositoryObjectList>();
}

} // namespace

namespace {

// The system the calling thread's enclosure listings are scoped to; null: none. A plain pointer:
// a thread-local object with a destructor would keep the library from being unloaded.
thread_local fwk::dtype::TopLevelSystem* t_EnclosureSystem = nullptr;

} // namespace

// The initializer saves the previous system before the body replaces it. A null `system` lifts an
// outer restriction while this object lives.
EnclosuresOfSystem::EnclosuresOfSystem(fwk::dtype::TopLevelSystem* system) : m_Outer(t_EnclosureSystem) {
    t_EnclosureSystem = system;
}

// Restoring relies on scopes closing in reverse order on the thread that opened them: with A
// outside and B inside, closing B brings back A, and closing A brings back its predecessor.
EnclosuresOfSystem::~EnclosuresOfSystem() { t_EnclosureSystem = m_Outer; }

ObjectList allEnclosures() {
    if (t_EnclosureSystem != nullptr)
        return owned(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(t_EnclosureSystem, typeid(vxk::dtype::Enclosure)));
    return owned(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Enclosure)));
}

ObjectList allBackplanes() {
    return owned(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Backplane)));
}

vxk::dtype::Enclosure* asEnclosure(fwk::dtype::RepositoryObject* object, const char* context, const char* message) {
    // A null object also yields null from the cast and fails the same check.
    auto* enclosure = dynamic_cast<vxk::dtype::Enclosure*>(object);
    QVK_VERIFY(enclosure != nullptr, context, message);
    return enclosure;
}

vxk::dtype::InternalController* controllerOf(fwk::dtype::RepositoryObject* object, const char* context,
                                             const char* message) {
    // `object` itself must not be null; only its top-level system is checked.
    auto* controller = dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, context, message);
    return controller;
}

std::string sasOf(vxk::dtype::InternalController* controller) { return diskdrivelite::sasAddressOf(controller); }

std::string systemClassWordOf(vxk::dtype::InternalController* controller) {
    // Tested first, so a controller for which both questions are true counts as "QuorvanHBA".
    if (controller->isQVController())
        return "QuorvanHBA";
    return controller->isITCtrlTLS() ? "InitiatorTargetController" : "IntegratedRAID";
}

vxk::dtype::Controller* controllerBySas(const std::string& sas, const char* context, const char* message) {
    ObjectList const found = base::controllersBySasAddress(sas);
    // An unknown address is an ordinary answer and gives null, whereas a first object of the wrong
    // type fails the check.
    if (found->empty())
        return nullptr;
    auto* controller = dynamic_cast<vxk::dtype::Controller*>(found->front());
    QVK_VERIFY(controller != nullptr, context, message);
    return controller;
}

long long leadingNumber(const std::string& text) { return env::System::stringToLongLong(text); }

std::vector<long long> moduleStatuses(fwk::dtype::RepositoryObject* enclosure) {
    std::vector<long long> statuses;
    fwk::dtype::CollectionAttribute* list = enclosure->getCollectionAttribute(enclattr::SIM_STATUS);
    if (list == nullptr)
        return statuses;
    fwk::dtype::CollectionIterator it = list->iterator();
    while (it.hasNext()) {
        fwk::dtype::TupleAttribute* module = it.nextTuple();
        // A null entry is recorded as 0 instead of being skipped, so positions still match the
        // modules: 1, null, 2 gives {1, 0, 2}.
        statuses.push_back(module != nullptr ? module->getIntValue(enclattr::SIM_VAL) : 0);
    }
    return statuses;
}

std::string firmwareName(bool controllerLine, const std::string& serial, const std::string& between,
                         const std::string& tail) {
    std::string name = env::OEM + " " + (controllerLine ? SAS_QV_ADAPTER : SAS_IRIT_ADAPTER) + " ";
    // Only the exact text "none" is dropped. Serial "123", separator "-" and tail "T" end in
    // "123-T", with "none" just in "T"; an empty serial still leaves the separator.
    if (serial != "none")
        name += serial + between;
    return name + tail;
}

void refuseUpdate(const char* step, const std::string& why) {
    env::Trace::traceErrorFormat("%s: %s", step, why.c_str());
    // __LINE__ and __FILE__ point to this helper, so `step` is what identifies the refusing
    // operation.
    throw cim::adap::CimException(step, cim::adap::CIM_STATUS_FAILED, why, __LINE__, __FILE__);
}

std::unique_ptr<cim::adap::CimObjectPath> physicalUpdate(
    const char* step, const std::function<std::unique_ptr<cim::adap::CimObjectPath>()>& body) {
    try {
        return body();
    } catch (env::QelaException& e) {
        // Rethrowing with a bare throw keeps the original exception object. Without this test a
        // refusal from refuseUpdate() would be traced a second time and wrapped in another
        // CimException.
        if (dynamic_cast<cim::adap::CimException*>(&e) != nullptr)
            throw;  // already a CIM answer
        env::Trace::traceErrorFormat("%s: Exception: %s", step, e.getErrorString().c_str());
        throw cim::adap::CimException(cim::adap::CIM_STATUS_FAILED, e);
    }
}

} // namespace cim::prov::smi13::dod::physical
