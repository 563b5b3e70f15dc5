#include "cim/prov/smi13/dod/logs/LogUtilities.h"

#include "cim/adap/CimCatch.h"
#include "cim/adap/CimException.h"
#include "env/FunctionLogger.h"
#include "env/Trace.h"
#include "fwk/dtype/ValueAttribute.h"
#include "vxk/dtype/Controller.h"
#include "vxk/dtype/ControllerAttributes.h"

#include <algorithm>

namespace cim::prov::smi13::dod::logs {

const char* const eventClassString[7] = {"DEBUG", "PROGRESS", "INFO", "WARNING", "CRITICAL", "FATAL", "DEAD"};
const char* const eventLocaleString[9] = {"VOLUME", "DRIVE", "ENCLOSURE", "BATTERY", "SAS",
                                          "CONTROLLER", "CONFIG", "CLUSTER", "ALL"};

const char* const LogUtilities::LOG_SETTINGS_CATEGORY_STR = "0x1000";

namespace {

// The locale values in the order of eventLocaleString; 0x1000 is the settings locale's.
constexpr std::uint16_t LOCALE_VALUES[9] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010,
                                            0x0020, 0x0040, 0x0080, 0xFFFF};

constexpr long long EVENT_RECORD_BYTES = 256;  // one firmware event record

// Reads the sequence numbers [start, stop) in batches of at most `batch` events and appends what
// each read delivers. A failed or short read is not repeated: its events are left out.
void readRange(vxk::dtype::InternalController& controller, long long start, long long stop, std::uint32_t batch,
               EventList& result, const char* name, env::TraceLevel level) {
    while (start < stop) {
        auto const n = static_cast<std::uint32_t>(std::min<long long>(batch, stop - start));
        if (level == env::TRACE_ERROR)
            env::Trace::traceErrorFormat("%s: number of events to retrieve: %d", name, static_cast<int>(n));
        else
            env::Trace::traceDebugFormat("%s: number of events to retrieve: %d", name, static_cast<int>(n));
        if (n == 0) {
            env::Trace::traceDebugFormat("%s: no events retrieved.", name);
            return;
        }
        EventList events;
        controller.getEventDetails(events, static_cast<std::uint32_t>(start), n);
        result.splice(result.end(), events);
        start += n;
    }
}

// The controller's sequence information as getEventCount reads it; its status and count are not
// examined (a failed read leaves every number 0).
_QV_EVT_LOG_INFO sequenceOf(vxk::dtype::InternalController& controller) {
    std::uint32_t count = 0;
    _QV_EVT_LOG_INFO info{};
    controller.getEventCount(count, info);
    return info;
}

} // namespace

std::string LogUtilities::getClassStringFromEvent(const Event& event) {
    env::FunctionLogger fl("LogUtilities::getClassStringFromEvent");
    int const index = event.evtClass + 2;
    std::string text;
    if (index >= 0 && index < 7)
        text = eventClassString[index];
    else
        env::Trace::traceDebugFormat("%s: unmatched event class: 0x%x", fl.name(),
                                     static_cast<unsigned int>(static_cast<int>(event.evtClass)));
    env::Trace::traceDebugFormat("%s: returning: %s", fl.name(), text.c_str());
    return text;
}

std::string LogUtilities::getLocaleStringFromEvent(const Event& event) {
    env::FunctionLogger fl("LogUtilities::getLocaleStringFromEvent");
    std::string text;
    if (event.locale == LOG_SETTINGS_CATEGORY) {
        text = LOG_SETTINGS_CATEGORY_STR;
    } else {
        auto const found = std::find(std::begin(LOCALE_VALUES), std::end(LOCALE_VALUES), event.locale);
        if (found != std::end(LOCALE_VALUES))
            text = eventLocaleString[found - std::begin(LOCALE_VALUES)];
        else
            env::Trace::traceDebugFormat("%s: unmatched event locale: 0x%x", fl.name(),
                                         static_cast<unsigned int>(event.locale));
    }
    env::Trace::traceDebugFormat("%s: returning: %s", fl.name(), text.c_str());
    return text;
}

LogSource LogUtilities::sourceOf(vxk::dtype::Controller* controller) {
    LogSource source;
    if (controller == nullptr)
        return source;
    source.given = true;
    source.system = dynamic_cast<vxk::dtype::InternalController*>(controller->getTopLevelSystem());
    if (fwk::dtype::ValueAttribute* size = controller->getValueAttributePermissive(vxk::dtype::ctrlattr::MAX_REQUEST_SIZE))
        source.maxRequestSize = size->getIntValue();
    return source;
}

