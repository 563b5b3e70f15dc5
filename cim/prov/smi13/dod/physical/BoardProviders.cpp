/*
 * Turns a controller's attributes into the CIM values of its board, with one pair of row tables
 * shared by a card and two chip classes. A constant BoardTraits row per class feeds both the
 * constructor, which hands the family to the base, and the snapshots. keySnapshot fills what the
 * key rows read; snapshot starts from it and adds the rest, so the property rows can use key
 * fields too. The row lambdas then read only the finished Board, never the controller.
 */
#include "cim/prov/smi13/dod/physical/BoardProviders.h"

#include "cim/prov/smi13/dod/base/ControllerQuery.h"
#include "cim/prov/smi13/dod/physical/AssetSupport.h"
#include "env/Constants.h"
#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "vxk/dtype/Controller.h"

namespace cim::prov::smi13::dod::physical {

namespace kit = cim::prov::kit;
namespace base = cim::prov::smi13::dod::base;

namespace {

const kit::KeyCodec BOARD_KEY = wholeTextKey("Tag");

// clang-format off
const kit::PropertyRow<Board> BOARD_KEYS[] = {
    {"CreationClassName", cim::adap::STRING, [](const Board& b) -> kit::Value { return kit::creationClassName(b.traits->classWord); }},
    {"Tag",               cim::adap::STRING, [](const Board& b) -> kit::Value { return b.sas; }},
};
// The fixed values are those of the CIM schema's value maps: 9 module/card, 3 removable when off.
const kit::PropertyRow<Board> BOARD_PROPERTIES[] = {
    {"Caption",           cim::adap::STRING,   [](const Board& b) -> kit::Value { return b.traits->caption; }},
    {"ElementName",       cim::adap::STRING,   [](const Board& b) -> kit::Value { return b.traits->elementPrefix + b.sas; }},
    {"Name",              cim::adap::STRING,   [](const Board& b) -> kit::Value { return adapterName(b.traits->adapterWord, b.serial); }},
    {"Description",       cim::adap::STRING,   [](const Board& b) -> kit::Value { return adapterName(b.traits->adapterWord, b.serial); }},
    {"SerialNumber",      cim::adap::STRING,   [](const Board& b) -> kit::Value { return b.serial; }},
    {"SKU",               cim::adap::STRING,   kit::constant("NULL")},
    {"PartNumber",        cim::adap::STRING,   [](const Board& b) -> kit::Value { return b.product; }},
    {"Model",             cim::adap::STRING,   [](const Board& b) -> kit::Value { return b.model; }},
    {"ManufactureDate",   cim::adap::DATETIME, [](const Board& b) -> kit::Value { return b.manufactureDate; }},
    {"Manufacturer",      cim::adap::STRING,   [](const Board&) -> kit::Value { return env::OEM; }},
    {"Version",           cim::adap::STRING,   [](const Board& b) -> kit::Value { return b.version; }},
    {"CanBeFRUed",        cim::adap::BOOLEAN,  kit::constant("TRUE")},
    {"PackageType",       cim::adap::UINT16,   kit::constant("9")},
    {"HostingBoard",      cim::adap::BOOLEAN,  kit::constant("FALSE")},
    {"RemovalConditions", cim::adap::UINT16,   kit::constant("3")},
};
// clang-format on

const BoardTraits CARD_TRAITS{"PhysicalCardProvider", "PhysicalCard", base::ctrlattr::LIBTYPE, 0,
                              "Quorvan Adapter", "Quorvan_Adapter_", "SAS RAID Adaptor",
                              "QV", true};
// Both chips are told apart by PERSONALITY, while the card is selected by LIBTYPE with value 0.
// The last field, false here, sends snapshot and dateOf down their chip branches.
const BoardTraits IR_CHIP_TRAITS{"IntegratedRaidChipProvider", "IntegratedRaidChip", base::ctrlattr::PERSONALITY,
                                 base::PERSONALITY_INTEGRATED_RAID, "IntegratedRAID Adapter", "IntegratedRAID_Adapter_",
                                 "SAS Adaptor", "IR", false};
const BoardTraits IT_CHIP_TRAITS{"InitiatorTargetChipProvider", "InitiatorTargetChip", base::ctrlattr::PERSONALITY,
                                 base::PERSONALITY_INITIATOR_TARGET, "IT Adapter", "IT_Adapter_", "SAS Adaptor",
                                 "IT", false};

// Every class gets the same key codec and tables; only the provider name and class word differ.
// The constants built from this function must stay below BOARD_KEY and the traits, because
// namespace-scope objects of one source file are initialised in order of definition.
kit::ClassRows<Board> boardRows(const BoardTraits& traits) {
    return {traits.providerName, traits.classWord, BOARD_KEY, kit::rows(BOARD_KEYS), kit::rows(BOARD_PROPERTIES)};
}
const kit::ClassRows<Board> CARD_ROWS = boardRows(CARD_TRAITS);
const kit::ClassRows<Board> IR_CHIP_ROWS = boardRows(IR_CHIP_TRAITS);
const kit::ClassRows<Board> IT_CHIP_ROWS = boardRows(IT_CHIP_TRAITS);

} // namespace

// The base is constructed before m_Traits is bound, so the family must come from the parameter.
// m_Traits is a reference: the traits passed in must outlive the provider, which the
// namespace-scope constants do.
BoardProvider::BoardProvider(ProviderFacade* dispatcher, const BoardTraits& traits, const kit::ClassRows<Board>& rows)
    : ControllerRowProvider(dispatcher, rows, traits.familyAttribute, traits.familyValue), m_Traits(traits) {}

BoardProvider::~BoardProvider() = default;

PhysicalCardProvider::PhysicalCardProvider(ProviderFacade* dispatcher)
    : BoardProvider(dispatcher, CARD_TRAITS, CARD_ROWS) {}
IntegratedRaidChipProvider::IntegratedRaidChipProvider(ProviderFacade* dispatcher)
    : BoardProvider(dispatcher, IR_CHIP_TRAITS, IR_CHIP_ROWS) {}
InitiatorTargetChipProvider::InitiatorTargetChipProvider(ProviderFacade* dispatcher)
    : BoardProvider(dispatcher, IT_CHIP_TRAITS, IT_CHIP_ROWS) {}

// Fills only traits and sas, which is all that the two key rows read; the other fields stay empty.
Board BoardProvider::keySnapshot(fwk::dtype::RepositoryObject* object, kit::Request&) {
    env::FunctionLogger fl(kit::stepName(m_Traits.providerName, "populateKeyAttributes"));
    Board board;
    // The rows dereference this pointer without a test, and it is null by default, so it has to be
    // set before a Board is returned.
    board.traits = &m_Traits;
    board.sas = base::controllerSasOf(object, fl.name(), "Controller Object is NULL").sas;
    return board;
}

Board BoardProvider::snapshot(fwk::dtype::RepositoryObject* object, kit::Request& request) {
    env::FunctionLogger fl(kit::stepName(m_Traits.providerName, "populateNonKeyAttributes"));
    // Starting from the key snapshot supplies the SAS address for ElementName and the traits for
    // Caption, Name and Description.
    Board board = keySnapshot(object, request);
    // The returned object is not used; the call is made for its check, and for the card alone.
    if (m_Traits.card)
        base::controllerObjectOf(object, fl.name(), "topLevelSystem NULL");
    board.serial = base::attrText(object, base::ctrlattr::SERIAL_NO);
    env::Trace::traceDebugFormat("%s - in %s controler", fl.name(), m_Traits.familyWord);
    board.product = base::attrText(object, base::ctrlattr::PRODUCT_NAME);
    // The card repeats its product name, so Model equals PartNumber; a chip's model is derived
    // from its PCI device id instead.
    board.model = m_Traits.card ? board.product : chipModel(base::attrInt(object, base::ctrlattr::PCI_DEV_ID));
    board.manufactureDate = dateOf(object, fl.name());
    board.version = firstChars(base::attrText(object, base::ctrlattr::MFG_BOARD_VERSION), 8);
    return board;
}

// An empty result means no usable date, and the ManufactureDate row passes it on as it is. Both
// branches convert the stored year with calendarYear before formatting, but they reject different
// input.
std::optional<std::string> BoardProvider::dateOf(fwk::dtype::RepositoryObject* controller, const char* context) const {
    long long const day = base::attrInt(controller, base::ctrlattr::MFG_DAY);
    long long const month = base::attrInt(controller, base::ctrlattr::MFG_MONTH);
    long long const stored = base::attrInt(controller, base::ctrlattr::MFG_YEAR);
    if (m_Traits.card) {
        long long const year = calendarYear(stored);
        // The casts match the %d conversions, which expect an int and not a long long.
        env::Trace::traceDebugFormat("%s - day: %d.", context, static_cast<int>(day));
        env::Trace::traceDebugFormat("%s - month: %d.", context, static_cast<int>(month));
        env::Trace::traceDebugFormat("%s - year: %d.", context, static_cast<int>(year));
        // One missing part is enough to drop a card's date: day 0, month 5, year 2015 gives none.
        // A year of 1899 is refused and 1900 is accepted; the test is made on the converted year.
        if (day == 0 || month == 0 || year <= 1899) {
            env::Trace::traceDebugFormat("%s - Invalid date.", context);
            return std::nullopt;
        }
        return manufactureDate(year, month, day, context);
    }
    // A chip's date counts as unset only when all three stored values are zero, so day 0 with
    // month 5 still goes on to manufactureDate. The year is compared as stored, before conversion.
    if (day == 0 && month == 0 && stored == 0) {
        env::Trace::traceInfoFormat("%s: Manufcturing Date not set for the Chip", context);
        return std::nullopt;
    }
    return manufactureDate(calendarYear(stored), month, day, context);
}

} // namespace cim::prov::smi13::dod::physical
