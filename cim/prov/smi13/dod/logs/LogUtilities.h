#ifndef CIM_PROV_SMI13_DOD_LOGS_LOGUTILITIES_H
#define CIM_PROV_SMI13_DOD_LOGS_LOGUTILITIES_H

// What the record-log providers share for reading a controller's firmware event log: the texts
// of an event's class and locale, every event since the controller's last boot, and a window of
// events around a position. Used by the event log and by the diagnostic results log.
//
// Contracts the users rely on: a result list is a value (never missing, possibly empty) whose
// records come in the order read, from the lowest sequence number up, whatever the direction of
// a window; the settings locale 0x1000 has a text of its own.
//
// Locks: the readers send card commands, so they run with no repository lock held. What they
// need of a controller is copied first, under the caller's read hold, into a LogSource
// (sourceOf); the controller object it names is borrowed for the request.
//
// Threads: no state; the text tables are constant. Callers serialise their own use of results.

#include "vxk/dtype/InternalController.h"

#include <cstdint>
#include <list>
#include <optional>
#include <string>

namespace vxk::dtype {
class Controller;
} // namespace vxk::dtype

namespace cim::prov::smi13::dod::logs {

using Event = vxk::dtype::InternalController::_FW_EVT_LOG;
using EventList = std::list<Event>;

// The texts of the event classes -2 (DEBUG) to 4 (DEAD), entry class + 2.
extern const char* const eventClassString[7];
// The texts of the event locales 0x0001, 0x0002, ... 0x0080 and 0xFFFF (ALL), in that order.
extern const char* const eventLocaleString[9];

// What the readers need of one controller: copied under a repository read hold, used without it.
struct LogSource {
    bool given = false;                            // false: no controller was named
    vxk::dtype::InternalController* system = nullptr;  // its controller object; null when it has none
    std::optional<long long> maxRequestSize;       // attribute 44, sectors; nothing when absent
};

class LogUtilities {
public:
    LogUtilities() = delete;

    static constexpr int VALUE_SECTOR_SIZE = 512;                 // bytes per sector of a request
    static constexpr std::uint16_t LOG_SETTINGS_CATEGORY = 0x1000;  // locale of a settings record
    static constexpr std::uint32_t LOG_SETTINGS_EVENT_CODE = 9999;  // its event code
    static const char* const LOG_SETTINGS_CATEGORY_STR;             // "0x1000"
    static constexpr std::uint32_t WINDOW_BATCH = 32;               // events per read of a window

    // The text of the event's class ("INFO"), or the empty text (DEBUG trace) for any other class.
    static std::string getClassStringFromEvent(const Event& event);
    // The text of the event's locale by exact value ("CONTROLLER"), or the empty text (DEBUG trace)
    // for any other value, combinations of locale bits included.
    static std::string getLocaleStringFromEvent(const Event& event);

    // What the readers need of `controller` (null: a source naming no controller). Call under a
    // repository read hold. A missing attribute 44 is kept as nothing; one that holds no integer
    // throws env::QelaException.
    static LogSource sourceOf(vxk::dtype::Controller* controller);
    // Events read per batch by getAllEvents: 7 % of the event records (256 bytes each) one
    // request of `maxRequestSize` sectors holds, whole part, at most what one read delivers.
    static std::uint32_t batchSizeOf(long long maxRequestSize);

    // Every event from the controller's last boot event to its newest, in batches of
    // batchSizeOf(); events logged before the last boot are not read. A source without a
    // controller or without a controller object gives the empty list (ERROR trace). Failures:
    // only cim::adap::CimException leaves (an absent attribute 44 as code 1 "Attribute lookup
    // FAILED"; anything not a QelaException as code 1 "Unexpected system exception").
    static EventList getAllEvents(const LogSource& source);
    // The window of `numberOfRecords` events in `iterationDirection` (0 older to newer, 1 newer to
    // older) from `positionOfRecord` (-1: the end the direction starts from), clipped to the
    // events since the last boot, read in batches of 32. Direction 0: a position p counts from the
    // boot event (the window starts p + 1 events after it) unless that reaches past the newest
    // event, in which case p is a sequence number and the window starts after it. Direction 1: the
    // position is a sequence number and the window ends just before it; 0 is refused. Any other
    // direction gives the empty list. Failures as getAllEvents.
    static EventList getEvents(const LogSource& source, std::uint32_t numberOfRecords,
                               std::uint16_t iterationDirection, std::int32_t positionOfRecord);
};

} // namespace cim::prov::smi13::dod::logs

#endif // CIM_PROV_SMI13_DOD_LOGS_LOGUTILITIES_H
