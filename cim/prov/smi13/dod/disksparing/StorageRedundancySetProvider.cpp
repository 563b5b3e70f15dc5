/*
 * Builds descriptions of hot-spare redundancy sets on request, from the controllers, drive groups,
 * pools and spares in the repository. all and allOf choose controllers and hand them to setsOf,
 * while byKey resolves a single InstanceID. Both routes end in addGlobalSets and addLocalSet,
 * which compose the ids that byKey takes apart, so building and parsing must stay in step. The row
 * tables map a finished RedundancySetDetails to its CIM properties. New sets stay under a guard
 * while they are built, and a normal return has to release it first.
 */
#include "cim/prov/smi13/dod/disksparing/StorageRedundancySetProvider.h"

#include "cim/prov/smi13/DodConstant.h"
#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/base/RequestDetails.h"
#include "cim/prov/smi13/dod/blockservices/IntegratedSupport.h"
#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "cim/prov/smi13/dod/disksparing/SpareSupport.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Array.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"
#include "vxk/dtype/Pool.h"
#include "vxk/dtype/Spare.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace cim::prov::smi13::dod::disksparing {

namespace kit = cim::prov::kit;
namespace dl = cim::prov::smi13::dod::diskdrivelite;
using vxk::dtype::Controller;
using vxk::dtype::InternalController;
using vxk::dtype::Spare;

namespace {

// "InstanceID", taken apart by the class itself; a path without it fails as reading a null value.
const kit::KeyCodec REDUNDANCY_SET_KEY{"InstanceID", kit::KeyForm::TEXT, "", kit::SILENT_REFUSAL};

using SetRow = kit::PropertyRow<RedundancySetDetails>;
// clang-format off
const SetRow REDUNDANCY_SET_KEYS[] = {
    {"InstanceID", cim::adap::STRING, [](const RedundancySetDetails& s) -> kit::Value { return s.instanceId; }},
};
// The constant rows hold for local and global sets alike. The others only hand on texts that
// addLocalSet and addGlobalSets have already filled in, so nothing is looked up in the repository
// here.
const SetRow REDUNDANCY_SET_PROPERTIES[] = {
    {"RedundancyStatus",    cim::adap::UINT16, [](const RedundancySetDetails& s) -> kit::Value { return s.redundancyStatus; }},
    {"TypeOfSet",           cim::adap::UINT16, kit::constantList({"5"})},
    {"MinNumberNeeded",     cim::adap::UINT32, kit::constant("1")},
    {"MaxNumberSupported",  cim::adap::UINT32, kit::constant("0")},
    {"ComputerSystem_Name", cim::adap::STRING, [](const RedundancySetDetails& s) -> kit::Value { return s.systemName; }},
    {"ElementName",         cim::adap::STRING, [](const RedundancySetDetails& s) -> kit::Value { return s.elementName; }},
    // No member: the empty value (NUL), present all the same.
    {"OtherInstanceId",     cim::adap::STRING, [](const RedundancySetDetails& s) -> kit::Value { return kit::Value::list(s.others); }},
};
// clang-format on

const kit::ClassRows<RedundancySetDetails> REDUNDANCY_SET_ROWS{"StorageRedundancySetProvider", "StorageRedundancySet",
                                                               REDUNDANCY_SET_KEY, kit::rows(REDUNDANCY_SET_KEYS),
                                                               kit::rows(REDUNDANCY_SET_PROPERTIES)};

// The global kinds in the order their sets are listed, with their ElementName.
struct GlobalKind {
    // Must match the spelling used by kindsOfMixFlags and driveIsOfKind. It is also the part of
    // the InstanceID after the address, which byKey passes back to pick the row.
    const char* kind;
    const char* elementName;
};
// addGlobalSets walks this table, so the order of the rows is the order of its output, with Global
// last. There is no DFF row, although driveIsOfKind knows that kind.
const GlobalKind GLOBAL_KINDS[] = {
    {"HDD", "Global Rotational Redundancy Set"},        {"SSD", "Global SSD Redundancy Set"},
    {"SAS", "Global SAS Redundancy Set"},               {"SATA", "Global SATA Redundancy Set"},
    {"SASHDD", "Global SAS Rotational Redundancy Set"}, {"SATAHDD", "Global SATA Rotational Redundancy Set"},
    {"SASSSD", "Global SAS SSD Redundancy Set"},        {"SATASSD", "Global SATA SSD Redundancy Set"},
    {"Global", "Global Redundancy Set"},
};

// "2" when a global spare of the controller covers `kind`, else "4". A spare's drive is looked up
// under the spare's own controller: device ids repeat across controllers.
std::string globalRedundancyStatus(fwk::dtype::TopLevelSystem* system, const std::string& kind, const char* context) {
    dl::ObjectList spares = dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(Spare)));
    for (fwk::dtype::RepositoryObject* spare : *spares) {
        QVK_VERIFY(dynamic_cast<Spare*>(spare) != nullptr, context, "dynamic_cast on Spare failed");
        // A dedicated spare does not count towards a global set; addLocalSet judges spares by the
        // drive groups they list.
        if (spare->getValueAttributeInt(Spare::KEY_IS_DEDICATED) != 0)
            continue;
        dl::ObjectList drives = dl::objectsWithInt(system, spare->getValueAttributeInt(Spare::KEY_DEVICE_ID),
                                                   dl::pdattr::REF_DEVICE_ID, typeid(vxk::dtype::PhysicalDrive));
        // A spare whose drive has no record offers no media or interface to test, so it is passed
        // over even for the kind Global. If it is the only spare, the status stays "4".
        if (drives->empty())
            continue;
        if (driveIsOfKind(kind, drives->front()->getValueAttributeInt(dl::pdattr::MEDIA_TYPE),
                          drives->front()->getValueAttributeInt(dl::pdattr::STATE_DDF_INTF)))
            return "2";
    }
    return "4";
}

} // namespace

