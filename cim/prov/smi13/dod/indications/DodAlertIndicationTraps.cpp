// The trap description files and the SNMP trap mapping of the alert indication provider. Nothing
// else of the system calls them: the alert indications are built without them.
//
// The pools fill once under the pools mutex, which also covers a mapping's walk of a trap (the
// walk keeps its place in the shared trap). Every read of the event record and every write into
// the property list stays within its array: positions beyond "IndicationOIDs", variables beyond
// those the record filled, byte counts beyond the record's CDB and sense areas, texts without
// their terminating zero, variable numbers that name no section and keys at a line's end are
// bounded or skipped. The files' numbers are read within the int range, and a trap line's variables
// in one pass over the line whatever count NO_OF_ATTRBS gives, so no number in a file makes the
// reader overflow or loop longer than the text.

#include "cim/prov/smi13/dod/indications/DodAlertIndicationProvider.h"

#include "env/FunctionLogger.h"
#include "env/Lasting.h"
#include "env/Lock.h"
#include "env/Mutex.h"
#include "env/System.h"
#include "env/Trace.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <sstream>
#include <utility>

namespace cim::prov::smi13::dod::indications {

namespace {

env::Mutex& trapPoolsMutex() {
    static env::Mutex* const mutex = new env::Mutex(env::LockRank::TRAP_POOLS);
    return *mutex;
}

constexpr char TRAP_QV_PREFIX[] = "1.3.6.1.4.1.32473.4.";
constexpr char TRAP_IR_PREFIX[] = "1.3.6.1.4.1.32473.5.";

// The text after `key` and one separator character at the key's first place in `line`; empty
// when the line ends at the key or right after it. Absent when the line does not hold the key.
bool trapTextValue(const std::string& line, const char* key, std::string& value) {
    std::string::size_type const at = line.find(key);
    if (at == std::string::npos)
        return false;
    std::string::size_type const from = at + std::strlen(key) + 1;
    value = from < line.size() ? line.substr(from) : std::string();
    return true;
}

// A number of a trap file, as atoi reads it but held within the int range (a file may hold any
// digits).
int trapNumberAt(const char* text) {
    return static_cast<int>(env::System::boundedDecimal(text, INT_MIN, INT_MAX));
}

// The decimal number after `key` (which ends with its "="), leading blanks skipped; 0 when no
// digits follow.
bool trapNumberValue(const std::string& line, const std::string& key, int& value) {
    std::string::size_type const at = line.find(key);
    if (at == std::string::npos)
        return false;
    value = trapNumberAt(line.c_str() + at + key.size());
    return true;
}

// The variable numbers a trap's line lists: for each j from 1 to `count` whose "ATTRB_<j>=" the
// line holds, the number after its first place, in the order of j. One pass over the line's
// "ATTRB_" places, however large `count` is (a file may say any count).
void trapVariableNumbers(const std::string& line, int count, std::vector<int>& numbers) {
    static const std::string& key = env::lastingText("ATTRB_");
    std::map<int, int> listed;  // j -> its number, from the first place that names j
    for (std::string::size_type at = line.find(key); at != std::string::npos; at = line.find(key, at + 1)) {
        std::string::size_type digit = at + key.size();
        // j as std::to_string writes it: no sign, no leading zero.
        if (digit >= line.size() || line[digit] < '1' || line[digit] > '9')
            continue;
        long long j = 0;
        for (; digit < line.size() && line[digit] >= '0' && line[digit] <= '9' && j <= count; ++digit)
            j = j * 10 + (line[digit] - '0');
        if (j > count || digit >= line.size() || line[digit] != '=')
            continue;
        listed.emplace(static_cast<int>(j), trapNumberAt(line.c_str() + digit + 1));
    }
    for (auto const& entry : listed)
        numbers.push_back(entry.second);
}

// What each line's traces and pools are.
struct TrapLine {
    std::map<std::string, Trap*>& traps;
    std::map<int, TrapAttrb*>& attrbs;
    bool ir;
};

// The reader's pass over one file.
void trapRead(std::istream& file, TrapLine pools) {
    const char* const who = pools.ir ? "DodAlertIndicationProvider::readfileforIr" : "DodAlertIndicationProvider::readfile";
    std::string line;
    // 1. the two counts
    int attrbCount = 0;
    int trapCount = 0;
    bool seenAttrbs = false;
    bool seenTraps = false;
    while (!(seenAttrbs && seenTraps) && std::getline(file, line)) {
        if (trapNumberValue(line, "NO_OF_TRAP_ATTRB=", attrbCount)) {
            seenAttrbs = true;
            env::Trace::traceErrorFormat("DodAlertIndicationProvider::%s %s : %d", pools.ir ? "readfileforIr" : "readfile",
                                         "NO_OF_TRAP_ATTRB=", attrbCount);
        }
        if (trapNumberValue(line, "NO_OF_TRAPS=", trapCount)) {
            seenTraps = true;
            if (pools.ir)
                env::Trace::traceDebugFormat("DodAlertIndicationProvider::readfileIr %s : %d", "NO_OF_TRAPS=", trapCount);
            else
                env::Trace::traceErrorFormat("DodAlertIndicationProvider::readfile %s : %d", "NO_OF_TRAPS=", trapCount);
        }
    }
    // 2. the variable sections
    bool complete = true;
    for (int n = 0; complete && n < attrbCount; ++n) {
        std::string const header = "[TRAPATTRB_" + std::to_string(n);
        bool found = false;
        while (!found && std::getline(file, line))
            found = line.find(header) != std::string::npos;
        if (!found)
            break;
        std::string oid, dataType, name;
        bool haveOid = false, haveType = false, haveName = false;
        while (!(haveOid && haveType && haveName) && std::getline(file, line)) {
            haveOid = trapTextValue(line, "OID", oid) || haveOid;
            haveType = trapTextValue(line, "DATA_TYPE", dataType) || haveType;
            haveName = trapTextValue(line, "NAME", name) || haveName;
        }
        if (!(haveOid && haveType && haveName)) {
            complete = false;
            break;
        }
        auto& slot = pools.attrbs[n];
        delete slot;
        slot = new TrapAttrb(oid, dataType, name);
    }
    if (pools.ir)
        env::Trace::traceDebugFormat("%s trapAttrbPoolforIr.size(): : %d", who, static_cast<int>(pools.attrbs.size()));
    else
        env::Trace::traceErrorFormat("trapAttrbPool.size(): : %d", static_cast<int>(pools.attrbs.size()));
    // 3. the trap sections; the search for trap 2 onwards starts at the top of the file
    for (int i = 1; complete && i <= trapCount; ++i) {
        std::string const header = "[TRAP_" + std::to_string(i);
        bool found = false;
        while (!found && std::getline(file, line))
            found = line.find(header) != std::string::npos;
        if (!found)
            break;
        std::string entryOid, trapId, code, name;
        int noOfAttrbs = 0;
        std::vector<int> numbers;
        bool done = false;
        while (!done && std::getline(file, line)) {
            trapTextValue(line, "ENTRY_OID", entryOid);
            trapTextValue(line, "TRAP_ID", trapId);
            trapNumberValue(line, "NO_OF_ATTRBS=", noOfAttrbs);
            trapTextValue(line, "CODE", code);
            trapTextValue(line, "NAME", name);
            trapVariableNumbers(line, noOfAttrbs, numbers);
            done = line.find('[') != std::string::npos;
        }
        if (!done)
            break;
        auto* trap = new Trap(entryOid, trapId, noOfAttrbs, name, code);
        for (int k : numbers) {
            auto const attrb = pools.attrbs.find(k);
            if (attrb == pools.attrbs.end() || attrb->second == nullptr)
                continue;  // a number that names no variable section adds nothing
            attrb->second->setPosAttrb(k);
            trap->attrbList.push_back(*attrb->second);
        }
        trap->itrAttrbList = trap->attrbList.begin();
        auto& slot = pools.traps[code];
        delete slot;
        slot = trap;
        file.clear();
        file.seekg(0);
    }
    if (pools.ir)
        env::Trace::traceDebugFormat("%s trapPoolforIr.size(): : %d", who, static_cast<int>(pools.traps.size()));
    else
        env::Trace::traceErrorFormat("trapPool.size(): : %d", static_cast<int>(pools.traps.size()));
}

void trapReadPath(const std::string& path, bool ir) {
    std::ifstream file(path);
    DodAlertIndicationProvider::readTrapDescriptions(file, ir);
}

// ---- the event record ----

// Little-endian reads of the argument area; none goes beyond its 96 bytes.
struct TrapArgs {
    const unsigned char* bytes;
    static constexpr std::size_t SIZE = sizeof(_QV_EVT_DETAIL::args);
    uint32_t u8(std::size_t at) const { return at < SIZE ? bytes[at] : 0; }
    uint32_t u16(std::size_t at) const { return u8(at) | (u8(at + 1) << 8); }
    uint32_t u32(std::size_t at) const { return u16(at) | (u16(at + 2) << 16); }
    uint64_t u64(std::size_t at) const { return u32(at) | (static_cast<uint64_t>(u32(at + 4)) << 32); }
    // The text from `at` up to its zero or the area's end.
    std::string text(std::size_t at) const {
        std::string out;
        for (std::size_t i = at; i < SIZE && bytes[i] != 0; ++i)
            out.push_back(static_cast<char>(bytes[i]));
        return out;
    }
};

void trapCopy(char* to, std::size_t room, const std::string& text) {
    std::size_t const n = text.size() < room - 1 ? text.size() : room - 1;
    std::memcpy(to, text.data(), n);
    to[n] = '\0';
}

// Adds variables to the event record in order, at most its seven.
struct TrapVars {
    CEventInfo& info;
    int count = 0;
    CTrapVar* next(const char* name) {
        if (count >= CEventInfo::MAX_TRAP_VARS)
            return nullptr;
        CTrapVar& var = info.m_pTrapVars[count++];
        trapCopy(var.szVarName, sizeof var.szVarName, name);
        return &var;
    }
    void number(const char* name, uint32_t value) {
        if (CTrapVar* var = next(name))
            var->valInInt = static_cast<int32_t>(value);
    }
    void text(const char* name, const std::string& value) {
        if (CTrapVar* var = next(name))
            trapCopy(var->szValue, sizeof var->szValue, value);
    }
};

bool trapCodeIn(uint32_t code, std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) {
    for (auto const& r : ranges)
        if (code >= r.first && code <= r.second)
            return true;
    return false;
}

// ---- the mapping ----

int trapHandle(cim::adap::CimPropertyMap& properties, CEventInfo* info, bool ir) {
    const char* const who = ir ? "DodAlertIndicationProvider::handleSNMPTrapforIr" : "DodAlertIndicationProvider::handleSNMPTrap";
    env::FunctionLogger fl(who);
    env::Lock lock(&trapPoolsMutex());
    auto& pool = ir ? DodAlertIndicationProvider::trapPoolforIr : DodAlertIndicationProvider::trapPool;
    const char* const poolName = ir ? "trapPoolforIr" : "trapPool";
    if (pool.empty()) {
        env::Trace::traceErrorFormat("%s is empty", poolName);
        if (ir)
            DodAlertIndicationProvider::readfileforIr();
        else
            DodAlertIndicationProvider::readfile();
        if (pool.empty()) {
            env::Trace::traceErrorFormat("%s is still empty.. some big problem", poolName);
            return -1;
        }
    }
    if (ir && TrapAttrb::attrbPosMap.empty()) {
        env::Trace::traceDebugFormat("attrbPosMap is empty");
        TrapAttrb::populateAttrbPosMap();
        if (TrapAttrb::attrbPosMap.empty()) {
            env::Trace::traceErrorFormat("attrbPosMap is still empty.. some big problem");
            return -1;
        }
    }
    if (ir)
        env::Trace::traceErrorFormat("attrbPosMap(ir) size : %d", static_cast<int>(TrapAttrb::attrbPosMap.size()));
    char key[16];
    std::snprintf(key, sizeof key, "%x", info->m_EvtCode);
    Trap* trap = nullptr;
    if (ir) {
        env::Trace::traceErrorFormat("evtCodeStr.str() : %s", key);
        for (auto const& entry : pool) {
            env::Trace::traceDebugFormat("Comparing it->first.str() : %s with evtCodeStr.str() : %s",
                                         entry.first.c_str(), key);
            if (entry.first == key) {
                env::Trace::traceDebugFormat("find trapPoolforIr.str() : %s", entry.first.c_str());
                trap = entry.second;
                break;
            }
        }
    } else {
        auto const found = pool.find(key);
        trap = found == pool.end() ? nullptr : found->second;
    }
    if (trap == nullptr) {
        env::Trace::traceErrorFormat(ir ? "Evt NOT FOUND in MAP (Ir)" : "Evt NOT FOUND in MAP");
        properties.insert({"IndicationOIDs", cim::adap::CimValue()});
        return 0;
    }
    const char* const prefix = ir ? TRAP_IR_PREFIX : TRAP_QV_PREFIX;
    std::vector<std::string> oids(INDICATION_OIDS_SIZE, "-1");
    oids[0] = prefix + trap->entryOid + ".0." + trap->trapId;
    if (ir)
        env::Trace::traceDebugFormat("evtOID: %s", oids[0].c_str());
    else
        env::Trace::traceErrorFormat("evtOID: %s", oids[0].c_str());
    // Only the variables the record filled have a value.
    int const filled = info->m_NumTrapVars < CEventInfo::MAX_TRAP_VARS ? info->m_NumTrapVars : CEventInfo::MAX_TRAP_VARS;
    int i = 0;
    for (trap->itrAttrbList = trap->attrbList.begin(); trap->itrAttrbList != trap->attrbList.end();
         ++trap->itrAttrbList, ++i) {
        TrapAttrb const& attrb = *trap->itrAttrbList;
        std::string const oid = prefix + attrb.getOID();
        env::Trace::traceErrorFormat("attrbOID: %s", oid.c_str());
        int position = attrb.getPosAttrb();
        env::Trace::traceErrorFormat(ir ? "(itrTrapPoolforIr->second->itrAttrbList)->getPosAttrb(): %d"
                                        : "(itrTrapPool->second->itrAttrbList)->getPosAttrb(): %d",
                                     position);
        CTrapVar const* var = i < filled ? &info->m_pTrapVars[i] : nullptr;
        std::string const varName = var != nullptr ? std::string(var->szVarName, strnlen(var->szVarName, sizeof var->szVarName)) : std::string();
        if (ir) {
            env::Trace::traceErrorFormat("pCEventInfo->m_pTrapVars[i].szVarName: %s", varName.c_str());
            position = attrb.getAttrbPosfromMap(varName);
            if (position < 0)
                return -1;
            env::Trace::traceErrorFormat("pCEventInfo->m_pTrapVars[i].szVarName: %s finding new position : %d",
                                         varName.c_str(), position);
        }
        if (position > 0 && position < INDICATION_OIDS_SIZE)
            oids[static_cast<std::size_t>(position)] = oid;
        if (var == nullptr)
            continue;
        if (trapNumberAt(attrb.getDataType().c_str()) == 2) {
            env::Trace::traceErrorFormat("datatype of attribute is Uint8");
            env::Trace::traceErrorFormat("pCEventInfo->m_pTrapVars[i].szVarName: %s", varName.c_str());
            env::Trace::traceErrorFormat("valInInt[%d]: %d", i, var->valInInt);
            properties.insert({varName, cim::adap::CimValue(std::to_string(var->valInInt), cim::adap::UINT8)});
        } else {
            std::string const value(var->szValue, strnlen(var->szValue, sizeof var->szValue));
            env::Trace::traceErrorFormat("datatype of attribute is string");
            env::Trace::traceErrorFormat("pCEventInfo->m_pTrapVars[i].szVarName: %s", varName.c_str());
            env::Trace::traceErrorFormat("pCEventInfo->m_pTrapVars[i].szValue: %s", value.c_str());
            properties.insert({varName, cim::adap::CimValue(value, cim::adap::STRING)});
        }
    }
    env::Trace::traceErrorFormat("IndicationOIDs.size() : %d", static_cast<int>(oids.size()));
    properties.insert({"IndicationOIDs", cim::adap::CimValue(oids, cim::adap::STRING)});
    return 0;
}

} // namespace

// ---- TrapAttrb and Trap ----

std::map<std::string, int>& TrapAttrb::attrbPosMap = env::lastingObject<std::map<std::string, int>>();

TrapAttrb::TrapAttrb(std::string oid_, std::string dataType_, std::string name_)
    : oid(std::move(oid_)), dataType(std::move(dataType_)), name(std::move(name_)) {}

TrapAttrb::~TrapAttrb() = default;

void TrapAttrb::populateAttrbPosMap() {
    env::Trace::traceDebugFormat("TrapAttrb::populateAttrbPosMap");
    static const char* const names[] = {
        "atAdpNumber", "atAlarmState", "atRate", "atFlashImageName", "vdNumber", "vdSeq", "vdProg",
        "vdCachePolicyChangeReason", "vdNewState", "vdOldState", "pdID", "pdEncIndex", "pdSlotNo", "pdNewState",
        "pdOldState", "pdEnclDeviceId", "pdSASAdd", "pdPath", "pdFRU", "pdNewPowerState", "atPort", "onPHY",
        "pciSubDeviceId", "atID", "isRemote", "pciVendorId", "pciDeviceId", "pciSubVendorId", "atSensorNum",
        "atThreshold", "atTemperature", "devLife", "atWarningLevel", "atErrorLevel", "Throttle", "percentThrottle",
        "PCISlotAvailPower", "Flags", "SensorOrSlot", "CurrTemp", "ThresholdTemp"};
    int position = 1;
    for (const char* n : names)
        attrbPosMap.insert({n, position++});
    env::Trace::traceDebugFormat("TrapAttrb::populateAttrbPosMap.size : %d", static_cast<int>(attrbPosMap.size()));
}

int TrapAttrb::getAttrbPosfromMap(std::string attrbName) const {
    env::Trace::traceErrorFormat("attrbName: %s", attrbName.c_str());
    auto const found = attrbPosMap.find(attrbName);
    if (found == attrbPosMap.end())
        return -1;
    env::Trace::traceErrorFormat("attrbPos: %d", found->second);
    return found->second;
}

Trap::Trap(std::string entryOid_, std::string trapId_, int noOfAttrbs_, std::string name_, std::string code_)
    : itrAttrbList(attrbList.begin()), trapId(std::move(trapId_)), entryOid(std::move(entryOid_)),
      noOfAttrbs(noOfAttrbs_), name(std::move(name_)), code(std::move(code_)) {}

// ---- the pools ----

std::map<std::string, Trap*>& DodAlertIndicationProvider::trapPool = env::lastingObject<std::map<std::string, Trap*>>();
std::map<std::string, Trap*>& DodAlertIndicationProvider::trapPoolforIr = env::lastingObject<std::map<std::string, Trap*>>();
std::map<int, TrapAttrb*>& DodAlertIndicationProvider::trapAttrbPool = env::lastingObject<std::map<int, TrapAttrb*>>();
std::map<int, TrapAttrb*>& DodAlertIndicationProvider::trapAttrbPoolforIr = env::lastingObject<std::map<int, TrapAttrb*>>();

void DodAlertIndicationProvider::readTrapDescriptions(std::istream& file, bool integratedRaid) {
    env::Lock lock(&trapPoolsMutex());
    trapRead(file, integratedRaid ? TrapLine{trapPoolforIr, trapAttrbPoolforIr, true}
                                  : TrapLine{trapPool, trapAttrbPool, false});
}

void DodAlertIndicationProvider::readfile() {
    std::string const path = env::System::getQvMibPath();
    env::Trace::traceErrorFormat(" DodAlertIndicationProvider::readfile qvMibFilePath : %s ", path.c_str());
    trapReadPath(path, false);
}

void DodAlertIndicationProvider::readfileforIr() {
    env::FunctionLogger fl("DodAlertIndicationProvider::readfileforIr");
    std::string const path = env::System::getIrMibPath();
    env::Trace::traceErrorFormat("%s irMibFilePath : %s ", fl.name(), path.c_str());
    trapReadPath(path, true);
}

void DodAlertIndicationProvider::resetTrapPoolsForTesting() {
    env::Lock lock(&trapPoolsMutex());
    for (auto* traps : {&trapPool, &trapPoolforIr}) {
        for (auto& entry : *traps)
            delete entry.second;
        traps->clear();
    }
    for (auto* attrbs : {&trapAttrbPool, &trapAttrbPoolforIr}) {
        for (auto& entry : *attrbs)
            delete entry.second;
        attrbs->clear();
    }
    TrapAttrb::attrbPosMap.clear();
}

// ---- the mapping ----

int DodAlertIndicationProvider::HexDmp(char* buffer, const unsigned char* bytes, int count) {
    std::size_t length = std::strlen(buffer);
    for (int i = 0; i < count; ++i, length += 2)
        std::snprintf(buffer + length, 3, "%02X", bytes[i]);
    return 0;
}

int DodAlertIndicationProvider::processEventSNMPTrap(const _VK_EVENT_DETAIL_T* record, CEventInfo& info) {
    env::FunctionLogger fl("DodAlertIndicationProvider::processEventSNMPTrap");
    if (record->status != 0)
        return record->status;
    _QV_EVT_DETAIL const& detail = record->evtDetail;
    info.m_CtrlId = record->ctrlId;
    info.m_Locale = qvEvtLocale(detail.classLocale);
    info.m_Class = qvEvtClass(detail.classLocale);
    info.m_CtrlFamily = record->ctrlId & 0xFF000000u;
    trapCopy(info.m_szDescription, sizeof info.m_szDescription,
             std::string(detail.description, strnlen(detail.description, sizeof detail.description)));
    info.m_EvtCode = detail.code;

    TrapArgs const arg{detail.args};
    TrapVars vars{info};
    uint32_t const code = detail.code;
    uint32_t const adapter = code >= 65522 ? (record->ctrlId & 0x00FFFFFFu) : record->ctrlId;
    auto pd = [&]() {
        vars.number("pdID", arg.u16(0));
        vars.number("pdEncIndex", arg.u8(2));
        vars.number("pdSlotNo", arg.u8(3));
    };
    auto hex = [&](std::size_t at, uint32_t count, uint32_t room) {
        char text[sizeof(CTrapVar::szValue)] = {};
        std::vector<unsigned char> bytes;
        for (uint32_t i = 0; i < (count < room ? count : room); ++i)
            bytes.push_back(static_cast<unsigned char>(arg.u8(at + i)));
        HexDmp(text, bytes.data(), static_cast<int>(bytes.size()));
        return std::string(text);
    };
    bool known = true;
    if (trapCodeIn(code, {{4, 4}, {7, 8}, {10, 13}, {15, 20}, {22, 24}, {29, 31}, {35, 36}, {38, 39}, {42, 42},
                          {141, 156}, {161, 163}, {266, 266}, {284, 284}, {303, 303}, {308, 315}, {328, 328},
                          {431, 433}, {451, 452}, {460, 461}, {65531, 65531}})) {
        vars.number("atAdpNumber", adapter);
    } else if (trapCodeIn(code, {{9, 9}, {14, 14}, {37, 37}, {40, 41}})) {
        vars.number("atRate", arg.u32(0));
        vars.number("atAdpNumber", adapter);
    } else if (code == 21) {
        vars.text("atFlashImageName", arg.text(0));
        vars.number("atAdpNumber", adapter);
    } else if (trapCodeIn(code, {{46, 46}, {48, 49}, {51, 51}, {53, 53}, {56, 56}, {58, 59}, {61, 61}, {66, 68},
                                 {70, 75}, {78, 78}, {80, 80}, {138, 139}, {316, 317}, {335, 335}, {425, 426},
                                 {428, 429}, {434, 437}, {439, 439}, {464, 469}, {477, 477}})) {
        vars.number("atAdpNumber", adapter);
        vars.number("vdNumber", arg.u16(0));
        vars.number(info.m_CtrlFamily == 0 ? "isRemote" : "vdSeq", arg.u8(3) & 1u);
    } else if (code == 81) {
        vars.number("atAdpNumber", adapter);
        vars.number("vdNumber", arg.u16(0));
        vars.number("vdOldState", arg.u32(4));
        vars.number("vdNewState", arg.u32(8));
    } else if (trapCodeIn(code, {{82, 83}, {85, 89}, {91, 92}, {96, 96}, {98, 98}, {100, 102}, {104, 106}, {112, 112},
                                 {236, 236}, {318, 322}, {420, 421}, {423, 424}, {462, 463}})) {
        vars.number("atAdpNumber", adapter);
        pd();
    } else if (code == 113) {
        vars.number("atAdpNumber", adapter);
        pd();
        // The record holds 16 CDB and 64 sense bytes: larger counts read no further.
        vars.text("pdCDBData", hex(8, arg.u8(4), 16));
        vars.text("pdSenceData", hex(24, arg.u8(5), 64));
    } else if (code == 114) {
        vars.number("atAdpNumber", adapter);
        pd();
        vars.number("pdOldState", arg.u32(4));
        vars.number("pdNewState", arg.u32(8));
    } else if (code == 223 || code == 224) {
        vars.number("atAdpNumber", adapter);
        vars.number("atPort", arg.u32(0));
        vars.number("onPHY", arg.u32(4));
    } else if (code == 285) {
        vars.number("atAdpNumber", adapter);
        pd();
        vars.number("pdEnclDeviceId", arg.u8(2));
        vars.text("pdFRU", arg.text(4));
    } else if (code == 288 || code == 289) {
        vars.number("atAdpNumber", adapter);
        vars.number("pdID", arg.u16(0));
        vars.number("pdEncIndex", arg.u8(4));
        vars.number("pdSlotNo", arg.u8(5));
        vars.number("pdEnclDeviceId", arg.u16(2));
        char sas[48];
        uint64_t const a = arg.u64(8);
        uint64_t const b = arg.u64(16);
        std::snprintf(sas, sizeof sas, "%08X%08X, %08X%08X", static_cast<unsigned>(a >> 32),
                      static_cast<unsigned>(a & 0xFFFFFFFFu), static_cast<unsigned>(b >> 32),
                      static_cast<unsigned>(b & 0xFFFFFFFFu));
        vars.text("pdSASId", sas);
    } else if (code == 290 || code == 291) {
        vars.number("atAdpNumber", adapter);
        pd();
        vars.number("pdEnclDeviceId", arg.u8(2));
        vars.number("pdSASAdd", static_cast<uint32_t>(arg.u64(8) & 0xFFFFFFFFu));
        vars.number("pdPath", arg.u32(4));
    } else if (code == 331) {
        vars.number("atAdpNumber", adapter);
        pd();
        vars.number("pdNewPowerState", arg.u32(8));
    } else if (trapCodeIn(code, {{52, 52}, {65, 65}, {69, 69}, {103, 103}, {470, 473}, {475, 476}, {523, 525}})) {
        vars.count = -1;  // no variables: the count stays as it was
    } else if (code == 65522 || code == 65523) {
        vars.number("atAdpNumber", adapter);
        vars.number("pdID", arg.u16(0));
        vars.number("pdEncIndex", arg.u8(6));
        vars.number("pdSlotNo", arg.u8(7));
    } else if (code == 65525 || code == 65526) {
        vars.number("atAdpNumber", adapter);
        vars.number("Flags", arg.u8(0));
        vars.number("SensorOrSlot", arg.u8(1));
        vars.number("CurrTemp", arg.u8(2));
        vars.number("ThresholdTemp", arg.u8(3));
        vars.number("pdID", arg.u16(4));
    } else if (code == 65527 || code == 65528) {
        vars.number("atAdpNumber", adapter);
        vars.number("percentThrottle", arg.u16(0));
        vars.number("PCISlotAvailPower", arg.u16(2));
    } else if (code == 65529 || code == 65530) {
        vars.number("atAdpNumber", adapter);
        vars.number("atSensorNum", arg.u8(0));
        vars.number("atThreshold", arg.u16(2));
        vars.number("atTemperature", arg.u16(4));
    } else if (code == 65532 || code == 65533) {
        vars.number("atAdpNumber", adapter);
        vars.number("pdSlotNo", arg.u16(0));
        vars.number("pdID", arg.u16(8));
        vars.number("devLife", arg.u16(2));
        vars.number("atWarningLevel", arg.u16(4));
        vars.number("atErrorLevel", arg.u16(6));
    } else if (code == 65534 || code == 65535) {
        vars.number("atAdpNumber", adapter);
        vars.number("pdSlotNo", arg.u16(0));
        vars.number("pdID", arg.u16(4));
        vars.number("Throttle", arg.u16(2));
    } else {
        known = false;
    }
    if (!known) {
        env::Trace::traceErrorFormat("%s - No Matching Trap Found", fl.name());
        return -1;
    }
    if (vars.count >= 0)
        info.m_NumTrapVars = vars.count;
    env::Trace::traceErrorFormat("%s - CEventInfo is filled Evt - %d", fl.name(), static_cast<int>(code));
    return 0;
}

int DodAlertIndicationProvider::handleSNMPTrap(cim::adap::CimPropertyMap& properties,
                                               CEventInfo* info) {
    return trapHandle(properties, info, false);
}

int DodAlertIndicationProvider::handleSNMPTrapforIr(cim::adap::CimPropertyMap& properties,
                                                    CEventInfo* info) {
    return trapHandle(properties, info, true);
}

} // namespace cim::prov::smi13::dod::indications
