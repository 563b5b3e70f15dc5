#include "cim/prov/smi13/dod/physical/EnclosureElementFrame.h"

#include "cim/prov/smi13/dod/diskdrivelite/DriveSupport.h"
#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/dtype/CollectionAttribute.h"
#include "fwk/dtype/TupleAttribute.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/Enclosure.h"
#include "vxk/dtype/InternalController.h"

namespace cim::prov::smi13::dod::physical {

namespace {

// clang-format off
const ElementSource ELEMENT_SOURCES[] = {
    {18, 28, 26, 27},  // power supplies
    {19, 31, 29, 30},  // fans
    {20, 34, 32, 33},  // temperature sensors
    {21, 37, 35, 36},  // audible alarms
    {22, 40, 38, 39},  // enclosure-services modules
};
// clang-format on

} // namespace

const ElementSource& sourceOf(ElementKind kind) { return ELEMENT_SOURCES[static_cast<int>(kind)]; }

kit::ObjectList ElementProvider::matching(const char* step, const EnclosureMatch& match, ElementWalk walk,
                                          long long wanted) {
    return overEnclosures([&](fwk::dtype::RepositoryObject* object, std::vector<ElementView>& views) {
        fwk::dtype::RepositoryObject* enclosure =
            asEnclosure(object, match.enclosureStep != nullptr ? match.enclosureStep : step, match.notEnclosure);
        vxk::dtype::InternalController* controller = nullptr;
        std::string sas;
        if (match.lookup != EnclosureMatch::AFTER_ID)
            controller = controllerOf(enclosure, step, match.notController);
        if (match.lookup == EnclosureMatch::SAS_FIRST)
            sas = sasOf(controller);
        bool const sameId = match.idNumber ? enclosure->getValueAttributeInt(enclattr::DEVICE_ID) == *match.idNumber
                                           : enclosure->getValueAttributeStr(enclattr::DEVICE_ID) == match.idText;
        if (!sameId)
            return;
        if (match.lookup == EnclosureMatch::AFTER_ID)
            controller = controllerOf(enclosure, step, match.notController);
        if (match.lookup != EnclosureMatch::SAS_FIRST)
            sas = sasOf(controller);
        if (sas != match.sas)
            return;
        if (match.count != EnclosureMatch::ANY_COUNT) {
            long long const count = enclosure->getValueAttributeInt(sourceOf(match.kind).count);
            if (match.count == EnclosureMatch::COUNT_ABOVE_ZERO ? count <= 0 : count == 0)
                return;
        }
        walk(enclosure, wanted, views);
    });
}

kit::ObjectList ElementProvider::matchingMarkedKey(const char* step, const std::string& text, const char* marker,
                                                   const char* notEnclosure, const char* notController,
                                                   ElementWalk walk) {
    std::string sas;
    long long enclosureId = 0;
    long long index = 0;
    if (!splitMarkedKey(text, marker, sas, enclosureId, index))
        return nothing();
    return matching(step, EnclosureMatch::byNumber(notEnclosure, notController, sas, enclosureId), walk, index);
}

kit::ObjectList ElementProvider::matchingThreePartKey(const char* step, const std::string& text,
                                                      const char* notEnclosure, const char* notController,
                                                      ElementWalk walk) {
    std::string sas;
    std::string enclosurePart;
    std::string indexPart;
    if (!splitAtTwoUnderscores(text, sas, enclosurePart, indexPart) || sas.empty())
        return nothing();
    long long const index = leadingNumber(indexPart);
    if (index < 0)
        return nothing();
    return matching(step, EnclosureMatch::byText(notEnclosure, notController, sas, enclosurePart), walk, index);
}

void walkLiveElements(fwk::dtype::RepositoryObject* enclosure, ElementKind kind, long long wanted, const char* step,
                      std::vector<ElementView>& out) {
    env::FunctionLogger fl(step);
    vxk::dtype::InternalController* controller = controllerOf(enclosure, fl.name(), "Top Level Syatem  is NULL");
    std::size_t const first = out.size();
    walkElements(enclosure, kind, wanted, sasOf(controller), systemClassWordOf(controller), out);
    for (std::size_t i = first; i < out.size(); ++i)
        findLiveController(out[i], fl.name());
}

void walkElements(fwk::dtype::RepositoryObject* enclosure, ElementKind kind, long long wanted, const std::string& sas,
                  const std::string& word, std::vector<ElementView>& out) {
    ElementSource const& source = sourceOf(kind);
    fwk::dtype::CollectionAttribute* list = enclosure->getCollectionAttribute(source.list);
    if (list == nullptr)
        return;
    std::string const enclosureId = enclosure->getValueAttributeStr(enclattr::DEVICE_ID);
    long long const enclosureNumber = enclosure->getValueAttributeInt(enclattr::DEVICE_ID);
    fwk::dtype::CollectionIterator it = list->iterator();
    for (long long position = 0; it.hasNext(); ++position) {
        fwk::dtype::TupleAttribute* tuple = it.nextTuple();
        if (wanted != ALL_ELEMENTS && position != wanted)
            continue;
        ElementView view;
        view.sas = sas;
        view.enclosureId = enclosureId;
        view.enclosureNumber = enclosureNumber;
        view.index = std::to_string(position);
        view.systemClassWord = word;
        if (tuple != nullptr) {
            view.statusWord = tuple->getIntValue(source.statusWord);
            view.statusCode = tuple->getIntValue(source.statusCode);
        } else {
            if (kind == ElementKind::POWER_SUPPLY)
                env::Trace::traceErrorFormat("%s -  Failed to get power suplly data tuple",
                                             "PowerSupplyProvider::populatePowerSupplyDetails");
            else
                env::Trace::traceErrorFormat("%s -  Failed to get element status tuple", "walkElements");
        }
        out.push_back(std::move(view));
    }
}

std::string twoWayWordOf(vxk::dtype::InternalController* controller) {
    return controller->isQVController() ? "QuorvanHBA" : "IntegratedRAID";
}

std::string controllerClassWordOf(vxk::dtype::InternalController* controller) {
    if (controller->isQVController())
        return "QuorvanHBA";
    return controller->isITCtrlTLS() ? "InitiatorTargetController" : "IntegratedRAIDController";
}

std::string keyText(const cim::adap::CimObjectPath& path, const char* name) { return path.getKey(name).getValue(); }

void findLiveController(ElementView& view, const char* step) {
    vxk::dtype::Controller* inventory = controllerBySas(view.sas, step, "Controller Object is NULL");
    auto* controller =
        inventory != nullptr ? dynamic_cast<vxk::dtype::InternalController*>(inventory->getTopLevelSystem()) : nullptr;
    if (controller == nullptr) {
        env::Trace::traceErrorFormat("%s: no controller for SAS address '%s': element %s_%s shown without live values",
                                     step, view.sas.c_str(), view.enclosureId.c_str(), view.index.c_str());
        return;
    }
    view.liveController = controller;
    // The card is asked with one byte for the enclosure: a larger device id would name another.
    view.liveAllowed = view.enclosureNumber >= 0 && view.enclosureNumber <= 255;
}

bool splitAtTwoUnderscores(const std::string& text, std::string& first, std::string& second, std::string& rest) {
    std::string::size_type const one = text.find('_');
    std::string::size_type const two = one == std::string::npos ? one : text.find('_', one + 1);
    if (two == std::string::npos)
        return false;
    first = text.substr(0, one);
    second = text.substr(one + 1, two - one - 1);
    rest = text.substr(two + 1);
    return true;
}

bool splitDeviceKey(const kit::ParsedKey& key, std::string& systemName, std::string& enclosure, long long& index) {
    systemName = keyText(*key.path, "SystemName");
    std::string::size_type const underscore = key.head.find('_');
    if (underscore == std::string::npos)
        return false;
    enclosure = key.head.substr(0, underscore);
    index = leadingNumber(key.head.substr(underscore + 1));
    return true;
}

bool splitMarkedKey(const std::string& text, const std::string& marker, std::string& sas, long long& enclosure,
                    long long& index) {
    std::string::size_type const underscore = text.find('_');
    if (underscore == std::string::npos)
        return false;
    std::string const rest = text.substr(underscore + 1);
    std::string::size_type const at = rest.find(marker);
    if (at == std::string::npos)
        return false;
    sas = text.substr(0, underscore);
    diskdrivelite::readTwoNumbers(rest.substr(0, at), rest.substr(at + marker.size()), enclosure, index);
    return true;
}

std::string systemClassOf(const ElementView& v) { return "QVK_" + v.systemClassWord; }

} // namespace cim::prov::smi13::dod::physical
