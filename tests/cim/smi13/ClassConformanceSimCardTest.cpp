// One conformance suite over every class the dispatchers' provider tables serve, through the CIM
// host, on the simulated card with every feature it can show switched on (the integrated-RAID
// stand-in's controllers beside it): each enumerated path gets back the instance the enumeration
// showed; each key of it altered in turn names no instance (6); each answer's keys are its own and
// equal its key properties, in one CIM type in path and instance; a key the class does not have
// names no instance. Then the malformed requests a client may send (wrong, empty, huge or
// non-UTF-8 class names, blanks, prefixes, keys of another type, key names in another case) answer
// 6 without a command to the card; a table of the ways a path may differ from an object's own
// (a reference's namespace altered or absent, a reference key a text or empty, a key omitted, an
// extra key, an empty key the class does not have, class names in another spelling) answers as
// each row says, through GetInstance and the association requests; a root that names nothing
// answers every association request 6; and every method that reads a reference argument answers
// a text that is not a path as it answers a path naming no object.

#include "cim/adap/CimObjectPath.h"
#include "cim/adap/CimText.h"
#include "cim/prov/AssociationDefaultProvider.h"
#include "cim/prov/Provider.h"
#include "cim/prov/ProviderFacade.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "cim/adap/CimException.h"
#include "cim/adap/CimInstance.h"
#include "env/Constants.h"
#include "standins/cimhost/CimHost.h"
#include "tests/cim/HeldClocks.h"
#include "tests/cim/JobMonitorPass.h"
#include "tests/cim/LinkedProvider.h"
#include "tests/cim/ServerInFront.h"
#include "tests/cim/SimCardHostTest.h"
#include "tests/cim/smi13/ShapedCard.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/QuorvanHba.h"

#include <gtest/gtest.h>

#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using cim::adap::CimObjectPath;
using cim::adap::CimPropertyMap;
using cim::adap::CimValue;
using cim::adap::toLowerAscii;
using cimtest::pathOf;

// The default card's controller 0 (which the shaping expects) with every element kind the
// simulated card knows added: protection information, emulated drives, two paths, a current
// sensor and a critical fan, a Balmoth enclosure with its vendor bytes and tags reached over two
// connectors, a backplane, a drive with a second path, a directly attached drive, a dedicated
// spare and logged events; controller 1 with a cache backup module and a volume; controller 2
// without battery or alarm.
constexpr char FULL_CARD[] = R"({"controllers": [
  {"productName": "Sim RAID 8i", "serialNo": "SIM00000001", "firmwareVersion": "2.130.403-4660",
   "biosVersion": "3.30.02.2", "packageVersion": "12.15.0-0239", "battery": {"type": 1},
   "protectionInformation": true, "emulatedDrives": true, "multipath": true,
   "enclosures": [
     {"deviceId": 252, "slots": 12, "powerSupplies": 2, "fans": [1, 1, 2], "tempSensors": 2, "alarms": 1,
      "sims": 1, "currentSensors": 1, "vendor": "SIMENC", "product": "SIM-JBOD-12"},
     {"deviceId": 40, "connector": 1, "secondConnector": 0, "slots": 8, "product": "BH-SIM-2U",
      "sims": [1, 1], "powerSupplies": 1, "moduleFirmware": ["0A01", "0A02"], "moduleSkus": ["SKU-A", "SKU-B"],
      "powerSupplySkus": ["PSU-A"],
      "vendorConfig": {"mode": 3, "type": "SAS-12G", "part": "PN-0042", "firmwareVersion": "0107"},
      "serviceTag": "SVC0000001", "assetTag": "ASSET00002", "assetName": "rack 4"},
     {"deviceId": 41, "connector": 255, "slots": 4, "vendor": "SIMBP", "product": "BACKPLANE",
      "vendorConfig": {"mode": 1, "type": "8-bay", "part": "BP-0008", "kernelRevision": "0K01",
                       "firmwareVersion": "0A07"}}],
   "drives": [
     {"deviceId": 0, "enclosure": 252, "slot": 0, "sizeGiB": 300}, {"deviceId": 1, "enclosure": 252, "slot": 1, "sizeGiB": 300},
     {"deviceId": 2, "enclosure": 252, "slot": 2, "sizeGiB": 300}, {"deviceId": 3, "enclosure": 252, "slot": 3, "sizeGiB": 300},
     {"deviceId": 4, "enclosure": 252, "slot": 4, "sizeGiB": 300}, {"deviceId": 5, "enclosure": 252, "slot": 5, "sizeGiB": 300},
     {"deviceId": 6, "enclosure": 252, "slot": 6, "sizeGiB": 300}, {"deviceId": 7, "enclosure": 252, "slot": 7, "sizeGiB": 300},
     {"deviceId": 8, "enclosure": 252, "slot": 8, "sizeGiB": 200, "interface": "SATA", "media": "SSD"},
     {"deviceId": 9, "enclosure": 252, "slot": 9, "sizeGiB": 200, "interface": "SATA", "media": "SSD"},
     {"deviceId": 10, "enclosure": 252, "slot": 10, "sizeGiB": 300}, {"deviceId": 11, "enclosure": 252, "slot": 11, "sizeGiB": 300},
     {"deviceId": 12, "enclosure": 40, "slot": 0, "sizeGiB": 300, "blockSize": 4096, "emulatedBlockSize": 3},
     {"deviceId": 13, "enclosure": 40, "slot": 1, "sizeGiB": 300, "secondPathSasAddress": "0x5000C50000000D01"},
     {"deviceId": 14, "enclosure": 41, "slot": 1, "sizeGiB": 300},
     {"deviceId": 15, "sizeGiB": 300},
     {"deviceId": 16, "enclosure": 40, "slot": 2, "sizeGiB": 300}],
   "arrays": [{"ref": 0, "drives": [0, 1, 2, 3]}, {"ref": 1, "drives": [4, 5]}],
   "logicalDrives": [
     {"targetId": 0, "name": "database", "raidLevel": 5, "arrays": [0], "sizeGiB": 400},
     {"targetId": 1, "name": "logs", "raidLevel": 5, "arrays": [0], "sizeGiB": 200},
     {"targetId": 2, "name": "boot", "raidLevel": 1, "arrays": [1], "sizeGiB": 100}],
   "spares": [{"deviceId": 7}, {"deviceId": 16, "arrays": [0]}],
   "events": [{"code": 16, "locale": 32, "class": 0, "description": "conformance"}]},
  {"productName": "Sim RAID 4i", "serialNo": "SIM00000002", "battery": {"type": 6},
   "drives": [{"deviceId": 0, "sizeGiB": 500}, {"deviceId": 1, "sizeGiB": 500}, {"deviceId": 2, "sizeGiB": 500},
              {"deviceId": 3, "sizeGiB": 500}],
   "arrays": [{"ref": 0, "drives": [0, 1]}],
   "logicalDrives": [{"targetId": 0, "name": "scratch", "raidLevel": 1, "arrays": [0]}]},
  {"productName": "Sim RAID 2e", "serialNo": "SIM00000003", "alarm": false}]})";

