#ifndef FWK_DVAPI_DEVICEPASS_H
#define FWK_DVAPI_DEVICEPASS_H

// One pass over the devices on the calling thread: a discovery, a refresh, one CIM request or one
// event. While a pass is open, the storage adapter reads each controller's configuration at most
// once and shares it among everything the pass computes from it (the storage library keeps it for
// the pass; a command that changes the configuration makes it stale). Passes nest: an inner one
// is part of the outermost, which alone begins and ends the pass.
//
// Usage:   fwk::dvapi::DevicePass pass;   // at the top of the work that makes one pass
//
// Threads: a scoped object of one thread; each thread has its own passes.

namespace fwk::dvapi {

class DevicePass {
public:
    DevicePass();
    ~DevicePass();
    DevicePass(DevicePass const&) = delete;
    DevicePass& operator=(DevicePass const&) = delete;

    // The number of the outermost pass open on this thread (each new outermost pass gets a new
    // one, never 0), or 0 when none is open.
    static unsigned long current();
};

} // namespace fwk::dvapi

#endif // FWK_DVAPI_DEVICEPASS_H
