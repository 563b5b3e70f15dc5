#include "cim/prov/smi13/dod/base/ControllerQuery.h"

#include "cim/prov/InstanceProvider.h"
#include "cim/prov/KeptValues.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/Request.h"
#include "cim/prov/smi13/DodConstant.h"
#include "env/Constants.h"
#include "env/Lasting.h"
#include "env/QelaException.h"
#include "env/SecureWipe.h"
#include "env/System.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/RepositoryObject.h"
#include "fwk/dtype/StringValue.h"
#include "vxk/dtype/BBU.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/VirtualDisk.h"

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace cim::prov::smi13::dod::base {

using cim::adap::CimValue;

namespace {

// The Controller objects of a few lookups, by OID, kept until a commit: every controller, those of
// an attribute's value, those of each SAS address asked that some controller has. One request
// names most of its elements by their controller (its address, its family), and each such lookup
// asks every controller's type list or index. The keys are the code's own lookups and the
// controllers' addresses (a lookup by address that finds no controller is not kept), so what
// clients ask cannot grow the table.
cim::prov::kit::KeptValues<std::string, std::vector<fwk::dtype::OID>>& keptControllerLists() {
    static auto& kept = env::lastingObject<cim::prov::kit::KeptValues<std::string, std::vector<fwk::dtype::OID>>>();
    return kept;
}

// What `ask()` answers, kept under `key` while no commit lands (under the read hold only, see
// KeptValues): the objects are found again by their OIDs, in the order `ask()` gave them. An
// empty answer is kept only when `keepEmpty` (a key of the code's own).
template <typename Ask>
ObjectList keptControllers(const std::string& key, bool keepEmpty, Ask&& ask) {
    // Outside the hold nothing is kept (KeptValues::get would only work the answer out): the
    // lookup's own list, as the repository gives it, without finding its objects again by OID.
    if (fwk::rep::repositoryReadDepth() == 0)
        return ask();
    std::shared_ptr<const std::vector<fwk::dtype::OID>> const oids = keptControllerLists().get(
        key,
        [&ask]() {
            ObjectList const asked = ask();
            std::vector<fwk::dtype::OID> found;
            for (fwk::dtype::RepositoryObject* controller : *asked)
                found.push_back(controller->getOID());
            return found;
        },
        [keepEmpty](const std::vector<fwk::dtype::OID>& found) { return keepEmpty || !found.empty(); });
    // No commit since the answer was kept: its objects are the ones the repository holds now.
    ObjectList list = ownedList(nullptr);
    for (fwk::dtype::OID const& oid : *oids)
        if (fwk::dtype::RepositoryObject* controller = fwk::rep::RepositoryQueryIntf::getInstance(oid, false))
            list->push_back(controller);
    return list;
}

} // namespace

ObjectList allControllers() {
    return keptControllers("all", true, []() {
        return ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(typeid(vxk::dtype::Controller)));
    });
}

ObjectList controllersWhere(int attributeId, long long value) {
    return keptControllers("where " + std::to_string(attributeId) + "=" + std::to_string(value), true, [&]() {
        fwk::dtype::IntegralValue const wanted(value);
        return ownedList(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(wanted, attributeId,
                                                                              typeid(vxk::dtype::Controller)));
    });
}

ObjectList controllersBySasAddress(const std::string& sasAddress) {
    return keptControllers("sas " + sasAddress, false, [&]() {
        fwk::dtype::StringValue const wanted(sasAddress.c_str());
        return ownedList(fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(wanted, ctrlattr::SAS_ADDRESS,
                                                                              typeid(vxk::dtype::Controller)));
    });
}

std::vector<vxk::dtype::InternalController*> systemsBySasAddress(const std::string& sasAddress) {
    std::vector<vxk::dtype::InternalController*> systems;
    ObjectList const records = controllersBySasAddress(sasAddress);
    for (fwk::dtype::RepositoryObject* record : *records) {
        auto* system = dynamic_cast<vxk::dtype::InternalController*>(record->getTopLevelSystem());
        if (system != nullptr && std::find(systems.begin(), systems.end(), system) == systems.end())
            systems.push_back(system);
    }
    return systems;
}

