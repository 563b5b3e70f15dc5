#ifndef VXK_DTYPE_INTERNALCONTROLLERSUPPORT_H
#define VXK_DTYPE_INTERNALCONTROLLERSUPPORT_H

// Internal to the controller object's sources: the facade look-up, the repository queries its
// operations repeat, and owning forms of the repository's query lists.
//
// Query results are the repository's own objects. They stay valid while the calling thread holds
// an update transaction (no other commit can run) or a fwk::rep::RepositoryReadLock; a read lock is
// never held across a command that commits, nor across the end of a transaction.
//
// Threads: stateless.

#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/JobComponent.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dtype/ValueAttribute.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/rep/ObjectLists.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/CardFunnel.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"

namespace vxk::dtype::ctrl {

// Status of an operation whose controller no facade serves (the adapter builds controller objects
// only for controllers a facade reported, so this shows a broken set-up).
constexpr uint32_t NO_FACADE_STATUS = 1;
// env::QelaException code of an object (or a base form) not found.
constexpr int OBJECT_NOT_FOUND = 2;
// env::QelaException code of an unexpected failure.
constexpr int UNEXPECTED = 1;

// Results several configuration operations answer: the library's statuses 12 and 24 as the
// provider reports them, and a pool the repository does not hold.
constexpr uint32_t RESULT_LIBRARY_12 = 4098;
constexpr uint32_t RESULT_POOL_NOT_FOUND = 4101;
constexpr uint32_t RESULT_LIBRARY_24 = 4112;
// A volume's settings asked of a pool or controller that has no default ones.
constexpr uint32_t RESULT_NO_DEFAULTS = 4113;

inline adap::VexKitFacade* facadeOf(uint32_t controllerId, char const* context) {
    adap::VexKitFacade* facade = adap::VexkitAdapter::getFacadeInstance(controllerId);
    if (facade == nullptr) env::Trace::traceErrorFormat("%s: no facade for controller %u", context, controllerId);
    return facade;
}

// Calls body(facade, controllerId) with this controller's facade; NO_FACADE_STATUS without one.
// The funnel of the controller operations: `context` (the operation's name, which outlives the
// call) is the caller the card funnel names when a command of the body breaks the lock rule
// (vxk/adap/CardFunnel.h).
template <typename Body>
uint32_t withFacade(InternalController& controller, char const* context, Body&& body) {
    adap::CardFunnel::Caller const caller(context);
    uint32_t const controllerId = controller.getControllerId();
    adap::VexKitFacade* facade = facadeOf(controllerId, context);
    return facade == nullptr ? NO_FACADE_STATUS : body(*facade, controllerId);
}

// Owning query answers that are never null (the repository may answer null for "none"):
// fwk/rep/ObjectLists.h.
using fwk::rep::ObjectList;
using fwk::rep::objectsWithInt;
using fwk::rep::objectsWithText;
using fwk::rep::ownedList;

inline ObjectList objectsOfType(fwk::dtype::TopLevelSystem* system, std::type_info const& type) {
    return ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, type));
}

// The Controller inventory objects of the controller id, over every system.
inline ObjectList controllersWithId(uint32_t controllerId) {
    return objectsWithInt(nullptr, static_cast<long long>(controllerId), Controller::KEY_CONTROLLER_ID,
                          typeid(Controller));
}

// The first Controller object of the controller id, cast and checked: an empty result fails the
// check `emptyMessage`, another class `castMessage`. Valid as long as query results are (above).
inline Controller* inventoryOf(uint32_t controllerId, char const* context, char const* emptyMessage,
                               char const* castMessage) {
    ObjectList list = controllersWithId(controllerId);
    QVK_VERIFY(!list->empty(), context, emptyMessage);
    auto* controller = dynamic_cast<Controller*>(list->front());
    QVK_VERIFY(controller != nullptr, context, castMessage);
    return controller;
}

// A list that owns its objects too: what the refresh operations return. Objects still in it when
// it goes are freed.
struct OwningListDeleter {
    void operator()(fwk::rep::RepositoryObjectList* list) const {
        for (fwk::dtype::RepositoryObject* object : *list) delete object;
        delete list;
    }
};
using OwnedObjects = std::unique_ptr<fwk::rep::RepositoryObjectList, OwningListDeleter>;

// Delivers every object of the list as a modification in the transaction, emptying the list; an
// object whose delivery throws is freed with the rest.
inline void deliverModifications(fwk::dvapi::TransactionId transaction, fwk::rep::RepositoryObjectList& list) {
    while (!list.empty()) {
        std::unique_ptr<fwk::dtype::RepositoryObject> object(list.front());
        list.pop_front();
        fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, object.get());
        object.release();
    }
}

// A configuration record as the facade allocates it for the caller.
struct ConfigDeleter {
    void operator()(_QV_CONFIG_DATA* config) const { delete[] reinterpret_cast<uint8_t*>(config); }
};
using OwnedConfig = std::unique_ptr<_QV_CONFIG_DATA, ConfigDeleter>;

// A new PhysicalDrive with the stored drive's OID, system and descriptor, filled from the drive
// information read now; null when the read fails.
std::unique_ptr<PhysicalDrive> refreshedDrive(adap::VexKitFacade& facade, uint32_t controllerId,
                                              fwk::dtype::RepositoryObject& drive, char const* context);

// A new job of class Job for this controller, numbered by the job counter (its OID is the number's
// decimal text) and delivered as a creation into the open transaction; answers the number's text,
// the job id the caller hands back.
template <typename Job>
std::string deliverNewJob(fwk::dvapi::TransactionId transaction, fwk::dtype::TopLevelSystem* system,
                          unsigned long long* numberOut = nullptr) {
    unsigned long long const number = fwk::dtype::JobComponent::getJobCounter();
    if (numberOut != nullptr) *numberOut = number;
    std::string const text = std::to_string(number);
    std::unique_ptr<Job> job(new Job(computl::Util::makeOid("", text.c_str()), system));
    job->addAttribute(fwk::dtype::JOB_ID_KEY, new fwk::dtype::IntegralValue(static_cast<long long>(number)));
    std::string jobId = job->getValueAttributeStr(fwk::dtype::JOB_ID_KEY);
    fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction, job.release());
    return jobId;
}

// The same for a job that runs on the logical drive `targetId`: the job carries the volume it
// affects and its starting state, which the job providers read.
template <typename Job>
std::string deliverNewVolumeJob(fwk::dvapi::TransactionId transaction, fwk::dtype::TopLevelSystem* system,
                                uint16_t targetId, unsigned long long* numberOut = nullptr) {
    unsigned long long const number = fwk::dtype::JobComponent::getJobCounter();
    if (numberOut != nullptr) *numberOut = number;
    std::string const text = std::to_string(number);
    std::unique_ptr<Job> job(
        new Job(computl::Util::makeOid("", text.c_str()), static_cast<unsigned int>(number), targetId, system));
    std::string jobId = job->getValueAttributeStr(fwk::dtype::JOB_ID_KEY);
    fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(transaction, job.release());
    return jobId;
}

// True when the object holds a non-zero integer under the key.
inline bool flagOf(fwk::dtype::RepositoryObject& object, int key) {
    fwk::dtype::ValueAttribute* value = object.getValueAttributePermissive(key);
    return value != nullptr && value->getIntValue() != 0;
}

}  // namespace vxk::dtype::ctrl

#endif  // VXK_DTYPE_INTERNALCONTROLLERSUPPORT_H
