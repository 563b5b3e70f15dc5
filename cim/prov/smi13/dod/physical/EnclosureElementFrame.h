#ifndef CIM_PROV_SMI13_DOD_PHYSICAL_ENCLOSUREELEMENTFRAME_H
#define CIM_PROV_SMI13_DOD_PHYSICAL_ENCLOSUREELEMENTFRAME_H

// What the providers of the elements inside an enclosure share: power supplies, fans, temperature
// sensors, audible alarms and enclosure-services modules. None of them is a stored object: each
// is one status tuple of its enclosure's list of that kind, named by the enclosure and its
// position in the list. Every request walks the enclosures anew and makes one Detail per element
// (an ElementView); the classes differ in their keys, the texts they show and how a path finds its
// enclosure, and each says so in its own source.
//
// Threads: plain functions and values; the walks run under the caller's read hold.

#include "cim/prov/ProviderKit.h"
#include "cim/prov/smi13/dod/physical/PhysicalSupport.h"
#include "vxk/dtype/Enclosure.h"  // asEnclosure's answer passed on as a stored object

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace fwk::dtype {
class TupleAttribute;
} // namespace fwk::dtype

namespace cim::prov::smi13::dod::physical {

enum class ElementKind { POWER_SUPPLY, FAN, TEMPERATURE, ALARM, MODULE };

// One element as the classes show it (each fills what it shows).
struct ElementView {
    std::string sas;              // the SAS address of the enclosure's controller
    std::string enclosureId;      // the enclosure's device id as text
    std::string index;            // the element's position in its list, decimal
    std::string systemClassWord;  // the word of the controller's system class
    long long statusWord = 0;     // the element's four SES status bytes (byte 0 in bits 7-0)
    long long statusCode = 0;     // the element's SES status code
    std::string sku;              // power supply package: its SKU, or empty
    // What the classes that ask the card need, copied under the read hold: the controller that
    // answers (null: none is known) and the enclosure and element numbers it is asked with.
    vxk::dtype::InternalController* liveController = nullptr;
    long long enclosureNumber = 0;
    bool liveAllowed = false;
    // What the card answered (readCard): the four threshold bytes and the element's status code.
    std::optional<std::array<unsigned, 4>> thresholds;
    std::optional<long long> liveStatus;
};

constexpr long long ALL_ELEMENTS = -1;

// The count attribute, list and tuple elements of a kind.
struct ElementSource {
    int count;
    int list;
    int statusWord;
    int statusCode;
};
const ElementSource& sourceOf(ElementKind kind);

// Appends to `out` the views of the enclosure's elements of `kind`, every one when `wanted` is
// ALL_ELEMENTS, else the one at that position (none for another negative number or one past the
// end). Each view holds the enclosure id, the position and the tuple's two values; `sas` and
// `word` are copied into it. A position without a tuple still counts, with zero values.
void walkElements(fwk::dtype::RepositoryObject* enclosure, ElementKind kind, long long wanted, const std::string& sas,
                  const std::string& word, std::vector<ElementView>& out);

// The elements of `kind` of one enclosure as the classes that ask the card show them: each with the
// SAS address and three-way class word of the enclosure's controller and with the controller the
// card is asked through (findLiveController). `step` names the function logger and both checks.
void walkLiveElements(fwk::dtype::RepositoryObject* enclosure, ElementKind kind, long long wanted, const char* step,
                      std::vector<ElementView>& out);

// The words of the controller's system class: "QuorvanHBA", "InitiatorTargetController" or
// "IntegratedRAID" (three-way, systemClassWordOf); "QuorvanHBA" or "IntegratedRAID" (two-way); and
// "QuorvanHBA", "IntegratedRAIDController" or "InitiatorTargetController" (the controller classes).
std::string twoWayWordOf(vxk::dtype::InternalController* controller);
std::string controllerClassWordOf(vxk::dtype::InternalController* controller);

// The text of the path's key `name`; a path without it fails as reading a null value fails.
std::string keyText(const cim::adap::CimObjectPath& path, const char* name);

// The Controller object of `sas` and its controller, copied into `view` for the card's questions:
// left unset (with an ERROR trace naming `step`) when there is none.
void findLiveController(ElementView& view, const char* step);

// A DeviceID "<enclosure>_<index>" and its path's SystemName: SystemName read first, then the
// DeviceID split at its first "_" and the index read as a number; false when there is no "_".
bool splitDeviceKey(const cim::prov::kit::ParsedKey& key, std::string& systemName, std::string& enclosure,
                    long long& index);

// "<a>_<b>_<rest>" split at its first two "_": false when either is missing.
bool splitAtTwoUnderscores(const std::string& text, std::string& first, std::string& second, std::string& rest);

// "<SAS>_<enclosure><marker><index>": the SAS address before the first "_", the enclosure number
// and the index read from one stream (diskdrivelite::readTwoNumbers) before and after the first
// `marker` in the rest; false when either is missing.
bool splitMarkedKey(const std::string& text, const std::string& marker, std::string& sas, long long& enclosure,
                    long long& index);

// What a class appends for the elements of one enclosure: those at `wanted` (ALL_ELEMENTS: all).
using ElementWalk = void (*)(fwk::dtype::RepositoryObject* enclosure, long long wanted, std::vector<ElementView>& out);

// Which stored enclosures a path names, by each class's own rule: the enclosure's device id equal
// to the key's (as a number when `idNumber` is set, else as text) and its controller's SAS address
// equal to `sas`. The controller is checked and its SAS address read only for an enclosure whose
// device id matches (AFTER_ID), checked for every enclosure and read after the match (CHECK_FIRST),
// or both for every enclosure (SAS_FIRST). Some classes also pass by an enclosure whose count of
// elements of `kind` is not above 0 (COUNT_ABOVE_ZERO) or is 0 (COUNT_NOT_ZERO). The texts are the
// classes' own failures of the two checks; `enclosureStep`, when set, names the step of the
// enclosure check in place of the class's.
struct EnclosureMatch {
    enum Lookup { AFTER_ID, CHECK_FIRST, SAS_FIRST };
    enum Count { ANY_COUNT, COUNT_ABOVE_ZERO, COUNT_NOT_ZERO };
    const char* notEnclosure;
    const char* notController;
    std::string sas;
    std::optional<long long> idNumber;
    std::string idText;
    Lookup lookup = AFTER_ID;
    Count count = ANY_COUNT;
    ElementKind kind = ElementKind::POWER_SUPPLY;
    const char* enclosureStep = nullptr;