// The classes that show no instance even on the full card, each with its reason. Every other
// class must list instances.
struct WithoutInstances {
    const char* key;  // "<namespace>:<dispatcher key>"
    const char* reason;
};
const WithoutInstances WITHOUT_INSTANCES[] = {
    {"root/qvk:alertindication", "an indication class: its instances are delivered, never listed"},
    {"root/qvk:diskpartition", "no disk of this host presents a volume or drive of the simulated card"},
    {"root/qvk:diskpartitionbasedonvolume", "pairs the disk partitions, of which there are none"},
    {"root/qvk:scsiinitiatortargetlogicalunitpath", "its logical units are the disk partitions, of which there are none"},
    {"root/qvk:importableconfiguration",
     "the simulated card's foreign configurations are its own arrays: none is left to import"},
    {"root/qvk:integratedavailablesoftware", "the integrated-RAID stand-in holds no image waiting for activation"},
    {"root/qvk:initiatortargetavailablesoftware", "the integrated-RAID stand-in holds no image waiting for activation"},
    {"root/qvk:associatedcomponentextent",
     "the key the default association provider is filed under: its table has no row of this relation"},
    {"root/qvk:systempackage",
     "pairs a physical card with an integrated-RAID or initiator-target controller, which are chips without a card"},
    {"root/qvk:rodazu_computersystem", "the host computer system of the server's own namespace is given by the server"},
    {"root/PG_InterOp:rodazu_computersystem", "the host computer system of the server's own namespace is given by the server"},
    {"root/PG_InterOp:hostedaccesspoint", "ties the server's own host computer system to the object manager"},
};

// The classes whose look-up by key refreshes a stored job from the card (the repository's refresh of
// a job it hands out): a request that finds a job before its keys are compared sends that read.
bool refreshesAJob(const std::string& key) {
    std::string const lower = toLowerAscii(key);
    return lower.find("job") != std::string::npos || lower.find("methodresult") != std::string::npos;
}

// The classes whose instance got by its path shows other properties than the enumeration did
// (its path and keys are the same), each with its reason.
struct GotOtherwise {
    const char* key;
    const char* reason;
};
const GotOtherwise GOT_OTHERWISE[] = {
    {"root/qvk:configlog", "TimeOfLastChange is the time of each request"},
    {"root/qvk:controllerbiosidentity",
     "an identity read by key shows the serial number and, pending, the current image's values; listed it does not"},
    {"root/qvk:uefidriveridentity",
     "an identity read by key shows the current image's values when pending, and no SystemIdentity"},
    {"root/qvk:firmwarepackageidentity", "a pending package read by key shows its Classifications; listed it does not"},
};
bool gotOtherwise(const std::string& key) {
    for (GotOtherwise const& g : GOT_OTHERWISE)
        if (toLowerAscii(key) == g.key)
            return true;
    return false;
}

// "<namespace>:QVK_<key>" and its dispatcher key, for every class a dispatcher of the provider files.
struct ServedClass {
    std::string path;
    std::string key;  // "<namespace>:<dispatcher key>"
};
std::vector<ServedClass> servedClasses() {
    std::vector<ServedClass> classes;
    for (std::string const& nameSpace : {env::INTERNAL_NAMESPACE, env::INTEROP_NAMESPACE}) {
        cim::prov::ProviderFacade* dispatcher =
            cim::prov::ProviderFacade::getDispatcher(CimObjectPath("", nameSpace, "x", {}));
        for (auto const& entry : dispatcher->getProviderMap())
            classes.push_back({nameSpace + ":" + env::VENDOR_STRING + "_" + entry.first, nameSpace + ":" + entry.first});
    }
    return classes;
}

// The properties of an instance text ("  name = value" lines after the path).
std::map<std::string, std::string> propertiesOf(const std::string& instance) {
    std::map<std::string, std::string> properties;
    std::string::size_type at = instance.find('\n');
    while (at != std::string::npos) {
        std::string::size_type const end = instance.find('\n', at + 1);
        std::string const line = instance.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        std::string::size_type const equals = line.find(" = ");
        if (line.compare(0, 2, "  ") == 0 && equals != std::string::npos)
            properties[line.substr(2, equals - 2)] = line.substr(equals + 3);
        at = end;
    }
    return properties;
}

// Answer::keyTypes split: key name -> "pathType/propertyType" (or "pathType" of a path).
std::map<std::string, std::string> typesOf(const std::string& keyTypes) {
    std::map<std::string, std::string> types;
    std::string::size_type start = 0;
    while (start < keyTypes.size()) {
        std::string::size_type const end = keyTypes.find(';', start);
        std::string const entry = keyTypes.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string::size_type const equals = entry.find('=');
        types[entry.substr(0, equals)] = entry.substr(equals + 1);
        start = end == std::string::npos ? keyTypes.size() : end + 1;
    }
    return types;
}

