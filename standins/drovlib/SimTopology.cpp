// Topology files of the simulated card (format: README.md in this folder).
#include <nlohmann/json.hpp>

#include <set>
#include <stdexcept>

#include "cardlib/records/DriveRecords.h"
#include "standins/drovlib/SimCmdState.h"

namespace drovsim {

const char* const DEFAULT_TOPOLOGY_JSON = R"json({
  "controllers": [
    {
      "productName": "Sim RAID 8i",
      "serialNo": "SIM00000001",
      "firmwareVersion": "2.130.403-4660",
      "biosVersion": "3.30.02.2",
      "packageVersion": "12.15.0-0239",
      "battery": { "type": 1 },
      "enclosures": [
        { "deviceId": 252, "slots": 12, "powerSupplies": 2, "fans": 3, "tempSensors": 2,
          "alarms": 1, "sims": 1, "vendor": "SIMENC", "product": "SIM-JBOD-12" }
      ],
      "drives": [
        { "deviceId": 0,  "enclosure": 252, "slot": 0,  "sizeGiB": 300 },
        { "deviceId": 1,  "enclosure": 252, "slot": 1,  "sizeGiB": 300 },
        { "deviceId": 2,  "enclosure": 252, "slot": 2,  "sizeGiB": 300 },
        { "deviceId": 3,  "enclosure": 252, "slot": 3,  "sizeGiB": 300 },
        { "deviceId": 4,  "enclosure": 252, "slot": 4,  "sizeGiB": 300 },
        { "deviceId": 5,  "enclosure": 252, "slot": 5,  "sizeGiB": 300 },
        { "deviceId": 6,  "enclosure": 252, "slot": 6,  "sizeGiB": 300 },
        { "deviceId": 7,  "enclosure": 252, "slot": 7,  "sizeGiB": 300 },
        { "deviceId": 8,  "enclosure": 252, "slot": 8,  "sizeGiB": 200, "interface": "SATA", "media": "SSD" },
        { "deviceId": 9,  "enclosure": 252, "slot": 9,  "sizeGiB": 200, "interface": "SATA", "media": "SSD" },
        { "deviceId": 10, "enclosure": 252, "slot": 10, "sizeGiB": 300 },
        { "deviceId": 11, "enclosure": 252, "slot": 11, "sizeGiB": 300 }
      ],
      "arrays": [
        { "ref": 0, "drives": [0, 1, 2, 3] },
        { "ref": 1, "drives": [4, 5] }
      ],
      "logicalDrives": [
        { "targetId": 0, "name": "database", "raidLevel": 5, "arrays": [0], "sizeGiB": 400 },
        { "targetId": 1, "name": "logs",     "raidLevel": 5, "arrays": [0], "sizeGiB": 200 },
        { "targetId": 2, "name": "boot",     "raidLevel": 1, "arrays": [1], "sizeGiB": 100 }
      ],
      "spares": [ { "deviceId": 7 } ]
    },
    {
      "productName": "Sim RAID 4i",
      "serialNo": "SIM00000002",
      "firmwareVersion": "2.130.403-4660",
      "biosVersion": "3.30.02.2",
      "packageVersion": "12.15.0-0239",
      "drives": [
        { "deviceId": 0, "sizeGiB": 500 },
        { "deviceId": 1, "sizeGiB": 500 },
        { "deviceId": 2, "sizeGiB": 500 },
        { "deviceId": 3, "sizeGiB": 500 }
      ]
    }
  ]
})json";

namespace {

using nlohmann::json;

constexpr uint64_t BLOCKS_PER_GIB = (1024ull * 1024 * 1024) / 512;
constexpr size_t MAX_CONTROLLERS = 64;
constexpr size_t MAX_DRIVES = 240;
constexpr size_t MAX_ENCLOSURES = 32;
constexpr size_t MAX_ARRAY_DRIVES = 32;
constexpr size_t MAX_SPANS = 8;
constexpr size_t MAX_ELEMENTS = 32;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

template <typename T>
T number(const json& j, const char* key, T fallback) {
    if (!j.contains(key) || j[key].is_null()) return fallback;
    const json& v = j[key];
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        size_t used = 0;
        unsigned long long n = std::stoull(s, &used, 0);
        if (used != s.size()) fail(std::string("\"") + key + "\" is not a number: " + s);
        return static_cast<T>(n);
    }
    if (!v.is_number()) fail(std::string("\"") + key + "\" must be a number");
    return v.get<T>();
}