std::uint32_t LogUtilities::batchSizeOf(long long maxRequestSize) {
    if (maxRequestSize <= 0)
        return 0;
    // 7 % of the records one request holds, in whole numbers: sectors x 512 / 256 x 7 / 100.
    long long const records = std::min<long long>(maxRequestSize, 1LL << 40) * VALUE_SECTOR_SIZE / EVENT_RECORD_BYTES;
    long long const batch = records * 7 / 100;
    return static_cast<std::uint32_t>(std::min<long long>(batch, vxk::dtype::InternalController::MAX_EVENTS_PER_READ));
}

EventList LogUtilities::getAllEvents(const LogSource& source) {
    env::FunctionLogger fl("LogUtilities::getAllEvents");
    return cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), cim::adap::CimExceptionStep::KEEP_CODE, [&]() {
        EventList result;
        if (!source.given) {
            env::Trace::traceErrorFormat("%s: NULL controler pointer passed in", fl.name());
            return result;
        }
        if (!source.maxRequestSize)
            throw cim::adap::CimException(fl.name(), 1, "Attribute lookup FAILED", __LINE__, __FILE__);
        std::uint32_t const batch = batchSizeOf(*source.maxRequestSize);
        if (source.system == nullptr) {
            env::Trace::traceErrorFormat("%s: failed to cast to icObj", fl.name());
            return result;
        }
        _QV_EVT_LOG_INFO const info = sequenceOf(*source.system);
        env::Trace::traceDebugFormat("%s:  Old event: %d", fl.name(), static_cast<int>(info.oldestSeqNum));
        env::Trace::traceDebugFormat("%s:  New event: %d", fl.name(), static_cast<int>(info.newestSeqNum));
        long long const end = static_cast<long long>(info.newestSeqNum) + 1;
        readRange(*source.system, info.bootSeqNum, end, batch, result, fl.name(), env::TRACE_DEBUG);
        return result;
    });
}

EventList LogUtilities::getEvents(const LogSource& source, std::uint32_t numberOfRecords,
                                  std::uint16_t iterationDirection, std::int32_t positionOfRecord) {
    env::FunctionLogger fl("LogUtilities::getEvents");
    return cim::adap::cimBoundary(QVK_CALL_SITE(fl.name()), cim::adap::CimExceptionStep::KEEP_CODE, [&]() {
        EventList result;
        if (!source.given) {
            env::Trace::traceErrorFormat("%s: NULL controler pointer passed in", fl.name());
            return result;
        }
        if (source.system == nullptr) {
            env::Trace::traceErrorFormat("%s: failed to cast to icObj", fl.name());
            return result;
        }
        _QV_EVT_LOG_INFO const info = sequenceOf(*source.system);
        env::Trace::traceErrorFormat("%s:  Old event: %d", fl.name(), static_cast<int>(info.oldestSeqNum));
        env::Trace::traceErrorFormat("%s:  New event: %d", fl.name(), static_cast<int>(info.newestSeqNum));
        env::Trace::traceErrorFormat("%s:  positionOfRecord: %d numberOfRecords: %d iterationDirection %d", fl.name(),
                                     positionOfRecord, static_cast<int>(numberOfRecords), iterationDirection);

        // The window in signed 64-bit numbers: nothing wraps at 32 bits.
        long long const boot = info.bootSeqNum;
        long long const end = static_cast<long long>(info.newestSeqNum) + 1;
        long long const count = numberOfRecords;
        long long start = 0;
        long long stop = 0;
        if (iterationDirection == 0) {
            if (positionOfRecord == -1) {
                start = boot;
            } else {
                start = boot + positionOfRecord + 1;
                if (start >= end)
                    start = static_cast<long long>(positionOfRecord) + 1;
            }
            stop = start + count;
        } else if (iterationDirection == 1) {
            if (positionOfRecord == 0) {
                env::Trace::traceErrorFormat("%s: Older Records: positionOfRecord %d is invalid", fl.name(),
                                             positionOfRecord);
                return result;
            }
            stop = positionOfRecord == -1 ? end : positionOfRecord;
            start = stop - count;
        } else {
            env::Trace::traceErrorFormat("%s: Invalid iterationDirection %d", fl.name(), iterationDirection);
            return result;
        }
        env::Trace::traceErrorFormat(
            "%s:  totalEventCount: %lld pEvtLogInfo.bootSeqNum: %lld initial_Index: %lld final_Index: %lld", fl.name(),
            end, boot, start, stop);
        stop = std::max(std::min(stop, end), boot);
        start = std::max(std::min(start, end), boot);
        if (start >= stop) {
            env::Trace::traceErrorFormat("%s: initial_Index %lld is greater/equal to final_Index %lld", fl.name(), start,
                                         stop);
            return result;
        }
        env::Trace::traceErrorFormat("%s: initial_Index: %lld final_Index: %lld", fl.name(), start, stop);
        readRange(*source.system, start, stop, WINDOW_BATCH, result, fl.name(), env::TRACE_ERROR);
        return result;
    });
}

} // namespace cim::prov::smi13::dod::logs
