#include "fwk/dtype/AttributeGrace.h"

#include "env/Lock.h"
#include "env/Mutex.h"

#include <map>

namespace fwk::dtype {

namespace {

struct GraceState {
    env::Mutex mutex{env::LockRank::ATTRIBUTE_GRACE};
    // The epoch counter: every stamp takes the next value. Guarded by mutex.
    unsigned long long epoch = 1;
    // Begin epoch -> number of open sections that began at it. Guarded by mutex.
    std::map<unsigned long long, int> open;
};

// Made on first use and never destroyed, so that threads still running at process exit find it.
GraceState& state() {
    static GraceState* const instance = new GraceState();
    return *instance;
}

// The calling thread's section: its depth and the epoch at which its outermost level began.
struct ThreadSection {
    int depth = 0;
    unsigned long long begin = 0;
};
thread_local ThreadSection t_Section;

} // namespace

void AttributeGrace::enterReader() {
    if (t_Section.depth++ > 0)
        return;
    GraceState& grace = state();
    env::Lock lock(&grace.mutex);
    t_Section.begin = grace.epoch;
    ++grace.open[grace.epoch];
}

void AttributeGrace::leaveReader() {
    if (t_Section.depth == 0 || --t_Section.depth > 0)
        return;
    GraceState& grace = state();
    env::Lock lock(&grace.mutex);
    auto it = grace.open.find(t_Section.begin);
    if (it != grace.open.end() && --it->second == 0)
        grace.open.erase(it);
}

unsigned long long AttributeGrace::stampRetirement() {
    GraceState& grace = state();
    env::Lock lock(&grace.mutex);
    return ++grace.epoch;
}

unsigned long long AttributeGrace::oldestReaderEpoch() {
    GraceState& grace = state();
    env::Lock lock(&grace.mutex);
    return grace.open.empty() ? grace.epoch : grace.open.begin()->first;
}

int AttributeGrace::openSectionsForTesting() {
    GraceState& grace = state();
    env::Lock lock(&grace.mutex);
    int sections = 0;
    for (auto const& entry : grace.open)
        sections += entry.second;
    return sections;
}

} // namespace fwk::dtype