// The value of key `name` changed so that it names another object in every class's rules: a
// reference names the object its last key names with that key changed, any other text gets one
// more character.
CimValue altered(const CimValue& value, bool reference) {
    if (reference) {
        CimObjectPath end(value.getValue());
        if (!end.keyMap().empty()) {
            auto const last = std::prev(end.keyMap().end());
            end.setKey(last->first, altered(last->second, false));
            return CimValue(end.toStr(false), cim::adap::REF);
        }
    }
    return CimValue(value.getValue() + "Z", cim::adap::STRING);
}

// Whether the default association table answers the class of `path`.
bool ofTheDefaultTable(const CimObjectPath& path) {
    cim::prov::ProviderFacade* dispatcher = cim::prov::ProviderFacade::getDispatcher(path);
    return dynamic_cast<cim::prov::AssociationDefaultProvider*>(dispatcher->getProvider(path)) != nullptr;
}

// A path as the host prints it, with another class name.
std::string withClass(const std::string& name, const std::string& className) {
    std::string::size_type const colon = name.find(':');
    std::string::size_type const dot = name.find('.', colon);
    return name.substr(0, colon + 1) + className + (dot == std::string::npos ? std::string() : name.substr(dot));
}

class ClassConformanceTest : public ::testing::Test {
protected:
    // One card for the whole suite: the requests only read, or are refused.
    static void SetUpTestSuite() {
        s_Ready = false;
        s_Sandbox = new adaptertest::AdapterSandbox();
        ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(FULL_CARD)) << adaptertest::SimCard::get().lastError();
        s_Host = new cimhost::Host(cimtest::linkedProvider());
        ASSERT_EQ(0, cimtest::createMIsAfterTheirJobMonitorPass(*s_Host).rc);
        cardtest::addJobsOfEveryKind(*s_Host);
        cardtest::shapeCard(*s_Host);
        // The two kinds of job the shaping leaves out: the secure erases of a volume and a drive.
        storeEraseJobs();
        // What clients make: a self-check setting and a stored raw command request.
        cimhost::Answer const setting = s_Host->createInstance(
            "root/qvk:QVK_SelfCheckSettings", {"InstanceID=ConformanceSetting", "LoopControlParameter:string[]=10"});
        ASSERT_EQ(0, setting.rc) << setting.message;
        cimhost::Answer const request =
            s_Host->createInstance("root/qvk:QVK_VexKitCmd", {"InstanceID=ConformanceRequest", "CmdType=1", "Cmd=0"});
        ASSERT_EQ(0, request.rc) << request.message;
        for (uint32_t ctrl : {0u, 1u, 2u})
            ASSERT_TRUE(adaptertest::settleControllerEvents(ctrl, 120)) << ctrl;
        // A running job's elapsed time is its controller's clock: held still, so that an instance
        // enumerated and the same one got later show one time however long the suite runs.
        s_Clocks = new cimtest::HeldClocks({0u, 1u, 2u});
        s_Ready = !::testing::Test::HasFatalFailure();
    }
    static void TearDownTestSuite() {
        delete s_Clocks;
        s_Clocks = nullptr;
        adaptertest::SimCard::get().setCommandHook(nullptr);
        if (s_Host != nullptr)
            s_Host->cleanupAll(true);
        delete s_Host;
        s_Host = nullptr;
        delete s_Sandbox;
        s_Sandbox = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_Ready) << "the card could not be prepared"; }

    static void storeEraseJobs() {
        vxk::dtype::QuorvanHba* ctrl = nullptr;
        for (auto* hba : cimtest::objectsOf<vxk::dtype::QuorvanHba>())
            if (hba->getControllerId() == 0)
                ctrl = hba;
        ASSERT_NE(nullptr, ctrl);
        auto oid = [](unsigned n) { return computl::Util::makeOid("", std::to_string(n).c_str()); };
        for (vxk::dtype::StorageJobComponent* job :
             {static_cast<vxk::dtype::StorageJobComponent*>(new vxk::dtype::LdSecureEraseJobComponent(oid(5201), 5201, 2, ctrl)),
              static_cast<vxk::dtype::StorageJobComponent*>(new vxk::dtype::PdSecureEraseJobComponent(oid(5202), 5202, 6, ctrl))})
            cimtest::inTransaction(
                [job](fwk::dvapi::TransactionId id) { fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, job); });
    }

    // The first listed instance of every class that lists any: its class, path and key types.
    struct First {
        ServedClass served;
        std::string name;
        CimObjectPath path;
        std::map<std::string, std::string> types;
    };
    static std::vector<First> firstInstances() {
        std::vector<First> firsts;
        for (ServedClass const& served : servedClasses()) {
            cimhost::Answer const names = s_Host->enumerateInstanceNames(served.path);
            if (names.rc == 0 && !names.items.empty())
                firsts.push_back({served, names.items.front(), CimObjectPath(names.items.front()),
                                  typesOf(names.keyTypes.front())});
        }
        return firsts;
    }

    static std::string reason(const std::string& key) {
        for (WithoutInstances const& w : WITHOUT_INSTANCES)
            if (toLowerAscii(key) == toLowerAscii(w.key))
                return w.reason;
        return std::string();
    }

    static adaptertest::AdapterSandbox* s_Sandbox;
    static cimhost::Host* s_Host;
    static bool s_Ready;
    static inline cimtest::HeldClocks* s_Clocks = nullptr;
};

adaptertest::AdapterSandbox* ClassConformanceTest::s_Sandbox = nullptr;
cimhost::Host* ClassConformanceTest::s_Host = nullptr;
bool ClassConformanceTest::s_Ready = false;

