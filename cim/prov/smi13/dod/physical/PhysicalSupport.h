#ifndef CIM_PROV_SMI13_DOD_PHYSICAL_PHYSICALSUPPORT_H
#define CIM_PROV_SMI13_DOD_PHYSICAL_PHYSICALSUPPORT_H

// What the enclosure, module, slot and backplane providers share: the stored objects they walk,
// the controller an object belongs to, the enclosure attribute names they read, and the display
// name of a firmware identity.
//
// Threads: plain functions; the queries run under the caller's read hold.

#include "cim/adap/CimObjectPath.h"
#include "cim/prov/ProviderKit.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/rep/ObjectLists.h"
#include "vxk/dtype/EnclosureAttributes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vxk::dtype {
class Controller;
class Enclosure;
class InternalController;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::physical {

using fwk::rep::ObjectList;

// Runs the body of an update request and returns the path it answers. A CimException passes on
// unchanged; an env::QelaException is traced at ERROR ("<step>: Exception: <its text>") and leaves
// as CimException code 1 keeping its texts; anything else passes on unchanged.
std::unique_ptr<cim::adap::CimObjectPath> physicalUpdate(
    const char* step, const std::function<std::unique_ptr<cim::adap::CimObjectPath>()>& body);

// A refused modification: an ERROR trace "<step>: <why>" and a CimException code 1 with `why` as
// its message, so that the client sees which refusal it was.
[[noreturn]] void refuseUpdate(const char* step, const std::string& why);

// The enclosure attributes, reached as in vxk.
namespace enclattr = vxk::dtype::enclattr;

// Every stored object of the class, in the repository's order; never null. While an
// EnclosuresOfSystem is open on the calling thread, the enclosures of its system only.
ObjectList allEnclosures();
// Scopes allEnclosures() on the calling thread to the enclosures of one system while it lives, so
// that a class whose elements are made from every enclosure (an element of no system of its own)
// makes those of that system only: the far ends of an association's root. Nests; the innermost
// counts.
class EnclosuresOfSystem {
public:
    explicit EnclosuresOfSystem(fwk::dtype::TopLevelSystem* system);
    ~EnclosuresOfSystem();
    EnclosuresOfSystem(const EnclosuresOfSystem&) = delete;
    EnclosuresOfSystem& operator=(const EnclosuresOfSystem&) = delete;

private:
    fwk::dtype::TopLevelSystem* const m_Outer;
};
ObjectList allBackplanes();
// The objects of `type` whose integer attribute `key` is `value`, within `system` (null: all).
using fwk::rep::objectsWithInt;

// The object's top-level system as a controller object; fails the check `message` when it is none.
// The object as an Enclosure; fails the check `message` for another object.
vxk::dtype::Enclosure* asEnclosure(fwk::dtype::RepositoryObject* object, const char* context, const char* message);

vxk::dtype::InternalController* controllerOf(fwk::dtype::RepositoryObject* object, const char* context,
                                             const char* message);
// The SAS address of the controller; empty when no Controller object carries its id. Looked up
// once per request (the request's SLOT_SAS_ADDRESS).
std::string sasOf(vxk::dtype::InternalController* controller);
// "QuorvanHBA", "InitiatorTargetController" or "IntegratedRAID": the word of the controller's
// system class in the module and backplane keys (not the integrated-RAID controller's class word).
std::string systemClassWordOf(vxk::dtype::InternalController* controller);
// The first Controller object of `sas`, null when none; another first object fails `message`.
vxk::dtype::Controller* controllerBySas(const std::string& sas, const char* context, const char* message);

// The signed number that begins `text` (leading blanks, a sign, digits; 0 without one).
long long leadingNumber(const std::string& text);

// The status codes of an enclosure's enclosure-services modules, in module order.
std::vector<long long> moduleStatuses(fwk::dtype::RepositoryObject* enclosure);
using fwk::dtype::textsOf;

// "<OEM> <adapter word> [<serial><between>]<tail>": the display name of a firmware identity. The
// adapter word is that of the controller line or of the other families; a serial number of
// exactly "none" is left out with its separator.
std::string firmwareName(bool controllerLine, const std::string& serial, const std::string& between,
                         const std::string& tail);

} // namespace cim::prov::smi13::dod::physical

#endif // CIM_PROV_SMI13_DOD_PHYSICAL_PHYSICALSUPPORT_H
