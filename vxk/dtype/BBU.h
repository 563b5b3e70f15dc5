#ifndef VXK_DTYPE_BBU_H
#define VXK_DTYPE_BBU_H

// The battery (or other cache backup module) of a controller: learn-cycle properties, capacity,
// design data, gas gauge and firmware status bits, and the pack's FRU text, filled from the
// battery records the adapter gathers in a _QV_BBU_CONTAINER. The battery, battery-package,
// battery-sensor and battery-learn-job providers read it; getBbuStatus rolls its state bits up
// into a CIM OperationalStatus text.
//
// It is the one storage object that refreshes itself: it is volatile, so the repository calls
// refresh() when a caller asks for a refreshed object, and refresh() reads the battery again
// through the controller's facade at most once every 30000 ms, for as long as the server runs.
//
// Bounded memory. Every refresh replaces the attributes in place while other threads may be
// reading them. An attribute that a reader got by pointer is retired, not freed, when replaced
// (fwk::dtype::RepositoryObject), and a refresh ends by freeing the retired attributes that no
// reader can hold any more (RepositoryObject::reclaimRetiredAttributes).
// Invariant: a pointer to one of this object's attributes is used only inside the reader section
// in which it was obtained, that is while its thread holds the repository's read or write lock
// (or an fwk::dtype::AttributeGrace::ReaderSection). A retired attribute is therefore kept only
// until every section that was open when it was replaced has ended, and the next refresh frees
// it: what is kept at any time is what the refreshes replaced since the oldest section open at
// the last refresh began, never a history that grows with the server's lifetime. Outside a reader section use the
// typed getters (getValueAttributeInt, ...), which copy the value under the object's mutex.
//
// Threads: safe for concurrent use. A refresh reads the card with no lock held, then swaps the
// values in under the object's mutex (one fill at a time); a concurrent refresh of the same object
// within the interval is skipped (the 30000 ms rule is decided atomically), and of two readings
// that overlap the later one wins: an overtaken reading swaps nothing in.

#include <atomic>
#include <string>

#include "env/ThreadSafety.h"
#include "vxk/dtype/Containers.h"
#include "vxk/dtype/BatteryAttributes.h"
#include "vxk/dtype/StorageComponent.h"

namespace fwk::dtype {
class RepositoryObject;
} // namespace fwk::dtype

namespace vxk::adap {
class VexKitFacade;
} // namespace vxk::adap

namespace vxk::dtype {

class InternalController;

class BBU : public StorageComponent<BBU> {
public:
    // Attribute ids read by number (their values: BatteryAttributes.h).
    static constexpr int KEY_NEXT_LEARN_PERIOD = bbuattr::NEXT_LEARN_PERIOD;
    static constexpr int KEY_LEARN_DELAY_INTERVAL = bbuattr::LEARN_DELAY_INTERVAL;
    static constexpr int KEY_AUTO_LEARN_MODE = bbuattr::AUTO_LEARN_MODE;
    static constexpr int KEY_REMAINING_CAPACITY = bbuattr::REMAINING_CAPACITY;
    static constexpr int KEY_FULL_CHARGE_CAPACITY = bbuattr::FULL_CHARGE_CAPACITY;
    static constexpr int KEY_SERIAL_NO = bbuattr::SERIAL_NO;
    static constexpr int KEY_MFG_NAME = bbuattr::MFG_NAME;
    static constexpr int KEY_DEVICE_CHEMISTRY = bbuattr::DEVICE_CHEMISTRY;
    static constexpr int KEY_GAS_GAUGE_DISCHARGING = bbuattr::GAS_GAUGE_DISCHARGING;
    static constexpr int KEY_PACK_MISSING = bbuattr::PACK_MISSING;
    static constexpr int KEY_VOLTAGE_LOW = bbuattr::VOLTAGE_LOW;
    static constexpr int KEY_TEMPERATURE_HIGH = bbuattr::TEMPERATURE_HIGH;
    static constexpr int KEY_CHARGE_ACTIVE = bbuattr::CHARGE_ACTIVE;
    static constexpr int KEY_LEARN_CYCLE_ACTIVE = bbuattr::LEARN_CYCLE_ACTIVE;
    static constexpr int KEY_LEARN_CYCLE_FAILED = bbuattr::LEARN_CYCLE_FAILED;
    static constexpr int KEY_LEARN_CYCLE_TIMEOUT = bbuattr::LEARN_CYCLE_TIMEOUT;
    static constexpr int KEY_I2C_ERROR = bbuattr::I2C_ERROR;
    static constexpr int KEY_BATTERY_TYPE = bbuattr::BATTERY_TYPE;
    static constexpr int KEY_CURRENT = bbuattr::CURRENT;
    static constexpr int KEY_OWN_OID = bbuattr::OWN_OID;
    static constexpr int KEY_SYSTEM_OID = bbuattr::SYSTEM_OID;
    static constexpr int KEY_FW_STATUS = bbuattr::FW_STATUS;
    static constexpr int KEY_FRU = bbuattr::FRU;
    static constexpr int KEY_REPLACE_PACK = bbuattr::REPLACE_PACK;
    static constexpr int KEY_ALT_REMAINING_CAPACITY = bbuattr::PACK_ENERGY;
    static constexpr int KEY_ALT_BYTE_33 = bbuattr::CAPACITANCE;
    static constexpr int KEY_RETENTION_TIME = bbuattr::RETENTION_TIME;