std::string text(const json& j, const char* key, const std::string& fallback) {
    if (!j.contains(key) || j[key].is_null()) return fallback;
    if (!j[key].is_string()) fail(std::string("\"") + key + "\" must be a string");
    return j[key].get<std::string>();
}

// A list of at most two texts (absent: none).
std::vector<std::string> texts(const json& j, const char* key) {
    std::vector<std::string> out;
    if (!j.contains(key) || j[key].is_null()) return out;
    if (!j[key].is_array() || j[key].size() > 2) fail(std::string("\"") + key + "\" must be a list of at most two texts");
    for (const json& t : j[key]) {
        if (!t.is_string()) fail(std::string("\"") + key + "\" must be a list of texts");
        out.push_back(t.get<std::string>());
    }
    return out;
}

// A count of elements that are all OK, or a list of SES element status codes.
std::vector<uint8_t> elements(const json& j, const char* key) {
    std::vector<uint8_t> out;
    if (!j.contains(key)) return out;
    const json& v = j[key];
    if (v.is_number_unsigned()) {
        uint32_t n = v.get<uint32_t>();
        if (n > MAX_ELEMENTS) fail(std::string("too many ") + key);
        out.assign(n, 1);
    } else if (v.is_array()) {
        if (v.size() > MAX_ELEMENTS) fail(std::string("too many ") + key);
        for (const json& s : v) out.push_back(s.get<uint8_t>());
    } else {
        fail(std::string("\"") + key + "\" must be a count or a list of status codes");
    }
    return out;
}

uint16_t parseState(const std::string& s) {
    if (s == "unconfigured-good") return QV_PD_STATE_UNCONFIGURED_GOOD;
    if (s == "unconfigured-bad") return QV_PD_STATE_UNCONFIGURED_BAD;
    if (s == "offline") return QV_PD_STATE_OFFLINE;
    if (s == "failed") return QV_PD_STATE_FAILED;
    if (s == "online") return QV_PD_STATE_ONLINE;
    if (s == "copyback") return QV_PD_STATE_COPYBACK;
    fail("unknown drive state " + s);
}

uint32_t dataDrives(uint8_t raidLevel, size_t drivesPerSpan) {
    switch (raidLevel) {
        case 0: return static_cast<uint32_t>(drivesPerSpan);
        case 1: return static_cast<uint32_t>(drivesPerSpan / 2);
        case 5: return drivesPerSpan > 1 ? static_cast<uint32_t>(drivesPerSpan - 1) : 0;
        case 6: return drivesPerSpan > 2 ? static_cast<uint32_t>(drivesPerSpan - 2) : 0;
        default: fail("RAID level must be 0, 1, 5 or 6 (spans make 10, 50, 60)");
    }
}