StorageRedundancySetProvider::StorageRedundancySetProvider(cim::prov::ProviderFacade* facade)
    : DetailProvider(facade, REDUNDANCY_SET_ROWS, "redundancyDetails Object is NULL") {}

StorageRedundancySetProvider::~StorageRedundancySetProvider() = default;

// Looks the pool up by its OID under the array's own system and reports a missing one as nullptr
// with a trace. The callers treat that differently: setsOf leaves the drive group out, while byKey
// fails its check.
fwk::dtype::RepositoryObject* StorageRedundancySetProvider::poolOfArray(fwk::dtype::RepositoryObject* array,
                                                                        const char* context) {
    dl::ObjectList pools =
        dl::objectsWithText(array->getTopLevelSystem(), array->getValueAttributeStr(vxk::dtype::Array::KEY_POOL_OID),
                            vxk::dtype::Pool::KEY_POOL_OID, typeid(vxk::dtype::Pool));
    if (pools->empty()) {
        env::Trace::traceErrorFormat("%s: Pool List is NULL for drive group %s", context,
                                     array->getValueAttributeStr(vxk::dtype::Array::KEY_ARRAY_REF).c_str());
        return nullptr;
    }
    QVK_VERIFY(dynamic_cast<vxk::dtype::Pool*>(pools->front()) != nullptr, context, "dynamic_cast on Pool failed");
    return pools->front();
}