TEST_F(ClassConformanceTest, EveryClassAnswersOnItsOwnKeysOnly) {
    std::size_t classes = 0;
    std::size_t instances = 0;
    std::set<std::string> reasoned;
    for (ServedClass const& served : servedClasses()) {
        SCOPED_TRACE(served.path);
        cimhost::Answer const names = s_Host->enumerateInstanceNames(served.path);
        ASSERT_EQ(0, names.rc) << names.message;
        cimhost::Answer const full = s_Host->enumerateInstances(served.path);
        ASSERT_EQ(0, full.rc) << full.message;
        EXPECT_EQ(names.items.size(), full.items.size());
        std::string const why = reason(served.key);
        if (!why.empty()) {
            reasoned.insert(toLowerAscii(served.key));
            EXPECT_TRUE(names.items.empty()) << "listed although the table says: " << why;
            continue;
        }
        EXPECT_FALSE(names.items.empty()) << "no instance on the full card, and no reason in the table";
        ++classes;
        std::map<std::string, std::string> enumerated;  // path -> instance
        for (std::size_t i = 0; i < full.items.size(); ++i)
            enumerated[pathOf(full.items[i])] = full.items[i];
        for (std::size_t n = 0; n < names.items.size(); ++n) {
            std::string const& name = names.items[n];
            SCOPED_TRACE(name);
            ++instances;
            // The enumerated path gets back the instance the enumeration showed.
            cimhost::Answer const one = s_Host->getInstance(name);
            ASSERT_EQ(0, one.rc) << one.message;
            ASSERT_EQ(1u, one.items.size());
            EXPECT_EQ(name, pathOf(one.items[0]));
            if (!gotOtherwise(served.key)) {
                EXPECT_EQ(enumerated[name], one.items[0]);
            }
            // Its keys are its key properties, in one CIM type in path and instance, and the
            // listed path's types.
            std::map<std::string, std::string> const properties = propertiesOf(one.items[0]);
            CimObjectPath const path(name);
            for (auto const& key : path.keyMap()) {
                SCOPED_TRACE(key.first);
                auto const property = properties.find(key.first);
                ASSERT_NE(properties.end(), property) << "a key that is no property";
                EXPECT_EQ(key.second.getValue(), property->second);
            }
            std::map<std::string, std::string> const listedTypes = typesOf(names.keyTypes[n]);
            for (auto const& typed : typesOf(one.keyTypes[0])) {
                SCOPED_TRACE(typed.first);
                std::string::size_type const slash = typed.second.find('/');
                ASSERT_NE(std::string::npos, slash);
                EXPECT_EQ(typed.second.substr(0, slash), typed.second.substr(slash + 1)) << "path / property";
                EXPECT_EQ(listedTypes.at(typed.first), typed.second.substr(0, slash)) << "listed path / answer";
            }
            // Each key altered in turn names no instance (the first two instances of a class).
            if (n < 2) {
                for (auto const& key : path.keyMap()) {
                    SCOPED_TRACE("altered " + key.first);
                    CimObjectPath other(path);
                    other.setKey(key.first, altered(key.second, listedTypes.at(key.first) == "ref"));
                    cimhost::Answer const refused = s_Host->getInstance(other.toStr(false));
                    EXPECT_EQ(6, refused.rc) << other.toStr(false) << ": " << refused.message
                                             << (refused.items.empty() ? "" : "\n" + refused.items[0]);
                }
            }
            // A key the class does not have names no instance, beside the class's keys or alone.
            if (n == 0) {
                EXPECT_EQ(6, s_Host->getInstance(name + ",Extra=\"hello\"").rc);
                EXPECT_EQ(6, s_Host->getInstance(served.path + ".Extra=\"hello\"").rc);
            }
        }
    }
    // The views' ResourceType is the uint16 of their classes, in path and instance alike.
    for (const char* view : {"QVK_ControllerView", "QVK_DiskDriveView", "QVK_StoragePoolView", "QVK_StorageVolumeView"}) {
        SCOPED_TRACE(view);
        cimhost::Answer const listed = s_Host->enumerateInstances(std::string("root/qvk:") + view);
        ASSERT_FALSE(listed.items.empty());
        for (std::string const& types : listed.keyTypes)
            EXPECT_EQ("uint16/uint16", typesOf(types).at("ResourceType"));
    }
    // Every row of the table names a class the dispatchers serve.
    for (WithoutInstances const& w : WITHOUT_INSTANCES)
        EXPECT_EQ(1u, reasoned.count(toLowerAscii(w.key))) << w.key;
    EXPECT_GT(classes, 200u);
    EXPECT_GT(instances, 1000u);
}

// The malformed requests a client may send, on the first instance of every class: each names no
// instance (6, never a failure of another code) and sends no command to the card; a key name in
// another case names the instance (CIM names compare in any case).
TEST_F(ClassConformanceTest, MalformedKeysNameNoInstanceAndSendNothingToTheCard) {
    adaptertest::SimCard::get().setCommandHook(&adaptertest::countCardCommand);
    std::string huge;
    while (huge.size() < 522240)
        huge += "\xc3\xa9";  // 261120 times a non-ASCII letter in UTF-8
    std::size_t tried = 0;
    for (First const& first : firstInstances()) {
        SCOPED_TRACE(first.name);
        CimObjectPath const& path = first.path;
        std::map<std::string, std::string> const& types = first.types;
        for (auto const& key : path.keyMap()) {
            std::string const own = key.second.getValue();
            std::vector<std::pair<const char*, std::string>> cases;
            if (types.at(key.first) == "ref") {
                cases = {{"a reference that is not a path", own + ","}, {"an empty reference", ""},
                         {"a reference to a host only", "//host"}};
            } else if (toLowerAscii(key.first).size() >= 9 &&
                       toLowerAscii(key.first).compare(key.first.size() - 9, 9, "classname") == 0) {
                cases = {{"another class name", "QVK_Other"}, {"an empty class name", ""},
                         {"a huge class name", huge}, {"a class name not in UTF-8", own + "\xff\xfe"},
                         {"the class name with blanks", " " + own + " "}};
            } else {
                cases = {{"the value with blanks", " " + own + " "}, {"the value and more", own + "AAAA"},
                         {"an empty value", ""}, {"the value not in UTF-8", own + "\xff"}};
                if (own.size() > 1)
                    cases.push_back({"a prefix of the value", own.substr(0, own.size() - 1)});
            }
            for (auto const& c : cases) {
                SCOPED_TRACE(key.first + ": " + c.first);
                if (c.second == own)
                    continue;
                CimObjectPath other(path);
                other.setKey(key.first, CimValue(c.second, cim::adap::STRING));
                adaptertest::CountedCommands const commands;
                cimhost::Answer const refused = s_Host->getInstance(other.toStr(false));
                ++tried;
                // A changed text may be the key of another object (a prefix of "252_10" names drive
                // 252_1): that one answers, on exactly its own keys.
                if (refused.rc == 0 && pathOf(refused.items.at(0)) == other.toStr(false))
                    continue;
                EXPECT_EQ(6, refused.rc) << refused.message;
                if (!refreshesAJob(first.served.key)) {
                    EXPECT_EQ(0, commands.sent());
                }
            }
            // The key's name in lower case names the instance, on its own keys.
            CimObjectPath spelled(path.host(), path.nameSpace(), path.className(), {});
            for (auto const& k : path.keyMap())
                spelled.setKey(k.first == key.first ? toLowerAscii(k.first) : k.first, k.second);
            cimhost::Answer const found = s_Host->getInstance(spelled.toStr(false));
            EXPECT_EQ(0, found.rc) << key.first << " in lower case: " << found.message;
            if (found.rc == 0) {
                EXPECT_EQ(first.name, pathOf(found.items.at(0)));
            }
        }
    }
    adaptertest::SimCard::get().setCommandHook(nullptr);
    EXPECT_GT(tried, 1000u);
}

