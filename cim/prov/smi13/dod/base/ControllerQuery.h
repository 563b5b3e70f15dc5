#ifndef CIM_PROV_SMI13_DOD_BASE_CONTROLLERQUERY_H
#define CIM_PROV_SMI13_DOD_BASE_CONTROLLERQUERY_H

// The look-ups and small value builders the controller providers share: the Controller objects
// of the repository (all, of one library family or personality, by SAS address), the text of a
// request path's key, the checked casts from a repository object to its Controller and to the
// controller object, and the property values every controller class writes the same way.
//
// Lists are new and owned by the caller; the objects in them stay the repository's and are valid
// while the caller holds a fwk::rep::RepositoryReadLock. Failed checks throw env::QelaException
// code 1 through QVK_VERIFY with the caller's context and message.
//
// Threads: stateless; safe for concurrent use.

#include "cim/adap/CimException.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimValue.h"
#include "cim/prov/ProviderKit.h"
#include "env/Trace.h"
#include "fwk/dtype/OID.h"
#include "fwk/rep/ObjectLists.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/dtype/ControllerAttributes.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fwk::dtype {
class RepositoryObject;
} // namespace fwk::dtype

namespace vxk::dtype {
class Controller;
class InternalController;
} // namespace vxk::dtype

namespace cim::prov {
class InstanceProvider;
namespace smi13::dod::base {

using fwk::rep::ObjectList;

// Controller attribute ids the controller providers read (vxk::dtype::Controller's table).
namespace ctrlattr = vxk::dtype::ctrlattr;

// The one message of every failed controller ModifyInstance.
inline constexpr char UPDATE_OPERATION_FAILED[] = "update operation failed";

// The CimException of a failed controller ModifyInstance, with `context` (the logger's name).
cim::adap::CimException updateFailed(const char* context);

// Runs the body of a controller ModifyInstance: a CimException the body raised passes unchanged;
// every other failure is traced and leaves as updateFailed(context).
template <typename Body>
auto guardedUpdate(const char* context, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (cim::adap::CimException&) {
        throw;
    } catch (env::QelaException& e) {
        env::Trace::traceDebugFormat("%s: caught QelaException: %s", context, e.toStr().c_str());
    } catch (...) {
        env::Trace::traceDebugFormat("%s: caught unexpected exception", context);
    }
    throw updateFailed(context);
}

// Personalities (Controller attribute 248).
constexpr long long PERSONALITY_CONTROLLER_LINE = 1;
constexpr long long PERSONALITY_INTEGRATED_RAID = 2;
constexpr long long PERSONALITY_INITIATOR_TARGET = 3;

// A list owned by the caller; a null query answer becomes an empty list (fwk/rep/ObjectLists.h).
using fwk::rep::ownedList;
// Under the repository's read hold the three lookups below answer from what the first such lookup
// found since the last commit (the objects found again by their OIDs), so that a request that
// names many elements by their controller does not ask every controller's index each time.
// Every Controller object of the repository.
ObjectList allControllers();
// The Controller objects whose integer attribute `attributeId` equals `value`.
ObjectList controllersWhere(int attributeId, long long value);
// The Controller objects whose SAS address (attribute 153) equals `sasAddress`.
ObjectList controllersBySasAddress(const std::string& sasAddress);
// The controller objects (top-level systems) of the Controller objects of that SAS address, each
// once, in the order the repository lists them: what looks up an element named by its controller's
// address searches these systems only, never every controller's elements.
std::vector<vxk::dtype::InternalController*> systemsBySasAddress(const std::string& sasAddress);
// The objects of `list` whose top-level system is `system`, in their order: what a listing within
// one system keeps of a listing of every controller.
ObjectList controllersOfSystem(ObjectList list, fwk::dtype::TopLevelSystem* system);

// A class with one instance per controller, named by the controller's SAS address (what its key
// codec leaves of the key): byKey() answers the controllers of that address, of any family, and
// all() every controller, those whose integer attribute `attributeId` equals `value`, or what
// `list` answers. A class with an enumeration of its own overrides all().
template <typename Snapshot>
class ControllerRowProvider : public cim::prov::kit::RowProvider<Snapshot> {
public:
    using ControllerList = ObjectList (*)();

