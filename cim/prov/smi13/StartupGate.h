#ifndef CIM_PROV_SMI13_STARTUPGATE_H
#define CIM_PROV_SMI13_STARTUPGATE_H

// The gate between the provider side's start-up and unload and the CIM server's request threads.
// The server binding calls start() on its first initialisation, waitForStartup() at the start of
// every request, and stop() to unload.
//
// - While a start-up runs, requests wait; they are released when it ends, successfully or not.
// - A failed start-up is kept: every later request fails with cim::adap::CimException code 1
//   "Provider start-up failed" (carrying the start-up failure's message as extra text) instead of
//   running against a half-built provider side, whose empty answers would look like success. It
//   is not retried in place: a retry would first have to take the partial state down, and the
//   repository's clean-up writes the repository file back, which after a failed restore would
//   replace the persisted objects. The next start() after stop() starts again from scratch.
// - stop() clears the indications flag first and runs the unload (smi13::unload) without holding the
//   gate's mutex, so that a listener call that unload waits for (an indication being delivered
//   on the event thread or the job monitor's thread) never waits for something unload holds.
//   Requests arriving during unload wait for its end and then find no dispatcher.
//
// Threads: every operation is safe on any thread; start-up and unload run on the calling thread.

#include "fwk/dvapi/DeviceAdapterIntf.h"

#include <chrono>
#include <string>

namespace cim::prov::smi13 {

class StartupGate {
public:
    enum class State { NOT_STARTED, STARTING, STARTED, FAILED, UNLOADING };

    // Starts the provider side unless it is started or its start-up failed since the last stop;
    // waits for a start-up or unload in progress first. The caller that runs the start-up receives
    // its failure as cim::adap::CimException.
    static void start();
    // Waits while a start-up or an unload runs; fails (code 1) when the last start-up failed.
    static void waitForStartup();
    // Unloads what a start-up built (a failed one included); nothing when nothing was started.
    // `ending` tells the storage adapter whether the process ends right after. An unload failure
    // passes on; the gate is then NOT_STARTED all the same.
    static void stop(fwk::dvapi::DeviceAdapterIntf::Ending ending =
                         fwk::dvapi::DeviceAdapterIntf::Ending::PROCESS_CONTINUES);

    // For a process that ends, before stop(PROCESS_ENDS): the provider side's own threads held
    // at the end of their work in hand (smi13::holdForProcessEnd), within `until`. True when none
    // works then, or nothing is started; false when one does: stop would wait for it, and the
    // provider side is to stay in place for the process's end. The holds then stay until
    // releaseProcessEndHolds.
    static bool holdForProcessEnd(std::chrono::steady_clock::time_point until);
    static void releaseProcessEndHolds();

    static State state();
};

} // namespace cim::prov::smi13

#endif // CIM_PROV_SMI13_STARTUPGATE_H