Controller parseController(const json& jc, size_t index) {
    Controller c;
    const std::string n = std::to_string(index + 1);
    c.productName = text(jc, "productName", "Sim RAID");
    c.serialNo = text(jc, "serialNo", "SIM" + n);
    c.firmwareVersion = text(jc, "firmwareVersion", "1.0.0");
    c.biosVersion = text(jc, "biosVersion", "1.0.0");
    c.packageVersion = text(jc, "packageVersion", "1.0.0");
    c.pciDevId = number<uint16_t>(jc, "pciDeviceId", c.pciDevId);
    c.maxLDs = number<uint8_t>(jc, "maxLogicalDrives", 64);
    c.extLdSupport = jc.value("extendedLdSupport", false);
    c.piSupport = jc.value("protectionInformation", false);
    c.memorySizeMiB = number<uint16_t>(jc, "memoryMiB", 512);
    c.mfgDay = number<uint8_t>(jc, "mfgDay", c.mfgDay);
    c.mfgMonth = number<uint8_t>(jc, "mfgMonth", c.mfgMonth);
    c.mfgYear = number<uint8_t>(jc, "mfgYear", c.mfgYear);
    if (c.mfgDay > 31 || c.mfgMonth > 15 || c.mfgYear > 127) fail("mfgDay, mfgMonth and mfgYear must fit their 5, 4 and 7 bits");
    c.boardVersion = text(jc, "boardVersion", c.boardVersion);
    if (c.boardVersion.size() > 12) fail("boardVersion has at most 12 characters");
    c.protectionInfo = jc.value("protectionInformation", false);
    c.emulatedDrives = jc.value("emulatedDrives", false);
    c.alarmHardware = jc.value("alarm", true);
    c.alarmControl = jc.value("alarmControl", true);
    c.multipath = jc.value("multipath", false);
    c.haNodes = number<uint8_t>(jc, "haNodes", 0);
    c.personalityChange = number<uint8_t>(jc, "personalityChange", 0);
    if (c.personalityChange > 3) fail("personalityChange must fit its two bits");
    c.security = jc.value("security", false);
    c.controllerEncryption = jc.value("controllerEncryption", false);
    c.dlc = jc.value("dlc", false);
    c.firmwareBuildDate = text(jc, "firmwareBuildDate", c.firmwareBuildDate);
    c.firmwareBuildTime = text(jc, "firmwareBuildTime", c.firmwareBuildTime);
    c.biosBuildDate = text(jc, "biosBuildDate", c.biosBuildDate);
    c.biosBuildTime = text(jc, "biosBuildTime", c.biosBuildTime);
    for (const std::string* t : {&c.firmwareBuildDate, &c.biosBuildDate})
        if (t->size() > 15) fail("a build date has at most 15 characters");
    for (const std::string* t : {&c.firmwareBuildTime, &c.biosBuildTime})
        if (t->size() > 15) fail("a build time has at most 15 characters");
    c.patrolReadWindow = number<uint32_t>(jc, "patrolReadWindow", c.patrolReadWindow);
    c.sasAddress = number<uint64_t>(jc, "sasAddress", 0x500605B000000000ull + (uint64_t(index) << 16));

    if (jc.contains("battery") && !jc["battery"].is_null()) {
        const json& jb = jc["battery"];
        c.hasBattery = true;
        c.battery.type = number<uint8_t>(jb, "type", 1);
        c.battery.voltage = number<uint16_t>(jb, "voltage", c.battery.voltage);
        c.battery.temperature = number<uint16_t>(jb, "temperature", c.battery.temperature);
        c.battery.relativeCharge = number<uint8_t>(jb, "relativeCharge", c.battery.relativeCharge);
        c.battery.fwStatus = number<uint32_t>(jb, "fwStatus", 0);
        c.battery.current = number<int16_t>(jb, "current", c.battery.current);
        // Each pack has a serial number of its own, as cards' packs do: the first controller's is
        // 4711, each next controller's one more.
        c.battery.serialNo = number<uint16_t>(jb, "serialNo", static_cast<uint16_t>(c.battery.serialNo + index));
        c.battery.chemistry = text(jb, "chemistry", c.battery.chemistry);
        c.battery.retentionTime = number<uint8_t>(jb, "retentionTime", c.battery.retentionTime);
        c.battery.designCapacity = number<uint16_t>(jb, "designCapacity", c.battery.designCapacity);
        c.battery.fullChargeCapacity = number<uint16_t>(jb, "fullChargeCapacity", c.battery.fullChargeCapacity);
        c.battery.remainingCapacity = number<uint16_t>(jb, "remainingCapacity", c.battery.remainingCapacity);
        c.battery.packEnergy = number<uint16_t>(jb, "packEnergy", c.battery.packEnergy);
        c.battery.capacitance = number<uint8_t>(jb, "capacitance", c.battery.capacitance);
        if (jb.contains("mfgDate")) {
            const json& jd = jb["mfgDate"];
            c.battery.mfgYear = number<uint16_t>(jd, "year", c.battery.mfgYear);
            c.battery.mfgMonth = number<uint8_t>(jd, "month", c.battery.mfgMonth);
            c.battery.mfgDay = number<uint8_t>(jd, "day", c.battery.mfgDay);
        }
    }

    std::set<uint16_t> enclIds;
    if (jc.contains("enclosures")) {
        if (jc["enclosures"].size() > MAX_ENCLOSURES) fail("too many enclosures");
        uint8_t idx = 0;
        for (const json& je : jc["enclosures"]) {
            Enclosure e;
            e.deviceId = number<uint16_t>(je, "deviceId", 0);
            if (!enclIds.insert(e.deviceId).second) fail("duplicate enclosure " + std::to_string(e.deviceId));
            e.index = number<uint8_t>(je, "index", ++idx);
            e.position = number<uint8_t>(je, "position", e.index);
            e.connector = number<uint8_t>(je, "connector", 0);
            e.backplane = je.value("backplane", false);
            e.slots = number<uint8_t>(je, "slots", 0);
            if (e.slots > 64) fail("an enclosure has at most 64 slots");
            e.vendor = text(je, "vendor", "SIMENC");
            e.product = text(je, "product", "SIM-ENCLOSURE");
            e.sasAddress = number<uint64_t>(je, "sasAddress", c.sasAddress + 0x100 + e.deviceId);
            e.powerSupplies = elements(je, "powerSupplies");
            e.fans = elements(je, "fans");
            e.tempSensors = elements(je, "tempSensors");
            e.temperatures.assign(e.tempSensors.size(), 30);
            e.alarms = elements(je, "alarms");
            e.sims = elements(je, "sims");
            e.currentSensors = elements(je, "currentSensors");
            e.sku = text(je, "sku", e.sku);
            // The page fields are as wide as a card has them: a KLX module's serial number six
            // characters, a chassis serial number twelve, the zoning text four.
            e.serialNo = text(je, "serialNo", isKlxModule(e) ? "SN0001" : e.serialNo);
            if (e.serialNo.size() > (isKlxModule(e) ? 6u : 12u))
                fail("enclosure " + std::to_string(e.deviceId) + ": \"serialNo\" has at most " +
                     (isKlxModule(e) ? "6" : "12") + " characters");
            e.zoning = text(je, "zoning", e.zoning);
            if (e.zoning.size() > 4)
                fail("enclosure " + std::to_string(e.deviceId) + ": \"zoning\" has at most 4 characters");
            e.serviceTag = text(je, "serviceTag", e.serviceTag);
            e.assetTag = text(je, "assetTag", e.assetTag);
            e.assetName = text(je, "assetName", e.assetName);
            e.moduleFirmware = texts(je, "moduleFirmware");
            e.moduleSkus = texts(je, "moduleSkus");
            e.powerSupplySkus = texts(je, "powerSupplySkus");
            if (je.contains("vendorConfig") && !je["vendorConfig"].is_null()) {
                const json& jv = je["vendorConfig"];
                e.hasVendorConfig = true;
                e.vendorConfig.mode = number<uint8_t>(jv, "mode", 0);
                e.vendorConfig.type = text(jv, "type", "");
                e.vendorConfig.part = text(jv, "part", "");
                e.vendorConfig.kernelRevision = text(jv, "kernelRevision", "");
                e.vendorConfig.firmwareVersion = text(jv, "firmwareVersion", "");
            }
            e.secondConnector = number<uint8_t>(je, "secondConnector", 0xFF);
            c.enclosures.push_back(e);
        }
    }

    std::set<uint16_t> driveIds;
    std::map<uint16_t, uint16_t> copybackFrom;  // by destination
    if (jc.contains("drives")) {
        if (jc["drives"].size() > MAX_DRIVES) fail("too many drives");
        for (const json& jd : jc["drives"]) {
            Drive d;
            d.deviceId = number<uint16_t>(jd, "deviceId", 0);
            if (d.deviceId >= 0xFF || enclIds.count(d.deviceId))
                fail("drive device id " + std::to_string(d.deviceId) + " is taken or out of range");
            if (!driveIds.insert(d.deviceId).second) fail("duplicate drive " + std::to_string(d.deviceId));
            d.enclDeviceId = number<uint16_t>(jd, "enclosure", NO_DEVICE);
            if (d.enclDeviceId != NO_DEVICE && !enclIds.count(d.enclDeviceId))
                fail("drive " + std::to_string(d.deviceId) + " names an unknown enclosure");
            d.slot = number<uint8_t>(jd, "slot", static_cast<uint8_t>(d.deviceId));
            for (const Enclosure& e : c.enclosures)
                if (e.deviceId == d.enclDeviceId) {
                    d.enclPosition = e.position;
                    if (d.slot >= e.slots) fail("drive " + std::to_string(d.deviceId) + " sits beyond its slots");
                }
            uint64_t gib = number<uint64_t>(jd, "sizeGiB", 300);
            d.rawBlocks = number<uint64_t>(jd, "blocks", gib * BLOCKS_PER_GIB);
            d.coercedBlocks = d.rawBlocks & ~((1ull << 11) - 1);  // coerced to 1 MiB
            d.sata = text(jd, "interface", "SAS") == "SATA";
            d.mediaType = text(jd, "media", "HDD") == "SSD" ? 1 : 0;
            d.vendor = text(jd, "vendor", d.sata ? "ATA" : "SIMDISK");
            d.product = text(jd, "product", d.mediaType ? "SIM-SSD" : "SIM-HDD");
            d.revision = text(jd, "revision", "A001");
            d.serial = text(jd, "serial", "SIMD" + n + "-" + std::to_string(d.deviceId));
            d.fwState = parseState(text(jd, "state", "unconfigured-good"));
            d.rotationRate = number<uint16_t>(jd, "rotationRate", d.mediaType ? 1 : 7200);
            d.sku = text(jd, "sku", "SKU-" + d.product);
            d.blockSize = number<uint16_t>(jd, "blockSize", 512);
            d.bootPartition = number<int8_t>(jd, "bootPartition", -1);
            d.emulatedBlockSize = number<uint8_t>(jd, "emulatedBlockSize", 0);
            if (d.bootPartition > 3) fail("a boot partition is one of the four MBR entries");
            d.sasAddress = number<uint64_t>(jd, "sasAddress", 0x5000C50000000000ull + (uint64_t(index) << 16) + d.deviceId);
            d.portBitmap = number<uint8_t>(jd, "portBitmap", 0x01);
            d.secondPath = number<uint64_t>(jd, "secondPathSasAddress", 0);
            d.brokenPaths = number<uint8_t>(jd, "brokenPaths", 0);
            if (d.brokenPaths > 0x0F) fail("a drive reports at most four paths broken");
            if (d.fwState == QV_PD_STATE_COPYBACK)
                copybackFrom[d.deviceId] = number<uint16_t>(jd, "copybackFrom", NO_DEVICE);
            c.drives.push_back(d);
        }
    }

    std::set<uint16_t> used;
    if (jc.contains("arrays")) {
        for (const json& ja : jc["arrays"]) {
            Array a;
            a.ref = number<uint16_t>(ja, "ref", 0);
            if (findArray(c, a.ref) != nullptr) fail("duplicate array " + std::to_string(a.ref));
            for (const json& id : ja.at("drives")) {
                uint16_t dev = id.get<uint16_t>();
                Drive* d = findDrive(c, dev);
                if (d == nullptr) fail("array " + std::to_string(a.ref) + " names unknown drive " + std::to_string(dev));
                if (!used.insert(dev).second) fail("drive " + std::to_string(dev) + " is used twice");
                if (d->fwState == QV_PD_STATE_UNCONFIGURED_GOOD) d->fwState = QV_PD_STATE_ONLINE;
                a.drives.push_back(dev);
            }
            if (a.drives.empty() || a.drives.size() > MAX_ARRAY_DRIVES) fail("an array holds 1 to 32 drives");
            c.arrays.push_back(a);
        }
    }
    // A copyback runs onto a drive of an array: the drive takes its place there while it is copied.
    for (const Drive& d : c.drives)
        if (d.fwState == QV_PD_STATE_COPYBACK && used.count(d.deviceId) == 0)
            fail("drive " + std::to_string(d.deviceId) + " is in copyback but in no array");

    std::set<uint8_t> targets;
    if (jc.contains("logicalDrives")) {
        std::map<uint16_t, uint64_t> nextBlock;  // per array: first free block on each drive
        for (const json& jl : jc["logicalDrives"]) {
            LogicalDrive ld;
            ld.targetId = number<uint8_t>(jl, "targetId", 0);
            if (!targets.insert(ld.targetId).second) fail("duplicate target id " + std::to_string(ld.targetId));
            ld.name = text(jl, "name", "");
            if (ld.name.size() > 15) fail("a logical drive name has at most 15 characters");
            ld.raidLevel = number<uint8_t>(jl, "raidLevel", 0);
            for (const json& r : jl.at("arrays")) ld.arrays.push_back(r.get<uint16_t>());
            if (ld.arrays.empty() || ld.arrays.size() > MAX_SPANS) fail("a logical drive uses 1 to 8 arrays");
            ld.spanDepth = static_cast<uint8_t>(ld.arrays.size());
            const Array* first = findArray(c, ld.arrays[0]);
            if (first == nullptr) fail("logical drive " + std::to_string(ld.targetId) + " names an unknown array");
            uint64_t perDrive = UINT64_MAX;
            for (uint16_t ref : ld.arrays) {
                const Array* a = findArray(c, ref);
                if (a == nullptr || a->drives.size() != first->drives.size())
                    fail("the spans of logical drive " + std::to_string(ld.targetId) + " differ");
                for (uint16_t dev : a->drives) perDrive = std::min(perDrive, findDrive(c, dev)->coercedBlocks);
            }
            const uint32_t data = dataDrives(ld.raidLevel, first->drives.size()) * ld.spanDepth;
            if (data == 0) fail("too few drives for the RAID level of " + std::to_string(ld.targetId));
            uint64_t gib = number<uint64_t>(jl, "sizeGiB", 0);
            ld.blocksPerDrive = gib != 0 ? (gib * BLOCKS_PER_GIB + data - 1) / data : perDrive - nextBlock[ld.arrays[0]];
            ld.startBlock = nextBlock[ld.arrays[0]];
            for (uint16_t ref : ld.arrays) {
                if (nextBlock[ref] != ld.startBlock || ld.startBlock + ld.blocksPerDrive > perDrive)
                    fail("logical drive " + std::to_string(ld.targetId) + " does not fit its arrays");
                nextBlock[ref] += ld.blocksPerDrive;
            }
            c.lds.push_back(ld);
        }
    }

    if (jc.contains("spares")) {
        for (const json& js : jc["spares"]) {
            Spare s;
            s.deviceId = number<uint16_t>(js, "deviceId", 0);
            Drive* d = findDrive(c, s.deviceId);
            if (d == nullptr || !used.insert(s.deviceId).second)
                fail("spare " + std::to_string(s.deviceId) + " is unknown or already used");
            if (js.contains("arrays"))
                for (const json& r : js["arrays"]) {
                    uint16_t ref = r.get<uint16_t>();
                    if (findArray(c, ref) == nullptr) fail("spare names unknown array " + std::to_string(ref));
                    s.arrays.push_back(ref);
                }
            if (s.arrays.size() > 16) fail("a spare serves at most 16 arrays");
            d->fwState = QV_PD_STATE_HOT_SPARE;
            c.spares.push_back(s);
        }
    }

    // A copyback the topology names runs from the start, as if the firmware had begun it before.
    for (const auto& [destination, source] : copybackFrom) {
        if (source != NO_DEVICE && (findDrive(c, source) == nullptr || arrayOfDrive(c, source) != nullptr))
            fail("drive " + std::to_string(destination) + " copies back from a drive that is unknown or in an array");
        PdOps& ops = cmdState(c).pdOps[destination];
        ops.copyback = OpProgress{true, 0, 0};
        ops.copybackSource = source;
    }

    if (jc.contains("events")) {
        for (const json& je : jc["events"]) {
            logEvent(c, number<uint16_t>(je, "code", 0), number<uint16_t>(je, "locale", 0),
                     number<int8_t>(je, "class", 0), text(je, "description", ""));
            if (je.contains("timeStamp")) c.events.back().timeStamp = number<uint32_t>(je, "timeStamp", 0);
        }
    }
    return c;
}

}  // namespace