// First collects the spares that cover the drive group, then composes the texts from the
// controller's address. With address S, group 3 and covering spares of device ids 12 and 15,
// instanceId becomes S_Local Redundancy Set_3, the status "2", and others holds two ids ending in
// _12 and _15.
void StorageRedundancySetProvider::addLocalSet(fwk::dtype::RepositoryObject* array, fwk::dtype::RepositoryObject* pool,
                                               fwk::rep::RepositoryObjectList& sets) {
    env::FunctionLogger fl("StorageRedundancySetProvider::populateLocalStorageRedundancySetDetails");
    RedundancySetDetails set;
    std::string const arrayRef = array->getValueAttributeStr(vxk::dtype::Array::KEY_ARRAY_REF);
    // Stands unless the loop below finds a spare that covers the group.
    set.redundancyStatus = "4";
    std::vector<std::string> members;
    dl::ObjectList spares =
        dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(array->getTopLevelSystem(), typeid(Spare)));
    for (fwk::dtype::RepositoryObject* spare : *spares) {
        QVK_VERIFY(dynamic_cast<Spare*>(spare) != nullptr, fl.name(), "Spare Object is NULL");
        // A spare without this collection names no drive group and so adds nothing to a local set.
        fwk::dtype::CollectionAttribute* covered = spare->getCollectionAttribute(Spare::KEY_ARRAY_REF);
        if (covered == nullptr)
            continue;
        fwk::dtype::CollectionIterator element = covered->iterator();
        while (element.hasNext()) {
            fwk::dtype::ValueAttribute* ref = element.nextValue();
            // The references are compared as text, without conversion. Leaving the loop at the
            // first match keeps a spare that lists the group twice from being added twice.
            if (ref != nullptr && ref->getStrValue(false) == arrayRef) {
                set.redundancyStatus = "2";
                members.push_back(spare->getValueAttributeStr(Spare::KEY_DEVICE_ID));
                break;
            }
        }
    }
    QVK_VERIFY(dynamic_cast<vxk::dtype::Pool*>(pool) != nullptr, fl.name(), "pool Object is NULL");
    auto* system = dynamic_cast<InternalController*>(array->getTopLevelSystem());
    QVK_VERIFY(system != nullptr, fl.name(), "QuorvanHBA Object is NULL");
    set.systemName = dl::sasAddressOf(system);
    set.instanceId = set.systemName + LOCAL_REDUNDANCY_SET + arrayRef;
    set.elementName = "Spares For " + pool->getValueAttributeStr(vxk::dtype::Pool::KEY_POOL_NAME);
    // After the marker comes a device id here, whereas in instanceId it is the drive group's
    // reference. The two look alike but must not be mixed up.
    for (std::string const& member : members)
        set.others.push_back(set.systemName + LOCAL_REDUNDANCY_SET + member);
    add(sets, std::move(set));
}