    // Refreshes closer together than this are skipped, in milliseconds.
    static constexpr unsigned long long REFRESH_INTERVAL_MS = 30000;

    static AttributeNameEntry const attributeNames[];
    static int const numAttributes;

    // CIM OperationalStatus texts of the roll-up.
    static char const* const OPERATIONALSTATUS_OK;        // "2"
    static char const* const OPERATIONALSTATUS_DEGRADED;  // "3"
    static char const* const OPERATIONALSTATUS_ERROR;     // "6"

    // Bare form (component flag true) and deep-copy form: no attributes, last refresh 0 (so the
    // first refresh reads the battery).
    using StorageComponent<BBU>::StorageComponent;
    // Filling form: the bare form, then initializeBBU(&container). The owning system must be the
    // controller's InternalController with its facade registered. An exception from the filling
    // destroys the half-built object and passes on.
    BBU(fwk::dtype::OID oid, fwk::dtype::TopLevelSystem* system, _QV_BBU_CONTAINER& container);
    ~BBU() override;

    // Adds every attribute from the container and sets the last refresh to now. First asks the
    // facade for the battery status (a scratch record): 0x22 (no battery) marks the pack missing
    // in the container, which is changed then. A system that is not an InternalController fails
    // the check "Dynamic cast on toplevelsystem failed" (code 1).
    void initializeBBU(_QV_BBU_CONTAINER* container);

    bool isVolatile() override { return true; }
    // Reads the battery again through the facade and refills every attribute, unless the last
    // refresh is at most 30000 ms ago (or another thread's refresh won the same interval); then
    // frees the replaced attributes that no reader can hold. Returns this object either way.
    // Facade failures are traced and leave zeros (or the pack-missing bits) in the records read.
    // A system that is not an InternalController throws (code 1) after the last refresh time
    // was advanced.
    fwk::dtype::RepositoryObject* refresh() override;

    // Roll-up of the first BBU whose topLevelSystemOid equals the controller inventory's key 147:
    // "2" (none, pack missing, no fault bit), "3" (charging), "6" (temperature high, discharging,
    // learn cycle failed or timed out, I2C error). A null query result fails "battery list is
    // NULL", an object of another class "dynamic cast on BBU failed" (code 1). Reads the stored
    // battery, never the card (callers hold a read hold).
    static std::string getBbuStatus(fwk::dtype::RepositoryObject* controllerInventory);

    // Reads the pack's FRU text into the container through `facade`, as discovery and the refresh
    // both do; a failed read is traced at ERROR under `context` and leaves the text zero.
    static void readFruText(char const* context, adap::VexKitFacade& facade, uint32_t controllerId,
                            _QV_BBU_CONTAINER& container);

    // Milliseconds of the last fill; 0 for bare and copied objects.
    unsigned long long getLastRefreshMillis() const { return m_LastRefreshMillis.load(); }

    // Test hook: the clock the refresh rule reads (milliseconds since the epoch); null restores
    // env::System::getCurrentTimeMillis.
    using Clock = unsigned long long (*)();
    static void setClockForTesting(Clock clock);

private:
    static unsigned long long now();
    InternalController& owningController(char const* context);
    // Reads every battery record into the zeroed container as the refresh does.
    static void readBattery(char const* context, uint32_t controllerId, _QV_BBU_CONTAINER& container);
    // Asks for the battery status once more (a scratch record): 0x22 (no battery) marks the pack
    // missing in the container.
    static void readPresence(char const* context, uint32_t controllerId, _QV_BBU_CONTAINER& container);
    // Adds every attribute from the container and sets the last refresh to now, under the
    // object's mutex; reads nothing from the card.
    void fillFrom(_QV_BBU_CONTAINER const& container);

    std::atomic<unsigned long long> m_LastRefreshMillis{0};
    // Readings of the card by refresh(), numbered as they begin; the latest one filled in.
    std::atomic<unsigned long long> m_Readings{0};
    unsigned long long m_SwappedReading QVK_GUARDED_BY(m_Mutex) = 0;
};

} // namespace vxk::dtype

#endif // VXK_DTYPE_BBU_H
