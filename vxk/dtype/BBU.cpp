#include "vxk/dtype/BBU.h"

#include "env/FunctionLogger.h"
#include "env/Lock.h"
#include "env/QelaException.h"
#include "env/System.h"
#include "env/Trace.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "vxk/adap/VexKitFacade.h"
#include "vxk/adap/VexkitAdapter.h"
#include "vxk/dtype/BatteryAttributes.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/RecordFields.h"
#include "vxk/dtype/RecordView.h"

#include <cstring>
#include <memory>
#include <typeinfo>

namespace vxk::dtype {

using computl::Util;
using fwk::dtype::IntegralValue;
using fwk::dtype::OID;
using fwk::dtype::RepositoryObject;
using fwk::dtype::TopLevelSystem;

// Row order as the class has always listed them. Keys 23 and 71 have two rows each: the object
// stores the later row's value (the text `mfgName`, the bit `replacePack`) while the dump labels
// them with the first. Rows 38 and 46 have no name and no value; keys 73, 74 and 76 (the
// retention time) are stored without a row.
AttributeNameEntry const BBU::attributeNames[] = {
    {bbuattr::AUTO_LEARN_PERIOD, "autoLearnPeriod"},
    {bbuattr::NEXT_LEARN_PERIOD, "nextLearnPeriod"},
    {bbuattr::LEARN_DELAY_INTERVAL, "learnDelayInterval"},
    {bbuattr::AUTO_LEARN_MODE, "autoLearnMode"},
    {bbuattr::REL_CHARGE_STATE, "relChargeState"},
    {bbuattr::ABSOLUTE_CHARGE_STATE, "absoluteChargeState"},
    {bbuattr::REMAINING_CAPACITY, "remainingCapacity"},
    {bbuattr::FULL_CHARGE_CAPACITY, "fullChargeCapacity"},
    {bbuattr::RUN_TIME_ON_EMPTY, "runTimeOnEmpty"},
    {bbuattr::AVG_TIME_TO_EMPTY, "avgTimeToEmpty"},
    {bbuattr::AVG_TIME_TO_FULL, "avgTimeToFull"},
    {bbuattr::CYCLE_COUNT, "cycleCount"},
    {bbuattr::MAX_ERROR, "maxError"},
    {bbuattr::REMAINING_CACHE_ALARM, "remainingCacheAlarm"},
    {bbuattr::REMAINING_TIME_ALARM, "remainingTimeAlarm"},
    {bbuattr::MFG_DAY, "mfgDay"},
    {bbuattr::MFG_MONTH, "mfgMonth"},
    {bbuattr::MFG_YEAR, "mfgYear"},
    {bbuattr::DESIGN_CAPACITY, "designCapacity"},
    {bbuattr::DESIGN_VOLTAGE, "designVoltage"},
    {bbuattr::SPECIFICATION_INFO, "specificationInfo"},
    {bbuattr::SERIAL_NO, "serialNo"},
    {bbuattr::MFG_NAME, "packStatConfig"},
    {bbuattr::MFG_NAME, "mfgName"},
    {bbuattr::DEVICE_NAME, "deviceName"},
    {bbuattr::DEVICE_CHEMISTRY, "deviceChemistry"},
    {bbuattr::MFG_DATA, "mfgData"},
    {bbuattr::GAS_GAUGE_STATUS_ERROR, "gasGaugeStatusError"},
    {bbuattr::GAS_GAUGE_FULLY_DISCHARGED, "gasGaugeFullyDischarged"},
    {bbuattr::GAS_GAUGE_FULLY_CHARGED, "gasGaugeFullyCharged"},
    {bbuattr::GAS_GAUGE_DISCHARGING, "gasGaugeDischarging"},
    {bbuattr::GAS_GAUGE_INITIALIZED, "gasGaugeInitialized"},
    {bbuattr::GAS_GAUGE_REMAINING_TIME_ALARM, "gasGaugeRemainingTimeAlarm"},
    {bbuattr::GAS_GAUGE_REMAINING_CAPACITY_ALARM, "gasGaugeRemainingCapacityAlarm"},
    {bbuattr::GAS_GAUGE_TERMINATE_DISCHARGE_ALARM, "gasGaugeTerminateDischargeAlarm"},
    {bbuattr::GAS_GAUGE_OVER_TEMPERATURE, "gasGaugeOverTemperatureAlarm"},
    {bbuattr::GAS_GAUGE_TERMINATE_CHARGE_ALARM, "gasGaugeTerminateChargeAlarm"},
    {bbuattr::GAS_GAUGE_OVERCHARGED, "gasGaugeOverchargedAlarm"},
    {bbuattr::UNNAMED_38, ""},
    {bbuattr::IBBU_REL_STATE_OF_CHARGE, "iBBURelStateOfCharge"},
    {bbuattr::IBBU_CHARGER_SYSTEM_STATE, "iBBUChargerSystemState"},
    {bbuattr::IBBU_CHARGER_SYSTEM_CTRL, "iBBUChargerSystemCtrl"},
    {bbuattr::IBBU_CHARGING_CURRENT, "iBBUChargingCurrent"},
    {bbuattr::IBBU_ABSOLUTE_CHARGE_STATE, "iBBUAbsoluteChargeState"},
    {bbuattr::IBBU_MAX_ERROR, "iBBUMaxError"},
    {bbuattr::REPLACE_PACK, "retentionTime"},
    {bbuattr::UNNAMED_45, ""},
    {bbuattr::RELATIVE_STATE_OF_CHARGE, "relativeStateOfCharge"},
    {bbuattr::CHARGER_STATUS, "chargerStatus"},
    {bbuattr::STATUS_REMAINING_CAPACITY, "remainingCapacity"},
    {bbuattr::STATUS_FULL_CHARGE_CAPACITY, "fullChargeCapacity"},
    {bbuattr::IS_SOH_GOOD, "isSOHGood"},
    {bbuattr::PACK_MISSING, "isPackMissing"},
    {bbuattr::VOLTAGE_LOW, "isVoltageLow"},
    {bbuattr::TEMPERATURE_HIGH, "isTemperatureHigh"},
    {bbuattr::CHARGE_ACTIVE, "isChargeActive"},
    {bbuattr::DISCHARGE_ACTIVE, "isDischargeActive"},
    {bbuattr::LEARN_CYCLE_REQUESTED, "isLearnCycleRequested"},
    {bbuattr::LEARN_CYCLE_ACTIVE, "isLearnCycleActive"},
    {bbuattr::LEARN_CYCLE_FAILED, "isLearnCycleFailed"},
    {bbuattr::LEARN_CYCLE_TIMEOUT, "isLearnCycleTimeout"},
    {bbuattr::I2C_ERROR, "isI2CErrorDetected"},
    {bbuattr::REPLACE_PACK, "replacePack"},
    {bbuattr::PREDICTIVE_FAILURE, "predictiveFailure"},
    {bbuattr::BATTERY_TYPE, "batteryType"},
    {bbuattr::VOLTAGE, "voltage"},
    {bbuattr::CURRENT, "current"},
    {bbuattr::TEMPERATURE, "temperature"},
    {bbuattr::OWN_OID, "bbuOid"},
    {bbuattr::SYSTEM_OID, "topLevelSystemOid"},
    {bbuattr::EVENT_STRING, "eventString"},
    {bbuattr::FW_STATUS, "QV_BBU_FW_STATUS_W"},
    {bbuattr::FRU, "batteryFRU"},
    {bbuattr::TRANSPARENT_LEARN, "transparentLearn"},
};
int const BBU::numAttributes = sizeof(attributeNames) / sizeof(attributeNames[0]);
static_assert(sizeof(BBU::attributeNames) / sizeof(BBU::attributeNames[0]) == 74,
              "the battery's name table has 74 rows");

char const* const BBU::OPERATIONALSTATUS_OK = "2";
char const* const BBU::OPERATIONALSTATUS_DEGRADED = "3";
char const* const BBU::OPERATIONALSTATUS_ERROR = "6";

namespace {

#define QVK_P(field) offsetof(_QV_BBU_PROPERTIES, field)
#define QVK_K(field) offsetof(_QV_BBU_CAPACITY_INFO, field)
#define QVK_G(field) offsetof(_QV_BBU_DESIGN_INFO, field)
#define QVK_S(field) offsetof(_QV_BBU_STATUS, field)

constexpr FieldRow BBU_PROPERTY_ROWS[] = {
    u32Field(bbuattr::AUTO_LEARN_PERIOD, QVK_P(autoLearnPeriod)),
    u32Field(bbuattr::NEXT_LEARN_PERIOD, QVK_P(nextLearnPeriod)),
    u8Field(bbuattr::LEARN_DELAY_INTERVAL, QVK_P(learnDelayInterval)),
    u8Field(bbuattr::AUTO_LEARN_MODE, QVK_P(autoLearnMode)),
};

constexpr FieldRow CAPACITY_ROWS[] = {
    u16Field(bbuattr::REL_CHARGE_STATE, QVK_K(relChargeState)),
    u16Field(bbuattr::ABSOLUTE_CHARGE_STATE, QVK_K(absoluteChargeState)),
    u16Field(bbuattr::RUN_TIME_ON_EMPTY, QVK_K(runTimeOnEmpty)),
    u16Field(bbuattr::AVG_TIME_TO_EMPTY, QVK_K(avgTimeToEmpty)),
    u16Field(bbuattr::AVG_TIME_TO_FULL, QVK_K(avgTimeToFull)),
    u16Field(bbuattr::CYCLE_COUNT, QVK_K(cycleCount)),
    u16Field(bbuattr::MAX_ERROR, QVK_K(maxError)),
    u16Field(bbuattr::REMAINING_CACHE_ALARM, QVK_K(remainingCacheAlarm)),
    u16Field(bbuattr::REMAINING_TIME_ALARM, QVK_K(remainingTimeAlarm)),
};

// The manufacturing date: bits 0-4 day, 5-8 month, 9-24 year (the year below).
constexpr FieldRow DESIGN_ROWS[] = {
    bitsField(bbuattr::MFG_DAY, QVK_G(mfgDate), 0, 5),
    bitsField(bbuattr::MFG_MONTH, QVK_G(mfgDate), 5, 4),
    u16Field(bbuattr::DESIGN_CAPACITY, QVK_G(designCapacity)),
    u16Field(bbuattr::DESIGN_VOLTAGE, QVK_G(designVoltage)),
    u16Field(bbuattr::SPECIFICATION_INFO, QVK_G(specificationInfo)),
    u16Field(BBU::KEY_SERIAL_NO, QVK_G(serialNo)),
};
constexpr unsigned MFG_YEAR_SHIFT = 9;
constexpr uint32_t MFG_YEAR_MASK = 0xFFFF;

// Texts of the design record, each ended by a zero byte or by its field (a field that fills its
// array has no terminator and is never read into the next one). `packStatConfig` (u16 at 12) is
// not stored: key 23 holds the manufacturer's name.
constexpr TextField DESIGN_TEXTS[] = {
    {BBU::KEY_MFG_NAME, QVK_G(mfgName), sizeof(_QV_BBU_DESIGN_INFO::mfgName), true},
    {bbuattr::DEVICE_NAME, QVK_G(deviceName), sizeof(_QV_BBU_DESIGN_INFO::deviceName), false},
    {BBU::KEY_DEVICE_CHEMISTRY, QVK_G(deviceChemistry), sizeof(_QV_BBU_DESIGN_INFO::deviceChemistry), false},
    {bbuattr::MFG_DATA, QVK_G(mfgData), sizeof(_QV_BBU_DESIGN_INFO::mfgData), false},
};

// The gas gauge word (Smart Battery Data battery status), read as its two little-endian bytes.
constexpr FieldRow GAS_GAUGE_ROWS[] = {
    bitsField(bbuattr::GAS_GAUGE_STATUS_ERROR, 0, 0, 4),
    bitsField(bbuattr::GAS_GAUGE_FULLY_DISCHARGED, 0, 4, 1),
    bitsField(bbuattr::GAS_GAUGE_FULLY_CHARGED, 0, 5, 1),
    bitsField(BBU::KEY_GAS_GAUGE_DISCHARGING, 0, 6, 1),
    bitsField(bbuattr::GAS_GAUGE_INITIALIZED, 0, 7, 1),
    bitsField(bbuattr::GAS_GAUGE_REMAINING_TIME_ALARM, 0, 8, 1),
    bitsField(bbuattr::GAS_GAUGE_REMAINING_CAPACITY_ALARM, 0, 9, 1),
    bitsField(bbuattr::GAS_GAUGE_TERMINATE_DISCHARGE_ALARM, 0, 11, 1),
    bitsField(bbuattr::GAS_GAUGE_OVER_TEMPERATURE, 0, 12, 1),
    bitsField(bbuattr::GAS_GAUGE_TERMINATE_CHARGE_ALARM, 0, 14, 1),
    bitsField(bbuattr::GAS_GAUGE_OVERCHARGED, 0, 15, 1),
};

// The status record's detail bytes 34-46 under both battery interpretations; both are stored.
// `retentionTime` (u8 at 46) is stored under a key of its own (key 71 holds the replace-pack bit).
constexpr FieldRow BBU_STATUS_ROWS[] = {
    u16Field(bbuattr::IBBU_REL_STATE_OF_CHARGE, 34),
    u16Field(bbuattr::IBBU_CHARGER_SYSTEM_STATE, 36),
    u16Field(bbuattr::IBBU_CHARGER_SYSTEM_CTRL, 38),
    u16Field(bbuattr::IBBU_CHARGING_CURRENT, 40),
    u16Field(bbuattr::IBBU_ABSOLUTE_CHARGE_STATE, 42),
    u16Field(bbuattr::IBBU_MAX_ERROR, 44),
    u8Field(BBU::KEY_RETENTION_TIME, QVK_S(detail.charger.retentionTime)),
    u16Field(bbuattr::RELATIVE_STATE_OF_CHARGE, 34),
    u16Field(bbuattr::CHARGER_STATUS, 36),
    u16Field(bbuattr::STATUS_REMAINING_CAPACITY, 38),
    u16Field(bbuattr::STATUS_FULL_CHARGE_CAPACITY, 40),
    u8Field(bbuattr::IS_SOH_GOOD, 42),
    u8Field(BBU::KEY_BATTERY_TYPE, QVK_S(batteryType)),
    u16Field(bbuattr::VOLTAGE, QVK_S(voltage)),
    u16Field(bbuattr::TEMPERATURE, QVK_S(temperature)),
};
// The one signed field: the current, sign-extended.
constexpr std::size_t CURRENT_OFFSET = QVK_S(current);

// The firmware status word, read as its four little-endian bytes.
constexpr FieldRow FW_STATUS_ROWS[] = {
    bitsField(BBU::KEY_PACK_MISSING, 0, 0, 1),
    bitsField(BBU::KEY_VOLTAGE_LOW, 0, 1, 1),
    bitsField(BBU::KEY_TEMPERATURE_HIGH, 0, 2, 1),
    bitsField(BBU::KEY_CHARGE_ACTIVE, 0, 3, 1),
    bitsField(bbuattr::DISCHARGE_ACTIVE, 0, 4, 1),
    bitsField(bbuattr::LEARN_CYCLE_REQUESTED, 0, 5, 1),
    bitsField(bbuattr::LEARN_CYCLE_ACTIVE, 0, 6, 1),
    bitsField(BBU::KEY_LEARN_CYCLE_FAILED, 0, 7, 1),
    bitsField(BBU::KEY_LEARN_CYCLE_TIMEOUT, 0, 8, 1),
    bitsField(BBU::KEY_I2C_ERROR, 0, 9, 1),
    bitsField(BBU::KEY_REPLACE_PACK, 0, 10, 1),
    bitsField(bbuattr::PREDICTIVE_FAILURE, 0, 15, 1),
    u32Field(BBU::KEY_FW_STATUS, 0),
    bitsField(bbuattr::TRANSPARENT_LEARN, 0, 13, 1),
};

#undef QVK_P
#undef QVK_K
#undef QVK_G
#undef QVK_S

constexpr TextField FRU_TEXT = {BBU::KEY_FRU, 0, sizeof(_QV_BBU_CONTAINER::fruText), false};

// Roll-up: any of these set is an error (after the charge test).
constexpr int ERROR_KEYS[] = {BBU::KEY_TEMPERATURE_HIGH, BBU::KEY_GAS_GAUGE_DISCHARGING, BBU::KEY_LEARN_CYCLE_FAILED,
                              BBU::KEY_LEARN_CYCLE_TIMEOUT, BBU::KEY_I2C_ERROR};
// Firmware fault bits 1-9 (keys 52 to 60): all clear means OK.
constexpr int FIRST_FAULT_KEY = BBU::KEY_VOLTAGE_LOW;
constexpr int LAST_FAULT_KEY = BBU::KEY_I2C_ERROR;

std::atomic<BBU::Clock> s_Clock{nullptr};

IntegralValue* integer(long long value) { return new IntegralValue(value); }

template <class Record>
void zero(Record& record) {
    std::memset(&record, 0, sizeof(record));
}

} // namespace

// ---- construction ----

BBU::BBU(OID oid, TopLevelSystem* system, _QV_BBU_CONTAINER& container) : StorageComponent(oid, system) {
    initializeBBU(&container);
}

BBU::~BBU() {}

void BBU::setClockForTesting(Clock clock) { s_Clock.store(clock); }

unsigned long long BBU::now() {
    Clock const clock = s_Clock.load();
    return clock != nullptr ? clock() : env::System::getCurrentTimeMillis();
}

InternalController& BBU::owningController(char const* context) {
    InternalController* controller = dynamic_cast<InternalController*>(getTopLevelSystem());
    QVK_VERIFY(controller != nullptr, context, "Dynamic cast on toplevelsystem failed");
    return *controller;
}

// ---- filling ----

void BBU::initializeBBU(_QV_BBU_CONTAINER* container) {
    env::FunctionLogger fl("BBU::initializeBBU");
    InternalController& controller = owningController(fl.name());
    QVK_VERIFY(container != nullptr, fl.name(), "battery container is NULL");
    readPresence(fl.name(), controller.getControllerId(), *container);
    fillFrom(*container);
}

void BBU::readPresence(char const* context, uint32_t controllerId, _QV_BBU_CONTAINER& c) {
    // Presence: the status is read again into a scratch record that is then dropped.
    _QV_BBU_STATUS scratch;
    zero(scratch);
    adap::VexKitFacade* facade = adap::VexkitAdapter::getFacadeInstance(controllerId);
    if (facade == nullptr)
        env::Trace::traceErrorFormat("%s: no facade for controller %u", context, controllerId);
    if (facade != nullptr && facade->getBBUStatus(controllerId, scratch) == QV_STATUS_BBU_NOT_PRESENT) {
        zero(c.capacityInfo);
        zero(c.designInfo);  // the chemistry text too
        c.fwStatus = 0;
        markBbuPackMissing(c);
        env::Trace::traceInfoFormat("%s - BBU not present", context);
    }
}

void BBU::fillFrom(_QV_BBU_CONTAINER const& c) {
    env::FunctionLogger fl("BBU::fillFrom");
    InternalController& controller = owningController(fl.name());
    // One fill at a time, and readers that copy values (the typed getters) see all of it or none.
    env::Lock lock(&m_Mutex);
    addFields(*this, c.properties, BBU_PROPERTY_ROWS);
    addFields(*this, c.capacityInfo, CAPACITY_ROWS);
    addFields(*this, c.designInfo, DESIGN_ROWS);
    addAttribute(bbuattr::MFG_YEAR, integer((c.designInfo.mfgDate >> MFG_YEAR_SHIFT) & MFG_YEAR_MASK));
    RecordView const design = RecordView::of(c.designInfo);
    for (TextField const& field : DESIGN_TEXTS)
        addAttribute(field.key, Util::makeStringValue(fieldText(design, field).c_str()));

    uint8_t const gasGauge[2] = {static_cast<uint8_t>(c.gasGaugeStatus), static_cast<uint8_t>(c.gasGaugeStatus >> 8)};
    addFields(*this, gasGauge, sizeof(gasGauge), GAS_GAUGE_ROWS);

    addFields(*this, c.status, BBU_STATUS_ROWS);
    addAttribute(KEY_CURRENT, integer(static_cast<int16_t>(readField(&c.status, sizeof(c.status),
                                                                      u16Field(KEY_CURRENT, CURRENT_OFFSET)))));
    uint8_t const fwStatus[4] = {static_cast<uint8_t>(c.fwStatus), static_cast<uint8_t>(c.fwStatus >> 8),
                                 static_cast<uint8_t>(c.fwStatus >> 16), static_cast<uint8_t>(c.fwStatus >> 24)};
    addFields(*this, fwStatus, sizeof(fwStatus), FW_STATUS_ROWS);

    addAttribute(KEY_OWN_OID, Util::makeOidStringValue(getOID()));
    addAttribute(KEY_SYSTEM_OID, Util::makeOidStringValue(controller.getOID()));
    addAttribute(bbuattr::EVENT_STRING, Util::makeStringValue(""));
    addAttribute(KEY_FRU, Util::makeStringValue(fieldText(RecordView::of(c.fruText), FRU_TEXT).c_str()));

    // The battery type rule: a type-6 module reports its remaining capacity in status bytes 32
    // (low) and 35 (high) and its full charge capacity is the design capacity.
    if (c.status.batteryType == QV_BBU_TYPE_ALT_LAYOUT) {
        long long const remaining = qvBbuAltRemainingCapacity(c.status);
        addAttribute(KEY_ALT_REMAINING_CAPACITY, integer(remaining));
        addAttribute(KEY_ALT_BYTE_33, integer(reinterpret_cast<uint8_t const*>(&c.status)[33]));
        addAttribute(KEY_REMAINING_CAPACITY, integer(remaining));
        addAttribute(KEY_FULL_CHARGE_CAPACITY, integer(c.designInfo.designCapacity));
    } else {
        addAttribute(KEY_ALT_BYTE_33, integer(0));
        addAttribute(KEY_ALT_REMAINING_CAPACITY, integer(0));
        addAttribute(KEY_REMAINING_CAPACITY, integer(c.capacityInfo.remainingCapacity));
        addAttribute(KEY_FULL_CHARGE_CAPACITY, integer(c.capacityInfo.fullChargeCapacity));
    }

    m_LastRefreshMillis.store(now());
}

// ---- refresh ----

void BBU::readBattery(char const* context, uint32_t controllerId, _QV_BBU_CONTAINER& c) {
    adap::VexKitFacade* facade = adap::VexkitAdapter::getFacadeInstance(controllerId);
    if (facade == nullptr) {
        // Nothing can be read: as when every read fails.
        env::Trace::traceErrorFormat("%s: no facade for controller %u", context, controllerId);
        markBbuPackMissing(c);
        return;
    }
    // A failed read leaves its record zero (whatever the facade wrote into it).
    if (facade->getBBUStatus(controllerId, c.status) != 0) {
        env::Trace::traceErrorFormat("%s: Failed BBUStatus", context);
        zero(c.status);
        markBbuPackMissing(c);
    } else {
        copyBbuStatusWords(c, true);
    }
    if (c.status.batteryType != QV_BBU_TYPE_ALT_LAYOUT && facade->getBBUCapacityInfo(controllerId, c.capacityInfo) != 0) {
        env::Trace::traceErrorFormat("%s:Failed CapacityInfo", context);
        zero(c.capacityInfo);
    }
    if (facade->getBBUDesignInfo(controllerId, c.designInfo) != 0) {
        env::Trace::traceErrorFormat("%s:Failed DesignInfo", context);
        zero(c.designInfo);
    }
    if (facade->getBBUProperties(controllerId, c.properties) != 0) {
        env::Trace::traceErrorFormat("%s:Failed Properties", context);
        zero(c.properties);
    }
    readFruText(context, *facade, controllerId, c);
}

void BBU::readFruText(char const* context, adap::VexKitFacade& facade, uint32_t controllerId, _QV_BBU_CONTAINER& c) {
    _QV_MFC_MFG_2 fru;
    std::memset(&fru, 0, sizeof fru);
    if (facade.getBBUFRUInfo(controllerId, fru) != 0) {
        env::Trace::traceErrorFormat("%s:Failed BBU FRU Properties", context);
        zero(c.fruText);
    } else {
        static_assert(sizeof fru.data == sizeof c.fruText, "the FRU text is the whole record");
        std::memcpy(c.fruText, fru.data, sizeof c.fruText);
    }
}

RepositoryObject* BBU::refresh() {
    env::FunctionLogger fl("BBU::refresh");
    unsigned long long const current = now();
    unsigned long long last = m_LastRefreshMillis.load();
    // Decided atomically, so that of two threads asking at once only one reads the battery. The
    // difference is unsigned: a clock set back gives a huge one, and the battery is read.
    do {
        if (current - last <= REFRESH_INTERVAL_MS) {
            env::Trace::traceDebugFormat("%s: skipping refresh", fl.name());
            return this;
        }
    } while (!m_LastRefreshMillis.compare_exchange_weak(last, current));

    // Readings are numbered before the card is read; a reading swaps its values in only when no
    // later one has already, so a refresh that was overtaken never puts older values back.
    unsigned long long const reading = ++m_Readings;
    uint32_t const controllerId = owningController(fl.name()).getControllerId();
    _QV_BBU_CONTAINER container;
    clearBbuContainer(container);
    // Every card read comes first, with no lock of the object held.
    readBattery(fl.name(), controllerId, container);
    readPresence(fl.name(), controllerId, container);
    {
        env::Lock lock(&m_Mutex);
        if (reading > m_SwappedReading) {
            m_SwappedReading = reading;
            fillFrom(container);
        } else {
            env::Trace::traceDebugFormat("%s: a later reading is already in", fl.name());
        }
    }
    // What this refill replaced stays for the readers that may hold it; what earlier refills
    // replaced goes once their readers are gone.
    reclaimRetiredAttributes();
    return this;
}

// ---- roll-up ----

std::string BBU::getBbuStatus(RepositoryObject* controllerInventory) {
    env::FunctionLogger fl("BBU::getBbuStatus");
    std::string const systemOid = controllerInventory->getValueAttributeStr(Controller::KEY_TOP_LEVEL_SYSTEM_OID);
    fwk::dtype::StringValue const value(systemOid.c_str());
    // The battery as stored (its refreshes and events keep it current): the roll-up is asked
    // under a request's read hold, where a refresh would send a card command.
    fwk::rep::Repository::StoredValuesOnly const storedValues;
    std::unique_ptr<fwk::rep::RepositoryObjectList> batteries(
        fwk::rep::RepositoryQueryIntf::getObjectsByAttribute(value, KEY_SYSTEM_OID, typeid(BBU)));
    QVK_VERIFY(batteries != nullptr, fl.name(), "battery list is NULL");
    if (batteries->empty())
        return OPERATIONALSTATUS_OK;
    // Only the first battery the query gives counts.
    BBU* battery = dynamic_cast<BBU*>(batteries->front());
    QVK_VERIFY(battery != nullptr, fl.name(), "dynamic cast on BBU failed");
    if (battery->getValueAttributeInt(KEY_PACK_MISSING) != 0)
        return OPERATIONALSTATUS_OK;
    bool anyFault = false;
    for (int key = FIRST_FAULT_KEY; key <= LAST_FAULT_KEY; ++key)
        anyFault = anyFault || battery->getValueAttributeInt(key) != 0;
    if (!anyFault)
        return OPERATIONALSTATUS_OK;
    if (battery->getValueAttributeInt(KEY_CHARGE_ACTIVE) == 1)
        return OPERATIONALSTATUS_DEGRADED;
    for (int key : ERROR_KEYS) {
        if (battery->getValueAttributeInt(key) == 1)
            return OPERATIONALSTATUS_ERROR;
    }
    return OPERATIONALSTATUS_OK;
}

} // namespace vxk::dtype