// Apart from the controllers with a single set, handled first, an empty kind builds the sets the
// mix flags enable plus Global, and a given kind builds that one without reading the flags. setsOf
// uses the first form, byKey the second.
void StorageRedundancySetProvider::addGlobalSets(fwk::dtype::RepositoryObject* object,
                                                 fwk::rep::RepositoryObjectList& sets, const std::string& kind) {
    env::FunctionLogger fl("StorageRedundancySetProvider::populateGlobalStorageRedundancySetDetail");
    auto* controller = dynamic_cast<Controller*>(object);
    QVK_VERIFY(controller != nullptr, fl.name(), "controller Object is NULL");
    std::string const sas = controller->getValueAttributeStr(Controller::KEY_SAS_ADDRESS);
    auto* system = dynamic_cast<InternalController*>(controller->getTopLevelSystem());
    QVK_VERIFY(system != nullptr, fl.name(), "topLevelSystem NULL");
    dl::ObjectList spares = dl::ownedList(fwk::rep::RepositoryQueryIntf::getAllObjectsByType(system, typeid(Spare)));

    // An initiator-target controller (its library family's flag may be set beside it) has one
    // global set, as its drives' extents name it.
    if (!system->isQVController() && system->isITCtrlTLS()) {
        // One global set. Its spares' extents name the set itself.
        RedundancySetDetails set{sas + UNDERSCORE + "Global",
                                 globalRedundancyStatus(system, "Global", "StorageRedundancySetProvider::getRedundancyStatus"),
                                 sas, "Global Redundancy Set", {}};
        // One entry is enough however many spares there are, because each would repeat the set's
        // own id.
        if (!spares->empty())
            set.others.push_back(set.instanceId);
        add(sets, std::move(set));
        return;
    }
    std::vector<std::string> selected;
    if (kind.empty()) {
        // DFF is left out because no set exists for it. If all three flags are on, the function
        // returns no kinds and Global is the only set built.
        selected = kindsOfMixFlags(controller->getValueAttributeInt(vxk::dtype::ctrlattr::ALLOW_SSD_HDD_MIX_IN_LD) != 0,
                                   controller->getValueAttributeInt(vxk::dtype::ctrlattr::ALLOW_SSD_MIX_IN_LD) != 0,
                                   controller->getValueAttributeInt(vxk::dtype::ctrlattr::ALLOW_MIX_IN_LD) != 0, false);
        selected.push_back("Global");
    } else {
        selected.push_back(kind);
    }
    // Walking the table and not `selected` gives a fixed order whatever order the kinds were
    // gathered in. A kind without a row yields no set and no error.
    for (GlobalKind const& row : GLOBAL_KINDS) {
        if (std::find(selected.begin(), selected.end(), row.kind) == selected.end())
            continue;
        RedundancySetDetails set{sas + UNDERSCORE + row.kind,
                                 globalRedundancyStatus(system, row.kind, "StorageRedundancySetProvider::getRedundancyStatus"),
                                 sas, row.elementName, {}};
        // Only the Global set lists member ids. The narrower kinds leave others empty and show
        // their spares through the status alone.
        if (std::string(row.kind) == "Global") {
            // In the order of the drives' device ids: the repository's order of the spares is the
            // order they were recorded in, which a provider started afresh does not share.
            std::vector<std::pair<long long, std::string>> globals;
            for (fwk::dtype::RepositoryObject* spare : *spares) {
                QVK_VERIFY(dynamic_cast<Spare*>(spare) != nullptr, fl.name(), "Spare Object is NULL");
                if (spare->getValueAttributeInt(Spare::KEY_IS_DEDICATED) != 0)
                    continue;
                std::string const deviceId = spare->getValueAttributeStr(Spare::KEY_DEVICE_ID);
                // The number is kept beside the finished text just for sorting. Sorted as texts,
                // device 10 would come before device 9; as numbers, 9 comes first. strtoll gives 0
                // for a text that does not begin with a number.
                globals.emplace_back(std::strtoll(deviceId.c_str(), nullptr, 10), sas + GLOBAL_REDUNDANCY_SET + deviceId);
            }
            // Entries with equal numbers keep the order in which the repository returned them.
            std::stable_sort(globals.begin(), globals.end(),
                             [](auto const& a, auto const& b) { return a.first < b.first; });
            for (auto& global : globals)
                set.others.push_back(std::move(global.second));
        }
        add(sets, std::move(set));
    }
}

kit::ObjectList StorageRedundancySetProvider::all() {
    return setsOf(*base::allControllers());
}

// The controller list is needed only while setsOf runs, which keeps no reference to it.
kit::ObjectList StorageRedundancySetProvider::allOf(fwk::dtype::TopLevelSystem* system) {
    return setsOf(*base::controllersOfSystem(base::allControllers(), system));
}

