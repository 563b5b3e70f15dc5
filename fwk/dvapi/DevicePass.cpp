#include "fwk/dvapi/DevicePass.h"

namespace fwk::dvapi {

namespace {

struct ThreadPasses {
    int depth = 0;
    unsigned long serial = 0;  // of the last outermost pass begun on this thread
};

ThreadPasses& passes() {
    thread_local ThreadPasses state;
    return state;
}

} // namespace

DevicePass::DevicePass() {
    ThreadPasses& state = passes();
    if (state.depth++ == 0 && ++state.serial == 0)
        state.serial = 1;
}

DevicePass::~DevicePass() { --passes().depth; }

unsigned long DevicePass::current() {
    ThreadPasses const& state = passes();
    return state.depth > 0 ? state.serial : 0;
}

} // namespace fwk::dvapi
