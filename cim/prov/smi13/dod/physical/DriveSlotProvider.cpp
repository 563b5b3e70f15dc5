#include "cim/prov/smi13/dod/physical/DriveSlotProvider.h"

#include "cim/prov/smi13/dod/physical/PhysicalSupport.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Backplane.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/InternalController.h"

#include <typeinfo>
#include <vector>

namespace cim::prov::smi13::dod::physical {

namespace kit = cim::prov::kit;

namespace {

constexpr long long EVERY_SLOT = -1;
constexpr char MAPPED[] = "DriveSlotProvider::getMappedObjectList";

const kit::KeyCodec SLOT_KEY{"Tag", kit::KeyForm::TEXT, "",
    {nullptr, env::TRACE_INFO, kit::EMPTY_LIST, kit::WITHOUT_PATH, kit::AbsentKey::FAILS}};

std::string chassisTag(const SlotView& s) { return s.sas + "_" + s.deviceId; }

// clang-format off
const kit::PropertyRow<SlotView> SLOT_KEYS[] = {
    {"Tag",               cim::adap::STRING, [](const SlotView& s) -> kit::Value { return chassisTag(s) + "_" + s.number; }},
    {"CreationClassName", cim::adap::STRING, kit::constant("QVK_DriveSlot")},
};
const kit::PropertyRow<SlotView> SLOT_PROPERTIES[] = {
    {"ElementName", cim::adap::STRING, [](const SlotView& s) -> kit::Value { return chassisTag(s) + "_" + s.number; }},
    {"Number",      cim::adap::UINT16, [](const SlotView& s) -> kit::Value { return s.number; }},
    {"Chassis_Tag", cim::adap::STRING, [](const SlotView& s) -> kit::Value { return chassisTag(s); }},
    {"Drive_Tag",   cim::adap::STRING, [](const SlotView& s) -> kit::Value { return s.driveTag; }},
    {"ServerTag",   cim::adap::STRING, [](const SlotView& s) -> kit::Value { return chassisTag(s); }},
};
// clang-format on

const kit::ClassRows<SlotView> SLOT_ROWS{"DriveSlotProvider", "DriveSlot", SLOT_KEY, kit::rows(SLOT_KEYS),
                                         kit::rows(SLOT_PROPERTIES)};

// The slots of one enclosure or backplane: all of them, or the one numbered `number`. A slot is
// numbered as the card numbers it (the parent's slot-number list beside its drive list), so that
// an empty slot before it leaves its number as it is; an entry without a number is not listed.
void slotsOf(fwk::dtype::RepositoryObject* parent, long long number, std::vector<SlotView>& out) {
    bool const enclosure = dynamic_cast<vxk::dtype::Enclosure*>(parent) != nullptr;
    std::vector<std::string> const drives =
        textsOf(parent, enclosure ? vxk::dtype::Enclosure::KEY_DEVICE_IDS : vxk::dtype::Backplane::KEY_DEVICE_IDS);
    std::vector<std::string> const numbers =
        textsOf(parent, enclosure ? vxk::dtype::Enclosure::KEY_SLOT_NUMBERS : vxk::dtype::Backplane::KEY_SLOT_NUMBERS);
    std::string const sas = sasOf(controllerOf(parent, MAPPED, "Top Level System is NULL"));
    std::string const deviceId = parent->getValueAttributeStr(enclattr::DEVICE_ID);
    for (std::size_t i = 0; i < drives.size() && i < numbers.size(); ++i) {
        if (number != EVERY_SLOT && leadingNumber(numbers[i]) != number)
            continue;
        out.push_back(SlotView{sas, deviceId, numbers[i], sas + "_" + deviceId + "_" + drives[i]});
    }
}

} // namespace

DriveSlotProvider::DriveSlotProvider(ProviderFacade* dispatcher)
    : DetailProvider(dispatcher, SLOT_ROWS, "DriveSlotDetails Object is NULL") {}

kit::ObjectList DriveSlotProvider::all() {
    kit::ObjectList list =
        detailsOf(*allEnclosures(), [](fwk::dtype::RepositoryObject* object, std::vector<SlotView>& out) {
            QVK_VERIFY(dynamic_cast<vxk::dtype::Enclosure*>(object) != nullptr, MAPPED, "Enclosure Object is NULL");
            slotsOf(object, EVERY_SLOT, out);
        });
    kit::ObjectList const backplanes =
        detailsOf(*allBackplanes(), [](fwk::dtype::RepositoryObject* object, std::vector<SlotView>& out) {
            QVK_VERIFY(dynamic_cast<vxk::dtype::Backplane*>(object) != nullptr, MAPPED, "Backplane Object is NULL");
            slotsOf(object, EVERY_SLOT, out);
        });
    list->insert(list->end(), backplanes->begin(), backplanes->end());
    return list;
}

kit::ObjectList DriveSlotProvider::byKey(const kit::ParsedKey& key) {
    env::FunctionLogger fl(MAPPED);
    auto list = std::make_unique<fwk::rep::RepositoryObjectList>();
    std::string::size_type const first = key.head.find('_');
    if (first == std::string::npos)
        return list;
    std::string::size_type const second = key.head.find('_', first + 1);
    if (second == std::string::npos)
        return list;
    std::string const sas = key.head.substr(0, first);
    long long const deviceId = leadingNumber(key.head.substr(first + 1, second - first - 1));
    long long const number = leadingNumber(key.head.substr(second + 1));
    std::vector<SlotView> views;
    ObjectList parents = objectsWithInt(nullptr, deviceId, enclattr::DEVICE_ID, typeid(vxk::dtype::Enclosure));
    char const* check = "Enclosure Object is NULL";
    bool enclosures = true;
    if (parents->empty()) {
        parents = objectsWithInt(nullptr, deviceId, enclattr::DEVICE_ID, typeid(vxk::dtype::Backplane));
        check = "Backplane Object is NULL";
        enclosures = false;
    }
    for (fwk::dtype::RepositoryObject* parent : *parents) {
        bool const ofClass = enclosures ? dynamic_cast<vxk::dtype::Enclosure*>(parent) != nullptr
                                        : dynamic_cast<vxk::dtype::Backplane*>(parent) != nullptr;
        QVK_VERIFY(ofClass, fl.name(), check);
        if (sasOf(controllerOf(parent, fl.name(), "Top Level System is NULL")) == sas)
            slotsOf(parent, number, views);
    }
    add(*list, std::move(views));
    return list;
}

} // namespace cim::prov::smi13::dod::physical