bool parseTopology(const std::string& textIn, std::vector<Controller>& out, std::string& err, std::string* stateFile) {
    try {
        json root = json::parse(textIn);
        if (!root.is_object()) fail("a topology is a JSON object");
        const std::string state = text(root, "stateFile", "");
        // Without "controllers" the topology is the built-in one's.
        const json list = root.contains("controllers") ? root["controllers"]
                                                       : json::parse(DEFAULT_TOPOLOGY_JSON).at("controllers");
        if (!list.is_array() || list.empty() || list.size() > MAX_CONTROLLERS)
            fail("\"controllers\" must list 1 to 64 controllers");
        std::vector<Controller> result;
        for (size_t i = 0; i < list.size(); ++i) {
            try {
                result.push_back(parseController(list[i], i));
            } catch (const std::exception& e) {
                fail("controller " + std::to_string(i) + ": " + e.what());
            }
        }
        out = std::move(result);
        if (stateFile != nullptr) *stateFile = state;
        err.clear();
        return true;
    } catch (const std::exception& e) {
        err = e.what();
        return false;
    }
}

std::vector<Controller> defaultTopology() {
    std::vector<Controller> out;
    std::string err;
    if (!parseTopology(DEFAULT_TOPOLOGY_JSON, out, err)) throw std::logic_error("built-in topology: " + err);
    return out;
}

}  // namespace drovsim