// A key value of another CIM type than the object's own (a reference where a text is due) is
// compared, never copied: the same text as a reference names the instance, which answers with
// its own key in its own type; another one names none.
TEST_F(ClassConformanceTest, AKeyOfAnotherTypeIsComparedNeverCopied) {
    std::size_t tried = 0;
    for (First const& first : firstInstances()) {
        SCOPED_TRACE(first.name);
        CimObjectPath const& path = first.path;
        std::map<std::string, std::string> const& types = first.types;
        cim::prov::ProviderFacade* dispatcher = cim::prov::ProviderFacade::getDispatcher(path);
        ASSERT_NE(nullptr, dispatcher);
        std::unique_ptr<cim::adap::CimInstance> own;
        try {
            own = dispatcher->getInstanceOnOwnKeys(path);
        } catch (cim::adap::CimException& e) {
            ADD_FAILURE() << e.toStr();
            continue;
        }
        ASSERT_NE(nullptr, own);
        for (auto const& key : path.keyMap()) {
            if (types.at(key.first) == "ref")
                continue;
            SCOPED_TRACE(key.first);
            ++tried;
            CimObjectPath asReference(path);
            asReference.setKey(key.first, CimValue(key.second.getValue(), cim::adap::REF));
            std::unique_ptr<cim::adap::CimInstance> answer;
            try {
                answer = dispatcher->getInstanceOnOwnKeys(asReference);
            } catch (cim::adap::CimException& e) {
                ADD_FAILURE() << "the same text as a reference: " << e.toStr();
                continue;
            }
            ASSERT_NE(nullptr, answer);
            EXPECT_EQ(own->objectPath().getKey(key.first).getType(), answer->objectPath().getKey(key.first).getType());
            EXPECT_NE(cim::adap::REF, answer->getProperty(key.first).getType());
            CimObjectPath another(path);
            another.setKey(key.first, CimValue("root/qvk:QVK_Other.K=\"" + key.second.getValue() + "\"", cim::adap::REF));
            try {
                dispatcher->getInstanceOnOwnKeys(another);
                ADD_FAILURE() << "a reference of another text named the instance";
            } catch (cim::adap::CimException& e) {
                EXPECT_EQ(6, e.getErrorCode()) << e.getErrorString();
            }
        }
    }
    EXPECT_GT(tried, 300u);
}

