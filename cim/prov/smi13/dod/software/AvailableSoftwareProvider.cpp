/*
 * Presents controllers that have a pending image component as available software, named by the
 * controller's SAS address. One family provider does the work, and three thin subclasses each pass
 * it a constant description of their class name and of the attribute value that selects their
 * controllers. For a listing, all() picks the controllers and snapshot() turns each into the text
 * the property rows read; for a single key, byKey() finds the controller by address.
 */
#include "cim/prov/smi13/dod/software/AvailableSoftwareProvider.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"

namespace cim::prov::smi13::dod::software {

namespace kit = cim::prov::kit;
namespace base = cim::prov::smi13::dod::base;

namespace {

const kit::KeyCodec AVAILABLE_KEY{"InstanceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

// The rows are built during static initialisation: literals only, no texts of DodConstant.h.
const kit::PropertyRow<AvailableSoftware> AVAILABLE_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const AvailableSoftware& a) -> kit::Value { return a.sas; }},
};
// SystemIdentity is the address plus a suffix: the address "A" gives "A_Pending", while InstanceID
// stays "A".
const kit::PropertyRow<AvailableSoftware> AVAILABLE_PROPERTIES[] = {
    {"ElementName", cim::adap::STRING, kit::constant("Available Software")},
    {"SystemIdentity", cim::adap::STRING, [](const AvailableSoftware& a) -> kit::Value { return a.sas + "_Pending"; }},
};

// This family is selected by LIBTYPE, the two below by PERSONALITY.
const AvailableSoftwareFamily LINE_AVAILABLE{"AvailableSoftwareProvider", "AvailableSoftware", base::ctrlattr::LIBTYPE, 0,
                                             false};
const AvailableSoftwareFamily INTEGRATED_AVAILABLE{"IntegratedAvailableSoftwareProvider", "IntegratedAvailableSoftware",
                                                   base::ctrlattr::PERSONALITY, base::PERSONALITY_INTEGRATED_RAID, false};
// The one family that has tracesPending set, so it alone writes the trace in all().
const AvailableSoftwareFamily INITIATOR_TARGET_AVAILABLE{"InitiatorTargetAvailableSoftwareProvider",
                                                         "InitiatorTargetAvailableSoftware", base::ctrlattr::PERSONALITY,
                                                         base::PERSONALITY_INITIATOR_TARGET, true};

} // namespace

// The base is built before m_Family, so its arguments must come from the parameter, not from the
// member. The subclasses pass constants that last as long as the program.
AvailableSoftwareFamilyProvider::AvailableSoftwareFamilyProvider(cim::prov::ProviderFacade* dispatcher,
                                                                 const AvailableSoftwareFamily& family)
    : RowProvider(dispatcher, {family.providerName, family.classWord, AVAILABLE_KEY, kit::rows(AVAILABLE_KEYS),
                               kit::rows(AVAILABLE_PROPERTIES)}),
      m_Family(family) {}

AvailableSoftwareFamilyProvider::~AvailableSoftwareFamilyProvider() = default;

kit::ObjectList AvailableSoftwareFamilyProvider::all() {
    // Kept in a local string because the c_str() pointers used in the loop are valid only while it
    // lives.
    std::string const step = kit::stepName(m_Family.providerName, "getMappedObjectList");
    kit::ObjectList list = std::make_unique<fwk::rep::RepositoryObjectList>();
    base::ObjectList controllers = base::controllersWhere(m_Family.familyAttribute, m_Family.familyValue);
    for (fwk::dtype::RepositoryObject* object : *controllers) {
        // The returned controller is not used; the call is there for its type check, made before
        // any attribute is read.
        base::asController(object, step.c_str(), "dynamic cast on Controller is failed");
        // The count only decides whether a controller appears: 0 leaves it out, while 1 and 3 both
        // give exactly one instance.
        if (base::attrInt(object, base::ctrlattr::PENDING_IMAGE_COMPONENT_COUNT) == 0)
            continue;
        if (m_Family.tracesPending)
            env::Trace::traceDebugFormat("%s - pendingPackage->numElements() != 0", step.c_str());
        list->push_back(object);
    }
    return list;
}

// Resolves by address alone; the family and the pending count are conditions of all().
kit::ObjectList AvailableSoftwareFamilyProvider::byKey(const kit::ParsedKey& key) {
    return base::controllersBySasAddress(key.head);
}

// Reads just the SAS address, since both computed properties derive from it.
AvailableSoftware AvailableSoftwareFamilyProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    std::string const step = kit::stepName(m_Family.providerName, "populateNonKeyAttributes");
    return AvailableSoftware{base::attrText(
        base::asController(object, step.c_str(), "dynamic_cast on Controller Object is failed"),
        base::ctrlattr::SAS_ADDRESS)};
}

AvailableSoftwareProvider::AvailableSoftwareProvider(cim::prov::ProviderFacade* dispatcher)
    : AvailableSoftwareFamilyProvider(dispatcher, LINE_AVAILABLE) {}

IntegratedAvailableSoftwareProvider::IntegratedAvailableSoftwareProvider(cim::prov::ProviderFacade* dispatcher)
    : AvailableSoftwareFamilyProvider(dispatcher, INTEGRATED_AVAILABLE) {}

InitiatorTargetAvailableSoftwareProvider::InitiatorTargetAvailableSoftwareProvider(cim::prov::ProviderFacade* dispatcher)
    : AvailableSoftwareFamilyProvider(dispatcher, INITIATOR_TARGET_AVAILABLE) {}

} // namespace cim::prov::smi13::dod::software
