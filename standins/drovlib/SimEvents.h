// Event side of the simulated card: the notifier thread that hands every logged event to the
// card library's new-event routine and, while an operation runs on the controllers' clocks, moves
// it on as the clocks go (the firmware works whether or not anyone asks it), and the test control
// that logs an arbitrary event.
//
// The model knows nothing of the notifier: what logs an event or starts timed work calls in here.
//
// Threads: logEvent() and timedWorkStarted() are called with Model::mutex() held by whatever
// logged the event or started the operation (a firmware request, a fault injection). The routine
// is called on the notifier's own thread, never inside SimSendIoctl and never with the model's or
// the notifier's lock held, so it may send firmware requests itself; the timed operations are
// moved on on that thread too, between two calls of the routine, with the model's lock.
#pragma once

#include <cstdint>
#include <string>

#include "standins/drovlib/DrovLib.h"
#include "standins/drovlib/SimModel.h"

namespace drovsim {

// Appends an event to the controller's log (dropping its oldest when the log holds
// EVENT_LOG_CAPACITY), wakes the notifier for it and returns its sequence number. Caller holds
// Model::mutex().
uint32_t logEvent(Controller& c, uint16_t code, uint16_t locale, int8_t eventClass, const std::string& text);
// An operation that runs on a controller's clock started: from now on the notifier's thread calls
// advanceTimedOperations (SimCmdState.h) every TIMED_WORK_TICK_MS until it reports none running.
// Caller holds Model::mutex().
void timedWorkStarted();
constexpr int TIMED_WORK_TICK_MS = 250;
// Sets the routine called per logged event (nullptr: none). Returns once no call of the previous
// routine is running any more, unless called from the notifier thread itself.
void setAenRoutine(DrovAenRoutine routine);

}  // namespace drovsim

extern "C" {
// The firmware logs an event in the controller's log (and so notifies the routine), as a command
// changes the card: once the state file holds it; the new sequence number, or 0 when the
// controller does not exist or its state could not be written (the event is then not logged).
DROV_EXPORT uint32_t DrovSimLogEvent(uint32_t ctrlId, uint16_t code, uint16_t locale, int8_t eventClass,
                                     const char* text);
// Sets the sequence number the next logged event of the controller gets, kept as a command's change
// is; 0 or -1.
DROV_EXPORT int DrovSimSetNextEventSeq(uint32_t ctrlId, uint32_t seqNum);
// Sets the sequence number of the controller's last boot, as the event-log information reports
// it (by default the first event's of the loaded topology), kept as a command's change is; 0 or -1.
DROV_EXPORT int DrovSimSetBootEventSeq(uint32_t ctrlId, uint32_t seqNum);
// Waits until every event logged so far has been handed to the routine and its call returned.
DROV_EXPORT void DrovSimWaitEventsNotified(void);
// Calls of the new-event routine made so far.
DROV_EXPORT uint32_t DrovSimAenCalls(void);
}