ObjectList controllersOfSystem(ObjectList list, fwk::dtype::TopLevelSystem* system) {
    list->remove_if([system](fwk::dtype::RepositoryObject* object) { return object->getTopLevelSystem() != system; });
    return list;
}

std::string keyText(const cim::adap::CimObjectPath& path, const std::string& name) {
    return path.getKey(name).getValue();
}

std::string keyTextOrEmpty(const cim::adap::CimObjectPath& path, const std::string& name) {
    CimValue const value = path.getKey(name);
    return value.isNul() ? std::string() : value.getValue();
}

std::string afterFirst(const std::string& text, char separator) {
    std::string::size_type const at = text.find(separator);
    return at == std::string::npos ? text : text.substr(at + 1);
}

vxk::dtype::Controller* asController(fwk::dtype::RepositoryObject* object, const char* context,
                                     const char* message) {
    auto* controller = dynamic_cast<vxk::dtype::Controller*>(object);
    QVK_VERIFY(controller != nullptr, context, message);
    return controller;
}

vxk::dtype::InternalController* controllerObjectOf(fwk::dtype::RepositoryObject* object,
                                                   const char* context, const char* message) {
    vxk::dtype::InternalController* root =
        object == nullptr ? nullptr : dynamic_cast<vxk::dtype::InternalController*>(object->getTopLevelSystem());
    QVK_VERIFY(root != nullptr, context, message);
    return root;
}

vxk::dtype::InternalController* controllerAgain(const fwk::dtype::OID& oid) {
    return dynamic_cast<vxk::dtype::InternalController*>(cim::prov::kit::RequestScope::resolve(oid));
}

std::string attrText(fwk::dtype::RepositoryObject* object, int id) {
    return object->getValueAttributeStr(id);
}

long long attrInt(fwk::dtype::RepositoryObject* object, int id) {
    return object->getValueAttributeInt(id);
}

std::optional<long long> attrIntIfAny(fwk::dtype::RepositoryObject* object, int id) {
    if (object->getAttribute(id) == nullptr)
        return std::nullopt;
    return object->getValueAttributeInt(id);
}

CimValue single(const std::string& text, cim::adap::CimValueType type) {
    return CimValue(text, type);
}

CimValue array(std::vector<std::string> texts, cim::adap::CimValueType type) {
    return CimValue(std::move(texts), type);
}

CimValue boolean(bool value) {
    return CimValue(value ? cim::adap::BOOLEAN_TRUE : cim::adap::BOOLEAN_FALSE, cim::adap::BOOLEAN);
}

std::string controllerElementName(fwk::dtype::RepositoryObject* controller) {
    std::string product = attrText(controller, ctrlattr::PRODUCT_NAME);
    if (product.empty())
        product = RAIDCONTROLLER;
    return product + "(" + attrText(controller, ctrlattr::PCI_BUS) + "," + attrText(controller, ctrlattr::PCI_DEVICE) +
           ")";
}

std::string rollUp(const std::vector<std::string>& summaries) {
    bool allOk = true;
    for (auto const& s : summaries) {
        if (s == OPERATIONALSTATUS_ERROR)
            return OPERATIONALSTATUS_ERROR;
        allOk = allOk && s == OPERATIONALSTATUS_OK;
    }
    return allOk ? OPERATIONALSTATUS_OK : OPERATIONALSTATUS_DEGRADED;
}