    ControllerRowProvider(cim::prov::ProviderFacade* dispatcher, cim::prov::kit::ClassRows<Snapshot> rows)
        : cim::prov::kit::RowProvider<Snapshot>(dispatcher, rows) {}
    ControllerRowProvider(cim::prov::ProviderFacade* dispatcher, cim::prov::kit::ClassRows<Snapshot> rows,
                          int attributeId, long long value)
        : cim::prov::kit::RowProvider<Snapshot>(dispatcher, rows), m_Attribute(attributeId), m_Value(value) {}
    ControllerRowProvider(cim::prov::ProviderFacade* dispatcher, cim::prov::kit::ClassRows<Snapshot> rows,
                          ControllerList list)
        : cim::prov::kit::RowProvider<Snapshot>(dispatcher, rows), m_List(list) {}

protected:
    ObjectList all() override {
        if (m_List != nullptr)
            return m_List();
        return m_Attribute < 0 ? allControllers() : controllersWhere(m_Attribute, m_Value);
    }
    ObjectList byKey(const cim::prov::kit::ParsedKey& key) override { return controllersBySasAddress(key.head); }
    // The controllers a Name of `values` names that the class lists (a key names any controller
    // of that address, the class lists those of its family): an association's far end found
    // from the root.
    ObjectList relatedBy(const std::string& property, const std::vector<std::string>& values,
                         const fwk::dtype::OID&) override {
        ObjectList named = this->namedByKeys(property, values);
        if (named == nullptr)
            return named;
        ObjectList const listed = all();
        named->remove_if([&listed](fwk::dtype::RepositoryObject* object) {
            return std::find(listed->begin(), listed->end(), object) == listed->end();
        });
        return named;
    }

private:
    ControllerList const m_List = nullptr;
    int const m_Attribute = -1;
    long long const m_Value = 0;
};

// The text of the path's key `name`; a path without it throws env::QelaException code 1 (the
// CimValue's "Attempt to get single value on uninitialized CimValue ...").
std::string keyText(const cim::adap::CimObjectPath& path, const std::string& name);
// As keyText, but the empty text when the path has no such key.
std::string keyTextOrEmpty(const cim::adap::CimObjectPath& path, const std::string& name);
// The text after the first `separator`; the whole text when there is none.
std::string afterFirst(const std::string& text, char separator);

// The object as a Controller; a null or other object fails QVK_VERIFY(context, message).
vxk::dtype::Controller* asController(fwk::dtype::RepositoryObject* object, const char* context,
                                     const char* message);
// The object's top-level system as the controller object; fails QVK_VERIFY(context, message).
vxk::dtype::InternalController* controllerObjectOf(fwk::dtype::RepositoryObject* object,
                                                   const char* context, const char* message);

// The controller object of `oid` as the repository holds it now, or null once it is deleted. A
// step that runs after the read hold finds its controller again with it before it asks the card.
vxk::dtype::InternalController* controllerAgain(const fwk::dtype::OID& oid);

// A deferred step (InstanceProvider::deferNonKeyAttributes) that asks the card once the read hold
// is released, so that no card command waits under the repository's locks: `read(controller,
// properties)` runs on the controller object of `controllerOid`, found again then. It must use
// only what the hold copied into it besides the controller. When the controller has been deleted
// meanwhile it does not run, and the properties it would add are left out.
template <typename Read>
cim::prov::InstanceProvider::DeferredProperties afterTheHold(const fwk::dtype::OID& controllerOid, Read read) {
    return [controllerOid, read](cim::adap::CimPropertyMap& properties) mutable {
        if (vxk::dtype::InternalController* controller = controllerAgain(controllerOid))
            read(*controller, properties);
    };
}

// Attribute text and integer (a missing attribute throws the repository's lookup failure).
std::string attrText(fwk::dtype::RepositoryObject* object, int id);
long long attrInt(fwk::dtype::RepositoryObject* object, int id);
// The integer attribute when the object has it (a method target copies what only some of its
// methods read, and each of those fails on its own when it is absent).
std::optional<long long> attrIntIfAny(fwk::dtype::RepositoryObject* object, int id);

// One-valued and array values.
cim::adap::CimValue single(const std::string& text, cim::adap::CimValueType type);
cim::adap::CimValue array(std::vector<std::string> texts, cim::adap::CimValueType type);
// BOOLEAN "TRUE" / "FALSE".
cim::adap::CimValue boolean(bool value);

// "<product>(<bus>,<device>)", or "RAID Controller(<bus>,<device>)" for an empty product name.
std::string controllerElementName(fwk::dtype::RepositoryObject* controller);
// Rolled status of "2"/"3"/"6" summaries: "2" when all are "2", else "6" when any is "6",
// else "3".
std::string rollUp(const std::vector<std::string>& summaries);
// rollUp of the summaries of the controller's parts: its battery (when `withBattery`), drives,
// volumes and its enclosures' fans, power supplies, alarms, temperature sensors and modules, all
// asked before any is compared (under the read hold). The roll-up of the parts other than the
// battery is kept between requests while the repository's change count stays what it was worked
// out at (one count's roll-ups, of every controller asked, kept at a time; safe for concurrent
// requests); the battery, which refreshes itself without a commit, is asked every time.
std::string rolledPartsStatus(vxk::dtype::Controller* controller, bool withBattery);

// Sets or clears bit `bit` of a settings byte.
inline void setBit(unsigned char& byte, int bit, bool on) {
    byte = static_cast<unsigned char>(on ? (byte | (1u << bit)) : (byte & ~(1u << bit)));
}

// A secret a client passed (security key, key identifier, pass phrase): wiped when it goes out of
// scope, on every path. Its text goes to the controller object only, never to a trace.
class SecretText {
public:
    SecretText() = default;
    ~SecretText();
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    std::string value;
};

// The snapshot of the controller-keyed classes that show only the controller's SAS address.
struct ControllerSas {
    std::string sas;
};

// The method frame of the controller services: any failure answers "4", traced as one ERROR
// text that says nothing of its cause (the services handle secrets).
inline constexpr cim::prov::kit::FailurePolicy SERVICE_FRAME_FAILURE =
    cim::prov::kit::catching().cimAt(env::TRACE_ERROR).qelaAt(env::TRACE_ERROR).otherAt(env::TRACE_ERROR)
        .answering("4").asOneText("Caught QELA Exception.....");
// The method frame of the controller services that trace a failure's cause: a CIM failure
// (ERROR) or a repository one (DEBUG) answers "4"; anything else leaves as CIM status 1
// "unexpected exception".
inline constexpr cim::prov::kit::FailurePolicy SERVICE_CAUSE_FAILURE =
    cim::prov::kit::catching().cimAt(env::TRACE_ERROR).qelaAt(env::TRACE_DEBUG).otherAt(env::TRACE_DEBUG)
        .answering("4").otherAs("unexpected exception");

// The four key rows of a service of a controller-line system: SystemCreationClassName
// QVK_QuorvanHBA, SystemName and Name the SAS address, CreationClassName "<vendor>_<classWord>".
// The caller keeps the rows (they borrow `classWord`) for as long as its ClassRows views them.
std::vector<cim::prov::kit::PropertyRow<ControllerSas>> lineServiceKeys(const char* classWord);
// The SAS address attribute of Controller `object`; a non-controller fails with `message`.
ControllerSas controllerSasOf(fwk::dtype::RepositoryObject* object, const char* context, const char* message);
// A `Snapshot` holding only its key, the `sas` of controllerSasOf(object): a class's key snapshot
// when its instance is named by the controller's SAS address alone.
template <typename Snapshot>
Snapshot controllerSasKeyOf(fwk::dtype::RepositoryObject* object, const char* context, const char* message) {
    Snapshot snapshot;
    snapshot.sas = controllerSasOf(object, context, message).sas;
    return snapshot;
}

// What a ControllerSas snapshot names when its object is not a controller: the step and the
// check's message (each class's own texts).
struct SasCheck {
    const char* context;
    const char* message;
};

// A ControllerRowProvider whose rows read only the controller's SAS address: its snapshot is
// controllerSasOf(object) under the class's SasCheck. The controllers it lists are chosen as
// ControllerRowProvider's constructors say (all, by attribute value, or a named list); a class
// with an enumeration of its own overrides all().
class ControllerSasProvider : public ControllerRowProvider<ControllerSas> {
public:
    template <typename... Selection>
    ControllerSasProvider(cim::prov::ProviderFacade* dispatcher, cim::prov::kit::ClassRows<ControllerSas> rows,
                          SasCheck check, Selection... selection)
        : ControllerRowProvider<ControllerSas>(dispatcher, rows, selection...), m_Check(check) {}

protected:
    ControllerSas snapshot(fwk::dtype::RepositoryObject* object, cim::prov::kit::Request&) override {
        return controllerSasOf(object, m_Check.context, m_Check.message);
    }

private:
    SasCheck const m_Check;
};

// Which controllers a controller class's lifecycle indications are about.
enum class ControllerFamily { ANY, LINE, NOT_LINE };

// The listen row of a controller class: registered for the Controller objects as "<provider> for
// controller configuration events", about the controllers of `family`, the SAS address as the
// identifying text.
cim::prov::kit::ListenRow controllerListenRow(const char* providerName, ControllerFamily family);

// Class name of the controller's own system class: the vendor prefix, "_" and "QuorvanHBA" for
// the controller line, else `itWord` when `isIT`, else "IntegratedRAID".
std::string systemClassName(bool controllerLine, bool isIT, const std::string& itWord);
// "QuorvanHBA", "InitiatorTargetController" or "IntegratedRAIDController" for the controller.
std::string systemClassWord(vxk::dtype::InternalController* controller);

} // namespace smi13::dod::base
} // namespace cim::prov

#endif // CIM_PROV_SMI13_DOD_BASE_CONTROLLERQUERY_H