// For each controller the global sets come first, then a local set for each drive group that
// qualifies. A controller without dedicated spares still contributes its global sets.
kit::ObjectList StorageRedundancySetProvider::setsOf(const fwk::rep::RepositoryObjectList& controllers) {
    env::FunctionLogger fl("StorageRedundancySetProvider::getMappedObjectList");
    auto sets = std::make_unique<fwk::rep::RepositoryObjectList>();
    // A failed check frees the sets built so far with the list.
    base::RequestDetailsGuard guard(*this, sets.get());
    for (fwk::dtype::RepositoryObject* object : controllers) {
        QVK_VERIFY(dynamic_cast<Controller*>(object) != nullptr, fl.name(), "Controller Object is NULL");
        addGlobalSets(object, *sets, "");
        if (object->getValueAttributeInt(vxk::dtype::ctrlattr::OPS_DEDICATED_HOT_SPARES) == 0) {
            env::Trace::traceDebugFormat("%s:  DedicatedHotSpares are not supported by controller: %s", fl.name(),
                                         object->getValueAttributeStr(Controller::KEY_CONTROLLER_ID).c_str());
            continue;
        }
        dl::ObjectList arrays = dl::ownedList(
            fwk::rep::RepositoryQueryIntf::getAllObjectsByType(object->getTopLevelSystem(), typeid(vxk::dtype::Array)));
        for (fwk::dtype::RepositoryObject* array : *arrays) {
            QVK_VERIFY(dynamic_cast<vxk::dtype::Array*>(array) != nullptr, fl.name(), "Array Object is NULL");
            // A drive group whose pool is missing loses its own set only.
            fwk::dtype::RepositoryObject* pool = poolOfArray(array, fl.name());
            // RAID level 0 has no redundancy that a spare could restore, so no set is listed for
            // such a group. byKey does not make this test when a group is named directly.
            if (pool != nullptr && pool->getValueAttributeInt(vxk::dtype::Pool::KEY_RAID_LEVEL) != 0)
                addLocalSet(array, pool, *sets);
        }
    }
    // Hands the sets over to the caller. Without this the guard would free them on leaving the
    // method, and the returned list would hold dangling pointers.
    guard.release();
    return sets;
}

// The text up to the first underscore selects the controller and the rest selects the set: S_Local
// Redundancy Set_3 leads to drive group 3 of controller S, and S_SASHDD to the SASHDD set. A key
// without an underscore or with an unknown address gives an empty list, while an object of the
// wrong type fails a check.
kit::ObjectList StorageRedundancySetProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl("StorageRedundancySetProvider::getMappedObjectList");
    auto sets = std::make_unique<fwk::rep::RepositoryObjectList>();
    base::RequestDetailsGuard guard(*this, sets.get());
    std::string const& id = key.head;
    std::string::size_type const cut = id.find('_');
    if (cut == std::string::npos) {
        env::Trace::traceDebugFormat("%s:  malformed objectpath.", fl.name());
        // An early return counts as a normal end too, so the guard is released although no set has
        // been built.
        guard.release();
        return sets;
    }
    kit::ObjectList controllers = blockservices::controllersBySas(id.substr(0, cut));
    if (controllers == nullptr || controllers->empty()) {
        // A key of no controller names no set.
        env::Trace::traceDebugFormat("%s:  no controller of %s", fl.name(), id.c_str());
        guard.release();
        return sets;
    }
    auto* controller = dynamic_cast<Controller*>(controllers->front());
    QVK_VERIFY(controller != nullptr, fl.name(), "dynamic_cast on Controller failed");
    // The local form has to be recognised first. It contains the same separator, so its remainder
    // would otherwise be passed on as a kind that no row has.
    std::string::size_type const marker = id.find(LOCAL_REDUNDANCY_SET);
    if (marker != std::string::npos) {
        long long const arrayRef = env::System::stringToLongLong(id.substr(marker + LOCAL_REDUNDANCY_SET.size()));
        // The search is limited to this controller's system, because another controller may have a
        // drive group with the same reference.
        dl::ObjectList arrays = dl::objectsWithInt(controller->getTopLevelSystem(), arrayRef,
                                                   vxk::dtype::Array::KEY_ARRAY_REF, typeid(vxk::dtype::Array));
        for (fwk::dtype::RepositoryObject* array : *arrays) {
            QVK_VERIFY(dynamic_cast<vxk::dtype::Array*>(array) != nullptr, fl.name(), "dynamic_cast on array failed");
            fwk::dtype::RepositoryObject* pool = poolOfArray(array, fl.name());
            QVK_VERIFY(pool != nullptr, fl.name(), "Pool List is NULL");
            addLocalSet(array, pool, *sets);
        }
    } else {
        // What follows the first underscore is the kind, so S_SASHDD passes "SASHDD".
        addGlobalSets(controller, *sets, id.substr(cut + 1));
    }
    guard.release();
    return sets;
}

} // namespace cim::prov::smi13::dod::disksparing