// The ways a client's path may differ from an object's own, each with the answer every class
// gives, on the first instance of every class: through GetInstance for every key the kind
// applies to, and through AssociatorNames or ReferenceNames for the first one (the root then
// names the object, whose associations answer as for its own path, or it names none, 6). No
// request of these kinds answers another status, and none quotes more than a bounded prefix of
// what it sent.
TEST_F(ClassConformanceTest, EveryKindOfMutatedPathAnswersAsItsRowSays) {
    // What a mutated path names: no object, the object itself (answered on its own path), or, for
    // an omitted key, either: a class whose look-up does not read that key still finds its object.
    enum class Names { NOTHING, ITSELF, NOTHING_OR_ITSELF };
    // `path` changed by a kind of mutation, at its key `key` valued `value` for a kind that
    // applies per key.
    using Mutate =
        std::function<CimObjectPath(const CimObjectPath& path, const std::string& key, const CimValue& value)>;
    // The reference `value` with its path changed by `change`.
    auto inReference = [](const CimValue& value, const std::function<void(CimObjectPath&)>& change) {
        CimObjectPath end(value.getValue());
        change(end);
        return CimValue(end.toStr(false), cim::adap::REF);
    };
    auto withKey = [](const CimObjectPath& path, const std::string& key, const CimValue& value) {
        CimObjectPath changed(path);
        changed.setKey(key, value);
        return changed;
    };
    // A key name the path does not give: the key a parent class adds ("InstanceID"), else another.
    auto keyNotIn = [](const CimObjectPath& path) {
        for (const char* name : {"InstanceID", "CreationClassName", "Extra"})
            if (path.getKey(name).isNul())
                return std::string(name);
        return std::string("ZzExtra");
    };
    std::string const huge(4 * cim::adap::ECHO_LIMIT, 'z');  // longer than any answer may quote
    struct Kind {
        const char* name;
        bool perReference;  // applies to the reference keys only (else once per path, or per key)
        bool perKey;
        Names names;
        Mutate mutate;
        // What a reference to an object of another namespace than the path's names so changed
        // (a reference without namespace is taken in the request's).
        std::optional<Names> acrossNameSpaces = std::nullopt;
        // The classes of the default association table answer the class as the mutated path
        // spells it: their table knows them only in lower case.
        bool answersTheRequestsClass = false;
    };
    std::vector<Kind> const kinds = {
        {"reference namespace altered", true, true, Names::NOTHING,
         [&](const CimObjectPath& p, const std::string& k, const CimValue& v) {
             return withKey(p, k, inReference(v, [](CimObjectPath& e) { e.setNameSpace("Xroot/qvk"); }));
         }},
        {"reference namespace absent", true, true, Names::ITSELF,
         [&](const CimObjectPath& p, const std::string& k, const CimValue& v) {
             return withKey(p, k, inReference(v, [](CimObjectPath& e) { e.setNameSpace(""); }));
         },
         Names::NOTHING},
        {"reference class in another spelling", true, true, Names::ITSELF,
         [&](const CimObjectPath& p, const std::string& k, const CimValue& v) {
             return withKey(p, k, inReference(v, [](CimObjectPath& e) { e.setClassName(toLowerAscii(e.className())); }));
         }},
        {"reference key a text", true, true, Names::NOTHING,
         [&](const CimObjectPath& p, const std::string& k, const CimValue&) {
             return withKey(p, k, CimValue(huge, cim::adap::STRING));
         }},
        {"reference key empty", true, true, Names::NOTHING,
         [&](const CimObjectPath& p, const std::string& k, const CimValue&) {
             return withKey(p, k, CimValue("", cim::adap::REF));
         }},
        {"an empty key the end does not have, inside a reference", true, true, Names::ITSELF,
         [&](const CimObjectPath& p, const std::string& k, const CimValue& v) {
             return withKey(p, k, inReference(v, [&](CimObjectPath& e) {
                 e.setKey(keyNotIn(e), CimValue("", cim::adap::STRING));
             }));
         }},
        {"a key omitted", false, true, Names::NOTHING_OR_ITSELF,
         [](const CimObjectPath& p, const std::string& k, const CimValue&) {
             CimPropertyMap keys = p.keyMap();
             keys.erase(k);
             return CimObjectPath(p.host(), p.nameSpace(), p.className(), keys);
         }},
        {"an extra key", false, false, Names::NOTHING,
         [&](const CimObjectPath& p, const std::string&, const CimValue&) {
             return withKey(p, "ZzExtra", CimValue("hello", cim::adap::STRING));
         }},
        {"an empty key the class does not have", false, false, Names::ITSELF,
         [&](const CimObjectPath& p, const std::string&, const CimValue&) {
             return withKey(p, keyNotIn(p), CimValue("", cim::adap::STRING));
         }},
        {"the class in another spelling", false, false, Names::ITSELF,
         [](const CimObjectPath& p, const std::string&, const CimValue&) {
             return CimObjectPath(p.host(), p.nameSpace(), toLowerAscii(p.className()), p.keyMap());
         },
         std::nullopt, true},
    };
    // No answer quotes more of a request than the bound, with the message around it.
    auto bounded = [](const cimhost::Answer& a) { return a.message.size() <= 2 * cim::adap::ECHO_LIMIT + 128; };
    std::map<std::string, std::size_t> tried;
    std::size_t answeredLeniently = 0;
    std::size_t classes = 0;
    for (First const& first : firstInstances()) {
        SCOPED_TRACE(first.name);
        CimObjectPath const& own = first.path;
        // Every other class is asked its associators, the others their references: each kind meets
        // both operations on half the classes, at half the cost.
        bool const associatorsOf = classes++ % 2 == 0;
        auto associationsOf = [&](const std::string& root) {
            return associatorsOf ? s_Host->associatorNames(root, nullptr, nullptr, nullptr, nullptr)
                                 : s_Host->referenceNames(root, nullptr, nullptr);
        };
        cimhost::Answer const associations = associationsOf(first.name);
        ASSERT_EQ(0, associations.rc) << associations.message;
        for (Kind const& kind : kinds) {
            SCOPED_TRACE(kind.name);
            struct Mutated {
                std::string key;
                CimObjectPath path;
                Names names;
            };
            std::vector<Mutated> mutated;
            if (!kind.perKey) {
                mutated.push_back({"", kind.mutate(own, "", CimValue()), kind.names});
            } else {
                for (auto const& key : own.keyMap()) {
                    bool const reference = first.types.at(key.first) == "ref";
                    if (kind.perReference && !reference)
                        continue;
                    bool const across =
                        reference && !CimObjectPath::sameNameSpace(CimObjectPath(key.second.getValue()).nameSpace(),
                                                                   own.nameSpace());
                    mutated.push_back({key.first, kind.mutate(own, key.first, key.second),
                                       across ? kind.acrossNameSpaces.value_or(kind.names) : kind.names});
                }
            }
            std::string const ownName = kind.answersTheRequestsClass && ofTheDefaultTable(own)
                                            ? withClass(first.name, mutated.front().path.className())
                                            : first.name;
            for (std::size_t i = 0; i < mutated.size(); ++i) {
                SCOPED_TRACE(mutated[i].key);
                std::string const text = mutated[i].path.toStr(false);
                ++tried[kind.name];
                cimhost::Answer const got = s_Host->getInstance(text);
                EXPECT_TRUE(bounded(got)) << got.message.size();
                bool const itself = got.rc == 0 && got.items.size() == 1 && pathOf(got.items[0]) == ownName;
                switch (mutated[i].names) {
                case Names::NOTHING:
                    EXPECT_EQ(6, got.rc) << got.message;
                    break;
                case Names::ITSELF:
                    EXPECT_TRUE(itself) << ownName << "\n" << got.rc << " " << got.message
                                        << (got.items.empty() ? "" : "\n" + got.items[0]);
                    break;
                case Names::NOTHING_OR_ITSELF:
                    EXPECT_TRUE(got.rc == 6 || itself) << got.rc << " " << got.message
                                                       << (got.items.empty() ? "" : "\n" + got.items[0]);
                    answeredLeniently += itself ? 1 : 0;
                    break;
                }
                // The association requests take the first path of the kind as their root.
                if (i != 0)
                    continue;
                bool const named = mutated[i].names == Names::ITSELF ||
                                   (mutated[i].names == Names::NOTHING_OR_ITSELF && itself);
                SCOPED_TRACE(associatorsOf ? "AssociatorNames" : "ReferenceNames");
                cimhost::Answer const a = associationsOf(text);
                EXPECT_TRUE(bounded(a)) << a.message.size();
                if (named) {
                    ASSERT_EQ(0, a.rc) << a.message;
                    EXPECT_EQ(associations.items, a.items);
                } else {
                    EXPECT_EQ(6, a.rc) << a.message;
                    EXPECT_TRUE(a.items.empty());
                }
            }
        }
    }
    // Every kind met paths of many classes; some classes' look-ups read only some of their keys.
    for (Kind const& kind : kinds) {
        SCOPED_TRACE(kind.name);
        EXPECT_GT(tried[kind.name], kind.perReference ? 60u : 150u);
    }
    EXPECT_GT(answeredLeniently, 0u);
}