namespace {

// The roll-up of a controller's drives, volumes and enclosure elements: worked out from stored
// objects only, walking every one of them.
std::string workedOutPartsStatus(vxk::dtype::Controller* c) {
    std::vector<std::string> summaries;
    summaries.push_back(vxk::dtype::PhysicalDrive::getPhysicalDriveStatus(c));
    summaries.push_back(vxk::dtype::VirtualDisk::getVirtualDriveStatus(c));
    summaries.push_back(vxk::dtype::Enclosure::getEnclosureFanStatus(c));
    summaries.push_back(vxk::dtype::Enclosure::getEnclosurePowerSupplyStatus(c));
    summaries.push_back(vxk::dtype::Enclosure::getEnclosureAlarmstatus(c));
    summaries.push_back(vxk::dtype::Enclosure::getEnclosureTempratureSensorStatus(c));
    summaries.push_back(vxk::dtype::Enclosure::getEnclosureESMStatus(c));
    return rollUp(summaries);
}

// The parts' roll-ups kept between requests while no commit changes the repository.
cim::prov::kit::KeptValues<fwk::dtype::OID, std::string>& keptPartsStatuses() {
    static auto& kept = env::lastingObject<cim::prov::kit::KeptValues<fwk::dtype::OID, std::string>>();
    return kept;
}

// workedOutPartsStatus, kept until a commit.
std::string storedPartsStatus(vxk::dtype::Controller* c) {
    return *keptPartsStatuses().get(c->getOID(), [c]() { return workedOutPartsStatus(c); });
}

} // namespace

std::string rolledPartsStatus(vxk::dtype::Controller* c, bool withBattery) {
    // The battery is asked every time: it refreshes itself in place, without a commit. Rolling it
    // up with the other parts' roll-up gives what rolling up every summary at once gives.
    std::vector<std::string> summaries;
    if (withBattery)
        summaries.push_back(vxk::dtype::BBU::getBbuStatus(c));
    summaries.push_back(storedPartsStatus(c));
    return rollUp(summaries);
}

cim::adap::CimException updateFailed(const char* context) {
    return cim::adap::CimException(context, cim::adap::CIM_STATUS_FAILED, UPDATE_OPERATION_FAILED, __LINE__, __FILE__);
}

std::vector<cim::prov::kit::PropertyRow<ControllerSas>> lineServiceKeys(const char* classWord) {
    using Value = cim::prov::kit::Value;
    auto const sas = [](const ControllerSas& c) -> Value { return c.sas; };
    return {
        {"SystemCreationClassName", cim::adap::STRING,
         [](const ControllerSas&) -> Value { return cim::prov::kit::creationClassName("QuorvanHBA"); }},
        {"SystemName", cim::adap::STRING, sas},
        {"CreationClassName", cim::adap::STRING,
         [classWord](const ControllerSas&) -> Value { return cim::prov::kit::creationClassName(classWord); }},
        {"Name", cim::adap::STRING, sas},
    };
}

ControllerSas controllerSasOf(fwk::dtype::RepositoryObject* object, const char* context, const char* message) {
    return ControllerSas{attrText(asController(object, context, message), ctrlattr::SAS_ADDRESS)};
}

cim::prov::kit::ListenRow controllerListenRow(const char* providerName, ControllerFamily family) {
    std::function<bool(fwk::dtype::RepositoryObject*)> concerns;
    if (family != ControllerFamily::ANY)
        concerns = [family](fwk::dtype::RepositoryObject* object) {
            auto* controller = dynamic_cast<vxk::dtype::Controller*>(object);
            bool const line = controller != nullptr &&
                              attrInt(controller, ctrlattr::LIBTYPE) == vxk::dtype::Controller::LIBTYPE_QV;
            return controller != nullptr && line == (family == ControllerFamily::LINE);
        };
    return cim::prov::kit::ListenRow{
        providerName, &typeid(vxk::dtype::Controller), std::string(providerName) + " for controller configuration events",
        [](fwk::dtype::RepositoryObject* controller, const char*) { return attrText(controller, ctrlattr::SAS_ADDRESS); },
        concerns, nullptr};
}

SecretText::~SecretText() {
    env::secureWipe(value);
}

std::string systemClassName(bool controllerLine, bool isIT, const std::string& itWord) {
    std::string word = controllerLine ? QUORVANHBA : (isIT ? itWord : INTEGRATED_RAID);
    return env::VENDOR_STRING + UNDERSCORE + word;
}

std::string systemClassWord(vxk::dtype::InternalController* controller) {
    if (controller->isQVController())
        return QUORVANHBA;
    return controller->isITCtrlTLS() ? INITIATORTARGETCONTROLLER : INTEGRATEDRAIDCONTROLLER;
}

} // namespace cim::prov::smi13::dod::base
