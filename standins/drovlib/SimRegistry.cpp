#include "standins/drovlib/SimRegistry.h"

#include <map>

#include "env/NoDestroy.h"

namespace drovsim {

namespace {

// Construct-on-first-use: families register from static initialisers in any order. Never
// destroyed: a request may still look a handler up while the process ends.
template <typename Handler>
std::map<uint32_t, Handler>& table() {
    static env::NoDestroy<std::map<uint32_t, Handler>> t;
    return *t;
}

template <typename Handler>
void add(const Row<Handler>* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) table<Handler>()[rows[i].key] = rows[i].handler;
}

template <typename Handler>
Handler find(uint32_t key) {
    auto& t = table<Handler>();
    auto it = t.find(key);
    return it == t.end() ? nullptr : it->second;
}

}  // namespace

void registerDcmd(const DcmdRow* rows, size_t count) { add(rows, count); }
void registerScsi(const ScsiRow* rows, size_t count) { add(rows, count); }
void registerSmp(const SmpRow* rows, size_t count) { add(rows, count); }
void registerStp(const StpRow* rows, size_t count) { add(rows, count); }

DcmdHandler findDcmd(uint32_t opcode) { return find<DcmdHandler>(opcode); }
ScsiHandler findScsi(uint8_t operationCode) { return find<ScsiHandler>(operationCode); }
SmpHandler findSmp(uint8_t function) { return find<SmpHandler>(function); }
StpHandler findStp(uint8_t ataCommand) { return find<StpHandler>(ataCommand); }

}  // namespace drovsim