// A root that names no object answers every association request as its GetInstance answers (6),
// with or without an association class: the interop classes as those of the internal namespace.
TEST_F(ClassConformanceTest, AnAssociationRootThatNamesNothingAnswersAsItsGetInstanceDoes) {
    struct Row {
        const char* root;
        const char* association;  // a class the request names, or null
    } const rows[] = {
        {"root/pg_interop:QVK_RegisteredProfile.InstanceID=\"zzNoSuch\"", nullptr},
        {"root/pg_interop:QVK_RegisteredProfile.InstanceID=\"zzNoSuch\"", "QVK_ElementConformsToProfile"},
        {"root/pg_interop:QVK_RegisteredSubProfile.InstanceID=\"zzNoSuch\"", nullptr},
        {"root/pg_interop:QVK_RegisteredSubProfile.InstanceID=\"zzNoSuch\"", "QVK_SubProfileRequiresProfile"},
        {"root/pg_interop:QVK_SoftwareIdentity.InstanceID=\"zzNoSuch\"", nullptr},
        {"root/pg_interop:QVK_SoftwareIdentity.InstanceID=\"zzNoSuch\"", "QVK_ElementSoftwareIdentity"},
        {"root/qvk:QVK_StoragePool.InstanceID=\"zzNoSuch\"", nullptr},
        {"root/qvk:QVK_StoragePool.InstanceID=\"zzNoSuch\"", "QVK_ElementCapabilities"},
        {"root/qvk:QVK_UseOfLog.Antecedent=\"zzNoSuch\",Dependent=\"\"", nullptr},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(std::string(row.root) + " " + (row.association != nullptr ? row.association : "(any)"));
        EXPECT_EQ(6, s_Host->getInstance(row.root).rc);
        for (cimhost::Answer const& a :
             {s_Host->associators(row.root, row.association, nullptr, nullptr, nullptr),
              s_Host->associatorNames(row.root, row.association, nullptr, nullptr, nullptr),
              s_Host->references(row.root, row.association, nullptr),
              s_Host->referenceNames(row.root, row.association, nullptr)}) {
            EXPECT_EQ(6, a.rc) << a.message;
            EXPECT_TRUE(a.items.empty());
        }
    }
}

// An association path with a key its class does not have, given a value, names no association
// (6), said before anything is looked up: the CIM server is asked nothing (the value is no end, to
// be asked for as a class of the interop namespace) and no card command is sent. The first
// instance of every association class, with the key a parent class adds and with another whose
// value is the path of an object; as the path of a GetInstance, as the root of associators, and
// handed to the provider itself.
TEST_F(ClassConformanceTest, AnAssociationPathWithAKeyItsClassLacksAsksNothingAndNamesNothing) {
    struct Extra {
        const char* key;
        const char* value;
    } const extras[] = {
        {"InstanceID", "x"},
        {"ZzExtra", "root/qvk:QVK_QuorvanHBA.CreationClassName=\"QVK_QuorvanHBA\",Name=\"500605B000000000\""},
    };
    std::size_t associations = 0;
    for (First const& first : firstInstances()) {
        cim::prov::Provider* provider = cim::prov::ProviderFacade::getDispatcher(first.path)->getProvider(first.path);
        if (provider == nullptr || !provider->isAssociationProvider() || !provider->knowsKeysOf(first.path.className()))
            continue;
        SCOPED_TRACE(first.name);
        ++associations;
        for (Extra const& extra : extras) {
            SCOPED_TRACE(extra.key);
            CimObjectPath path(first.path);
            path.setKey(extra.key, CimValue(extra.value, cim::adap::STRING));
            std::string const text = path.toStr(false);
            cimtest::ServerInFront const server;
            adaptertest::CountedCommands const commands;
            cimhost::Answer const got = s_Host->getInstance(text);
            EXPECT_EQ(6, got.rc) << got.message;
            cimhost::Answer const far = s_Host->associatorNames(text, nullptr, nullptr, nullptr, nullptr);
            EXPECT_EQ(6, far.rc) << far.message;
            EXPECT_TRUE(far.items.empty());
            // The provider's own GetInstance, which the binding's look-ups of ends use, as well.
            std::unique_ptr<cim::adap::CimInstance> direct;
            try {
                direct = provider->getInstance(path);
            } catch (cim::adap::CimException& e) {
                EXPECT_EQ(6, e.getErrorCode()) << e.getErrorString();
            }
            EXPECT_EQ(nullptr, direct);
            EXPECT_EQ(0u, server.asked());
            EXPECT_EQ(0, commands.sent());
        }
    }
    EXPECT_GT(associations, 40u);
}