    // The device id compared as a number, the controller looked up after it.
    static EnclosureMatch byNumber(const char* notEnclosure, const char* notController, std::string sas, long long id) {
        EnclosureMatch match{notEnclosure, notController, std::move(sas), id, std::string(), AFTER_ID, ANY_COUNT,
                             ElementKind::POWER_SUPPLY, nullptr};
        return match;
    }
    // The device id compared as text.
    static EnclosureMatch byText(const char* notEnclosure, const char* notController, std::string sas, std::string id,
                                 Lookup lookup = AFTER_ID, Count count = ANY_COUNT,
                                 ElementKind kind = ElementKind::POWER_SUPPLY) {
        EnclosureMatch match{notEnclosure, notController, std::move(sas), std::nullopt, std::move(id), lookup, count,
                             kind, nullptr};
        return match;
    }
};

// The base of the element classes: the steps their look-ups share.
class ElementProvider : public cim::prov::kit::DetailProvider<ElementView> {
protected:
    using DetailProvider::DetailProvider;

    // The elements of the enclosures of `system` alone: all() over them.
    cim::prov::kit::ObjectList allOf(fwk::dtype::TopLevelSystem* system) override {
        EnclosuresOfSystem const only(system);
        return all();
    }

    // Every element: `walk` over each stored enclosure, which must be an Enclosure (check
    // `notEnclosure`).
    cim::prov::kit::ObjectList everyElement(const char* notEnclosure, ElementWalk walk, long long wanted = ALL_ELEMENTS) const {
        std::string const step = cim::prov::kit::stepName(classRows().providerName, "getMappedObjectList");
        return detailsOf(*allEnclosures(), [&](fwk::dtype::RepositoryObject* object, std::vector<ElementView>& out) {
            walk(asEnclosure(object, step.c_str(), notEnclosure), wanted, out);
        });
    }
    // The details of what `each(enclosure, views)` appends for every stored enclosure, in the
    // repository's order.
    template <typename Each>
    static cim::prov::kit::ObjectList overEnclosures(Each&& each) {
        std::vector<ElementView> views;
        ObjectList const enclosures = allEnclosures();
        for (fwk::dtype::RepositoryObject* enclosure : *enclosures)
            each(enclosure, views);
        return listOf(views);
    }
    // The details of `views`, in order.
    static cim::prov::kit::ObjectList listOf(std::vector<ElementView>& views) {
        auto list = std::make_unique<fwk::rep::RepositoryObjectList>();
        for (ElementView& view : views)
            add(*list, std::move(view));
        return list;
    }
    static cim::prov::kit::ObjectList nothing() { return std::make_unique<fwk::rep::RepositoryObjectList>(); }
    // The details of what `walk` appends at `wanted` for every stored enclosure `match` picks, in the
    // repository's order; both checks fail under `step`.
    static cim::prov::kit::ObjectList matching(const char* step, const EnclosureMatch& match, ElementWalk walk,
                                               long long wanted);
    // Tag "<SAS>_<enclosure><marker><index>" (splitMarkedKey): the enclosure compared as a number,
    // the index passed on as read; a Tag without both parts names nothing.
    static cim::prov::kit::ObjectList matchingMarkedKey(const char* step, const std::string& text, const char* marker,
                                                        const char* notEnclosure, const char* notController,
                                                        ElementWalk walk);
    // "<SAS>_<enclosure>_<index>": a key that begins with "_" or lacks either "_" names nothing; the
    // enclosure compared as text, the index read as a number (a negative one names nothing).
    static cim::prov::kit::ObjectList matchingThreePartKey(const char* step, const std::string& text,
                                                           const char* notEnclosure, const char* notController,
                                                           ElementWalk walk);
};

// "<SAS>_<enclosure>".
inline std::string chassisTagOf(const ElementView& v) { return v.sas + "_" + v.enclosureId; }
// "<enclosure>_<index>".
inline std::string shortIdOf(const ElementView& v) { return v.enclosureId + "_" + v.index; }
// "QVK_<word>".
std::string systemClassOf(const ElementView& v);

} // namespace cim::prov::smi13::dod::physical

#endif // CIM_PROV_SMI13_DOD_PHYSICAL_ENCLOSUREELEMENTFRAME_H