// A modification or deletion acts only on an object its path names by the key rule, however
// leniently a class's own look-up finds one: the first instance of every class with a key it does
// not have, or with a key of another value, is neither changed nor deleted (6), and is still there.
TEST_F(ClassConformanceTest, AModificationOrDeletionOfAPathNamingNoObjectChangesNothing) {
    std::size_t tried = 0;
    for (First const& first : firstInstances()) {
        SCOPED_TRACE(first.name);
        std::vector<CimObjectPath> namingNothing;
        CimObjectPath extra(first.path);
        extra.setKey("ZzExtra", CimValue("hello", cim::adap::STRING));
        namingNothing.push_back(extra);
        auto const last = std::prev(first.path.keyMap().end());
        CimObjectPath other(first.path);
        other.setKey(last->first, altered(last->second, first.types.at(last->first) == "ref"));
        namingNothing.push_back(other);
        for (CimObjectPath const& path : namingNothing) {
            SCOPED_TRACE(path.toStr(false));
            ++tried;
            cimhost::Answer const modified = s_Host->modifyInstance(path.toStr(false), {"ElementName=changed"});
            EXPECT_EQ(6, modified.rc) << modified.message;
            cimhost::Answer const deleted = s_Host->deleteInstance(path.toStr(false));
            EXPECT_EQ(6, deleted.rc) << deleted.message;
        }
        cimhost::Answer const still = s_Host->getInstance(first.name);
        ASSERT_EQ(0, still.rc) << still.message;
        EXPECT_EQ(first.name, pathOf(still.items.at(0)));
    }
    EXPECT_GT(tried, 400u);
}

// These methods that read a reference argument answer a text that is not a path (a host alone, an
// unclosed quote, a key without value) as they answer a path of the right class naming no object.
// (The configuration services' and the primordial pools' methods read their references by their
// own rules: their refusal tables, tests/cim/smi13/refusals, give what a text that is no path
// answers.) The two diagnostics differ: their rules parse the text as they find it, so a text that
// is no path fails the call with CIM status 1 and the parser's message before anything is sent
// (the self-check's settings naming no object are status 6; a drive path of the diagnostic's
// controller that names no drive has the card test that device, whose refusal answers "4").
TEST_F(ClassConformanceTest, AReferenceArgumentThatIsNotAPathIsAnsweredAsOneNamingNoObject) {
    struct Row {
        const char* className;
        const char* method;
        std::vector<std::string> arguments;
        const char* reference;
        const char* namesNothing;  // a path of the right class that names no object
        bool list;                 // the argument is an array of references
    };
    std::string const volume = "root/qvk:QVK_StorageVolume.DeviceID=\"nothing\",SystemName=\"x\"";
    std::string const generated = "root/qvk:QVK_GeneratedStorageSetting.InstanceID=\"nothing\"";
    std::vector<Row> const rows = {
        {"QVK_StoragePool", "GetSupportedSizes", {"ElementType:uint16=2"}, "Goal",
         "root/qvk:QVK_StorageVolumeSetting.InstanceID=\"nothing\"", false},
        {"QVK_ErasureService", "Erase", {"ErasureMethod=x"}, "Element", volume.c_str(), false},
        {"QVK_SpareConfigurationService", "AssignSpares", {}, "InExtents", "root/qvk:QVK_DiskExtent.DeviceID=\"nothing\"", true},
        {"QVK_SpareConfigurationService", "AssignSpares", {}, "StorageRedundancySet",
         "root/qvk:QVK_StorageRedundancySet.InstanceID=\"nothing\"", false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(std::string(row.className) + "." + row.method + " " + row.reference);
        cimhost::Answer const services = s_Host->enumerateInstanceNames(std::string("root/qvk:") + row.className);
        ASSERT_FALSE(services.items.empty());
        std::string const& service = services.items.front();
        auto answer = [&](const std::string& text) {
            std::vector<std::string> arguments = row.arguments;
            arguments.push_back(std::string(row.reference) + (row.list ? ":string[]=" : "=") + text);
            cimhost::Answer const a = s_Host->invokeMethod(service, row.method, arguments);
            return std::to_string(a.rc) + " " + (a.items.empty() ? std::string() : a.items.front());
        };
        std::string const namesNothing = answer(row.namesNothing);
        for (const char* text : {"//host", "//host/", "root/qvk:QVK_X.K=\"1", "root/qvk:QVK_X.K=", "root/qvk:QVK_X.K=\"1\","}) {
            SCOPED_TRACE(text);
            EXPECT_EQ(namesNothing, answer(text));
        }
    }
    // The diagnostics: a text that is no path fails with the parser's message before the card is
    // asked.
    struct Diagnostic {
        const char* className;
        const char* reference;
    };
    adaptertest::SimCard::get().setCommandHook(&adaptertest::countCardCommand);
    for (Diagnostic const& diagnostic : {Diagnostic{"QVK_DiskDefaultDiagnostic", "ManagedElement"},
                                         Diagnostic{"QVK_SelfCheckTest", "DiagSetting"}}) {
        cimhost::Answer const diagnostics = s_Host->enumerateInstanceNames(std::string("root/qvk:") + diagnostic.className);
        ASSERT_FALSE(diagnostics.items.empty());
        struct Text {
            const char* text;
            const char* message;
        };
        for (Text const& bad : {Text{"//host", "Host specified but no namespace"},
                                Text{"root/qvk:QVK_DiskDrive.DeviceID=\"252_1", "Invalid character sequence in input"},
                                Text{"root/qvk:QVK_X.K=", "Invalid character sequence in input"}}) {
            SCOPED_TRACE(std::string(diagnostic.className) + " " + bad.text);
            adaptertest::CountedCommands const commands;
            cimhost::Answer const refused = s_Host->invokeMethod(diagnostics.items.front(), "RunDiagnostic",
                                                                 {std::string(diagnostic.reference) + "=" + bad.text});
            EXPECT_EQ(1, refused.rc);
            EXPECT_EQ(0u, refused.message.find(bad.message)) << refused.message;  // and the text itself
            EXPECT_EQ(0, commands.sent());
        }
    }
    adaptertest::SimCard::get().setCommandHook(nullptr);
}

}  // namespace
