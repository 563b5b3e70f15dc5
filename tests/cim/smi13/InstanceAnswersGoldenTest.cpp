// What clients see of the drive, extent, job, controller-system and importable-configuration
// classes, compared with a golden file: every instance an enumeration lists, every name a path
// listing lists, each named instance read back, and the lifecycle indication each listening class
// would build for each of its objects, all with their CIM types. The topology switches on what
// these classes read: an HA controller with emergency spares, temperatures, power states,
// security, drive-level caching and emulated drives; tape and CD-ROM drives; spares dedicated and
// global, drives rebuilding, failed, offline, exposed, foreign and in copyback; a foreign
// configuration; every job kind, running and ended; both battery kinds; a flash card and an
// initiator-target controller of the integrated-RAID stand-in. The controllers' clocks are set,
// so that every time shown is fixed.
//
// A second test watches the card commands of all these requests: none is sent while the request
// holds the repository's read hold, nor while a class builds an indication (the hooks run inside
// a commit's delivery).
//
// QVK_WRITE_GOLDEN=1 in the environment writes the file from the running code instead of
// comparing (a deliberate change of what clients see is recorded that way, and reviewed as a
// diff of the file).

#include "cim/adap/CimException.h"
#include "cim/adap/CimInstance.h"
#include "cim/adap/CimObjectPath.h"
#include "cim/prov/IndicationProvider.h"
#include "cim/prov/InstanceProvider.h"
#include "cim/prov/ProviderFacade.h"
#include "cim/prov/Request.h"
#include "env/Constants.h"
#include "env/QelaException.h"
#include "fwk/dtype/IntegralValue.h"
#include "fwk/dtype/StringValue.h"
#include "fwk/dvapi/UpdateDeliveryIntf.h"
#include "fwk/rep/Repository.h"
#include "fwk/rep/RepositoryQueryIntf.h"
#include "tests/cim/JobMonitorPass.h"
#include "tests/cim/smi13/ControllerProviderFixture.h"
#include "tests/cim/smi13/GoldenText.h"
#include "tests/cim/smi13/StoredObjectEdits.h"
#include "tests/vxk/adapter/AdapterSandbox.h"
#include "vxk/dtype/ComponentUtil.h"
#include "vxk/dtype/ControllerAttributes.h"
#include "vxk/dtype/InternalController.h"
#include "vxk/dtype/JobComponents.h"
#include "vxk/dtype/PhysicalDrive.h"
#include "vxk/dtype/PhysicalDriveAttributes.h"
#include "vxk/dtype/Spare.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

namespace cattr = vxk::dtype::ctrlattr;
namespace pdattr = vxk::dtype::pdattr;

// Controller 0: an HA controller with a battery, one enclosure of sixteen slots, two volumes, a
// dedicated and a global spare, a drive in copyback, drives failed, bad and offline, a third
// array that becomes foreign, and two drives that become a tape and a CD-ROM drive. Controller 1:
// a cache backup module, four directly attached drives, one volume.
const char* const GOLDEN_TOPOLOGY = R"({"controllers": [
  {"sasAddress": "0x500605B000000000", "serialNo": "SIMGOLD0001", "emulatedDrives": true, "protectionInformation": true,
   "battery": {"type": 1, "voltage": 4050, "temperature": 28, "relativeCharge": 97},
   "enclosures": [{"deviceId": 252, "slots": 16}],
   "drives": [
     {"deviceId": 0, "enclosure": 252, "slot": 0}, {"deviceId": 1, "enclosure": 252, "slot": 1},
     {"deviceId": 2, "enclosure": 252, "slot": 2}, {"deviceId": 3, "enclosure": 252, "slot": 3, "state": "copyback"},
     {"deviceId": 4, "enclosure": 252, "slot": 4, "interface": "SATA", "media": "SSD"},
     {"deviceId": 5, "enclosure": 252, "slot": 5, "interface": "SATA", "media": "SSD", "emulatedBlockSize": 8},
     {"deviceId": 6, "enclosure": 252, "slot": 6}, {"deviceId": 7, "enclosure": 252, "slot": 7},
     {"deviceId": 8, "enclosure": 252, "slot": 8, "media": "SSD"},
     {"deviceId": 9, "enclosure": 252, "slot": 9, "state": "failed"},
     {"deviceId": 10, "enclosure": 252, "slot": 10, "state": "unconfigured-bad"},
     {"deviceId": 11, "enclosure": 252, "slot": 11, "state": "offline"},
     {"deviceId": 12, "enclosure": 252, "slot": 12}, {"deviceId": 13, "enclosure": 252, "slot": 13},
     {"deviceId": 14, "enclosure": 252, "slot": 14}, {"deviceId": 15, "enclosure": 252, "slot": 15}],
   "arrays": [{"ref": 0, "drives": [0, 1, 2, 3]}, {"ref": 1, "drives": [4, 5]}, {"ref": 2, "drives": [12, 13]}],
   "logicalDrives": [{"targetId": 0, "name": "database", "raidLevel": 5, "arrays": [0], "sizeGiB": 400},
                     {"targetId": 1, "raidLevel": 1, "arrays": [1]}, {"targetId": 2, "raidLevel": 1, "arrays": [2]}],
   "spares": [{"deviceId": 6}, {"deviceId": 7, "arrays": [0]}]},
  {"sasAddress": "0x500605B000010000", "serialNo": "SIMGOLD0002",
   "battery": {"type": 6, "voltage": 9000, "temperature": 30, "relativeCharge": 100},
   "drives": [{"deviceId": 0}, {"deviceId": 1}, {"deviceId": 2, "interface": "SATA", "media": "SSD"}, {"deviceId": 3}],
   "arrays": [{"ref": 0, "drives": [0, 1]}],
   "logicalDrives": [{"targetId": 0, "raidLevel": 1, "arrays": [0]}]}]})";

// The controllers' clocks (firmware seconds): every job start, state change and elapsed time
// reads them.
constexpr uint32_t CLOCK_0 = 700000000;
constexpr uint32_t CLOCK_1 = 700001000;

// The classes compared, by CIM class name.
const char* const GOLDEN_CLASSES[] = {
    "QVK_DiskDrive", "QVK_TapeDrive", "QVK_CDROMDrive", "QVK_DiskExtent",
    "QVK_BatteryLearnConcreteJobCapabilities", "QVK_BatteryLearnJob",
    "QVK_ForegroundInitializationJob", "QVK_BackgroundInitializationJob", "QVK_LdReconstructionJob",
    "QVK_LdPoolExpansionJob", "QVK_PdRebuildJob", "QVK_SelfCheckJob", "QVK_BadBlockScanJob", "QVK_CopybackJob",
    "QVK_LdInitializationJob", "QVK_LdSecureEraseJob", "QVK_PdSecureEraseJob", "QVK_DiskDefaultDiagnosticJob",
    "QVK_CheckConsistencyJob",
    "QVK_IntegratedRAIDController", "QVK_InitiatorTargetController", "QVK_PortController", "QVK_QuorvanHBA",
    "QVK_ImportableConfiguration",
};

// Paths each class is asked for that name no instance or a malformed one: the answer (status and
// message) is part of what clients see.
const std::pair<const char*, const char*> GOLDEN_REFUSED_PATHS[] = {
    {"QVK_DiskDrive", "DeviceID=\"252\",SystemName=\"500605B000000000\""},
    {"QVK_DiskDrive", "DeviceID=\"252_0\""},
    {"QVK_DiskDrive", "SystemName=\"500605B000000000\""},
    {"QVK_TapeDrive", "DeviceID=\"252_99\",SystemName=\"500605B000000000\""},
    {"QVK_DiskExtent", "DeviceID=\"x\",SystemName=\"500605B000000000\""},
    {"QVK_DiskExtent", "DeviceID=\"252_0\",SystemName=\"nobody\""},
    {"QVK_BatteryLearnConcreteJobCapabilities", "InstanceID=\"nounderscore\""},
    {"QVK_BatteryLearnConcreteJobCapabilities", "InstanceID=\"\""},
    {"QVK_BatteryLearnJob", "InstanceID=\"500605B000000000\""},
    {"QVK_CopybackJob", "InstanceID=\"424242\""},
    {"QVK_DiskDefaultDiagnosticJob", "InstanceID=\" 9108\""},
    {"QVK_IntegratedRAIDController", "Name=\"nobody\""},
    {"QVK_PortController", "DeviceID=\"nobody\""},
    {"QVK_QuorvanHBA", "CreationClassName=\"QVK_QuorvanHBA\""},
    {"QVK_ImportableConfiguration", "InstanceID=\"Array5\""},
};

// The card commands the watched thread sends, the deepest read hold it had open at one, and those
// it sent while building an indication. Only the test's own thread is watched: the event thread
// and the job monitor send their commands on their own schedule.
thread_local bool t_GoldenWatching = false;
thread_local bool t_GoldenInHooks = false;
int g_GoldenCommands = 0;
int g_GoldenDeepestHold = 0;
int g_GoldenCommandsInHooks = 0;
void goldenCommand() {
    if (!t_GoldenWatching)
        return;
    ++g_GoldenCommands;
    g_GoldenDeepestHold = std::max(g_GoldenDeepestHold, fwk::rep::repositoryReadDepth());
    if (t_GoldenInHooks)
        ++g_GoldenCommandsInHooks;
}
void goldenSimCardHook(uint32_t, uint32_t) { goldenCommand(); }
void goldenStandInHook(uint8_t, uint8_t) { goldenCommand(); }

std::string typed(const cim::adap::CimValue& value) { return value.toStr(true); }

// "<class>{key=<typed>,...}": no host (it is the machine's name) and the keys in name order.
std::string pathText(const cim::adap::CimObjectPath& path) {
    std::string text = path.getNameSpace() + ":" + path.getClassName() + "{";
    bool first = true;
    for (auto const& key : path.keyMap()) {
        text += (first ? "" : ",") + key.first + "=" + typed(key.second);
        first = false;
    }
    return text + "}";
}

std::string propertiesText(const cim::adap::CimPropertyMap& properties) {
    std::string text;
    for (auto const& property : properties)
        text += "    " + property.first + " = " + typed(property.second) + "\n";
    return text;
}

std::string instanceText(const cim::adap::CimInstance& instance) {
    return "  " + pathText(instance.getObjectPath()) + "\n" + propertiesText(instance.propertyMap());
}

// The answer of a request that may fail: its text, or "failed <code>: <message>".
std::string answerOf(const std::function<std::string()>& request) {
    try {
        return request();
    } catch (const env::QelaException& e) {
        return "  failed " + std::to_string(e.getErrorCode()) + ": " + e.getErrorString() + "\n";
    }
}

void sortLines(std::vector<std::string>& texts) { std::sort(texts.begin(), texts.end()); }

class InstanceAnswersGoldenTest : public ctrltest::ControllerProviderTest {
protected:
    void SetUp() override {
        ControllerProviderTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Host->cleanupAll(true);
        ASSERT_EQ(0, adaptertest::SimCard::get().loadTopologyText(GOLDEN_TOPOLOGY))
            << adaptertest::SimCard::get().lastError();
        auto makeForeign =
            reinterpret_cast<int (*)(uint32_t, uint16_t)>(dlsym(RTLD_DEFAULT, "DrovSimMakeForeign"));
        ASSERT_NE(nullptr, makeForeign);
        ASSERT_EQ(0, makeForeign(0, 2));
        ctrltest::setFirmwareTime(0, CLOCK_0);
        ctrltest::setFirmwareTime(1, CLOCK_1);
        ASSERT_EQ(0, cimtest::createMIsAfterTheirJobMonitorPass(*m_Host).rc);
        ASSERT_TRUE(adaptertest::settleControllerEvents(0));
        ASSERT_TRUE(adaptertest::settleControllerEvents(1));
        // The controller object of the loaded topology's controller 0: the one its drives belong to
        // (the built-in topology's, found at the fixture's start, stays in the repository).
        m_Ctrl = systemOfDrive(0, 0);
        ASSERT_NE(nullptr, m_Ctrl);
        switchFeaturesOn();
        storeJobs();
    }

    // The controller and drive settings the classes read, as the controller object stores them.
    void switchFeaturesOn() {
        setControllerAttributes(0, {{cattr::MAX_HA_NODES, 2}, {cattr::SUPPORT_EMERGENCY_SPARES, 1},
                                    {cattr::USE_GLOBAL_SPARES_FOR_EMERGENCY, 1}, {cattr::USE_UNCONF_GOOD_FOR_EMERGENCY, 1},
                                    {cattr::PD_OPS_SUPPORT_TEMPERATURE, 1}, {cattr::SUPPORT_POWER_STATE, 1},
                                    {cattr::SUPPORT_SECURITY, 1}, {cattr::LOCK_KEY_ASSIGNED, 1}, {cattr::USE_FDE_ONLY, 1},
                                    {cattr::DLC_SUPPORTED, 1}, {cattr::HW_TEMP_SENSOR_ROC, 1},
                                    {cattr::HW_TEMP_SENSOR_CTRL, 1}, {cattr::CACHE_PINNED, 1},
                                    {cattr::SUPPORT_EMULATED_DRIVES, 1}, {cattr::ALLOW_SSD_HDD_MIX_IN_LD, 0},
                                    {cattr::ALLOW_SSD_MIX_IN_LD, 0}, {cattr::ALLOW_MIX_IN_LD, 0}});
        setControllerText(0, cattr::CLUSTER_ID, "0123456789ABCDEF0123456789ABCDEF");
        setControllerAttributes(1, {{cattr::MAX_HA_NODES, 1}, {cattr::SAFE_MODE_BOOT, 1}, {cattr::ALLOW_MIX_IN_LD, 1},
                                    {cattr::ALLOW_SSD_MIX_IN_LD, 0}, {cattr::ALLOW_SSD_HDD_MIX_IN_LD, 0}});
        setControllerAttributes(ctrltest::IR_ID, {{cattr::PCI_DEV_ID, 126}, {cattr::TL_CONTROLLER_TYPE, 1},
                                                  {cattr::TL_DD_STATUS, 4}, {cattr::TL_AUX_POWER_PRESENT, 1},
                                                  {cattr::TL_LIFE_CURVE_STATUS, 0}, {cattr::TL_SSD_LIFE_LEFT, 90},
                                                  {cattr::TL_TEMPERATURE, 40}});
        setDrive(0, 0, {{pdattr::YEAR, 24}, {pdattr::YEAR + 1, 5}, {pdattr::YEAR + 2, 6}, {pdattr::YEAR + 3, 7},
                        {pdattr::YEAR + 4, 8}, {pdattr::YEAR + 5, 9}, {pdattr::FDE_CAPABLE, 1}, {pdattr::FDE_ENABLED, 1}});
        setDrive(0, 1, {{pdattr::PRED_FAIL_COUNT, 2}, {pdattr::SECURED, 1}, {pdattr::LOCKED, 1}});
        setDrive(0, 8, {{pdattr::FW_STATE, 24}, {pdattr::COMMISSIONED_SPARE, 1}});
        setDrive(0, 10, {{pdattr::FW_STATE, 20}});
        setDrive(0, 11, {{pdattr::FW_STATE, 64}});
        setDrive(0, 12, {{pdattr::STATE_DDF_IS_FOREIGN, 1}, {pdattr::FOREIGN_LOCK, 1}});
        setDrive(0, 14, {{pdattr::SCSI_DEV_TYPE, 1}});
        setDrive(0, 15, {{pdattr::SCSI_DEV_TYPE, 5}});
        setDriveText(1, 3, pdattr::OFFLINE_POOL_ID, "OfflinePool7");
    }

    static vxk::dtype::PhysicalDrive* storedDrive(uint32_t ctrlId, long long deviceId) {
        for (auto* drive : cimtest::objectsOf<vxk::dtype::PhysicalDrive>()) {
            auto* controller = dynamic_cast<vxk::dtype::InternalController*>(drive->getTopLevelSystem());
            if (controller != nullptr && controller->getControllerId() == ctrlId &&
                drive->getValueAttributeInt(pdattr::REF_DEVICE_ID) == deviceId)
                return drive;
        }
        return nullptr;
    }
    // The controller object the drive `deviceId` of controller `ctrlId` belongs to.
    static vxk::dtype::InternalController* systemOfDrive(uint32_t ctrlId, long long deviceId) {
        vxk::dtype::PhysicalDrive* drive = storedDrive(ctrlId, deviceId);
        return drive == nullptr ? nullptr : dynamic_cast<vxk::dtype::InternalController*>(drive->getTopLevelSystem());
    }
    static void setDrive(uint32_t ctrlId, long long deviceId, const std::vector<std::pair<int, long long>>& changes) {
        vxk::dtype::PhysicalDrive* drive = storedDrive(ctrlId, deviceId);
        ASSERT_NE(nullptr, drive) << ctrlId << " " << deviceId;
        cimtest::modifyInts(drive, changes);
    }
    static void setDriveText(uint32_t ctrlId, long long deviceId, int id, const std::string& text) {
        vxk::dtype::PhysicalDrive* drive = storedDrive(ctrlId, deviceId);
        ASSERT_NE(nullptr, drive);
        cimtest::inTransaction([&](fwk::dvapi::TransactionId transaction) {
            auto* change = new vxk::dtype::PhysicalDrive(drive->getOID(), drive->getTopLevelSystem());
            change->addAttribute(id, new fwk::dtype::StringValue(text.c_str()));
            fwk::dvapi::UpdateDeliveryIntf::deliverModificationEvent(transaction, change);
        });
    }

    // Stores `job` as the event handler does; the stored job (null when it is not stored).
    static vxk::dtype::StorageJobComponent* store(vxk::dtype::StorageJobComponent* job) {
        fwk::dtype::OID const oid = job->getOID();
        cimtest::inTransaction([&](fwk::dvapi::TransactionId id) {
            fwk::dvapi::UpdateDeliveryIntf::deliverCreationEvent(id, job);
        });
        fwk::rep::RepositoryReadLock lock;
        return dynamic_cast<vxk::dtype::StorageJobComponent*>(fwk::rep::RepositoryQueryIntf::getInstance(oid, false));
    }
    // Sets integer attributes of a stored job in place, as the job objects record their own state.
    static void setInts(vxk::dtype::StorageJobComponent* job, const std::vector<std::pair<int, long long>>& values) {
        ASSERT_NE(nullptr, job);
        for (auto const& v : values)
            job->addAttribute(v.first, new fwk::dtype::IntegralValue(v.second));
    }
    static fwk::dtype::OID oidOf(unsigned number) { return computl::Util::makeOid("", std::to_string(number).c_str()); }

    // Every job kind: one running (state 4, with its remaining time), and one ended (7, 8, 9, 5 or
    // with an error), on controller 0; one ended job of the integrated-RAID controller.
    void storeJobs() {
        using namespace vxk::dtype;
        InternalController* c = m_Ctrl;
        unsigned n = 9100;
        auto running = [](StorageJobComponent* job) {
            ASSERT_NE(nullptr, job);
            setInts(job, {{StorageJobComponent::KEY_PERCENT_COMPLETE, 40}});
            if (job->traits().remainingTimeKey >= 0)
                setInts(job, {{job->traits().remainingTimeKey, 600}});
        };
        auto ended = [](StorageJobComponent* job, long long state, long long error, long long completion) {
            ASSERT_NE(nullptr, job);
            setInts(job, {{StorageJobComponent::KEY_JOB_STATE, state}, {job->traits().errorCodeKey, error},
                          {StorageJobComponent::KEY_PERCENT_COMPLETE, 100},
                          {StorageJobComponent::KEY_COMPLETION_TIME, completion}});
        };
        std::vector<std::function<StorageJobComponent*(unsigned)>> const makers = {
            [c](unsigned k) { return new ForegroundInitializationJobComponent(oidOf(k), k, 0, c, "StorageVolume"); },
            [c](unsigned k) { return new BackgroundInitializationJobComponent(oidOf(k), k, 1, c); },
            [c](unsigned k) { return new LdReconstructionJobComponent(oidOf(k), k, 0, c); },
            [c](unsigned k) { return new LdPoolExpansionJobComponent(oidOf(k), k, 1, c); },
            [c](unsigned k) { return new PdRebuildJobComponent(oidOf(k), k, 10, c); },
            [c](unsigned k) { return new SelfCheckJobComponent(oidOf(k), k, 0, c, "5"); },
            [c](unsigned k) { return new BadBlockScanJobComponent(oidOf(k), k, 0, c); },
            [c](unsigned k) { return new CopybackJobComponent(oidOf(k), k, 2, 3, c); },
            [c](unsigned k) { return new LdInitializationJobComponent(oidOf(k), k, 1, c); },
            [c](unsigned k) { return new LdSecureEraseJobComponent(oidOf(k), k, 0, c); },
            [c](unsigned k) { return new PdSecureEraseJobComponent(oidOf(k), k, 8, c); },
            [c](unsigned k) { return new DiskDefaultDiagnosticJobComponent(oidOf(k), k, 1, c, "5"); },
            [c](unsigned k) { return new CheckConsistencyJobComponent(oidOf(k), k, 0, c, "7"); },
        };
        long long const endings[][2] = {{7, 0}, {8, 0}, {9, 0}, {7, 3}, {5, 0}};
        std::size_t ending = 0;
        for (auto const& make : makers) {
            running(store(make(++n)));
            long long const* e = endings[ending++ % 5];
            ended(store(make(++n)), e[0], e[1], e[0] == 5 ? 0 : CLOCK_0 - 50);
        }
        InternalController* ir = systemOfDrive(ctrltest::IR_ID, 0);
        ASSERT_NE(nullptr, ir);
        // The stand-in's clock is the host's: the job has ended, its times set.
        ++n;
        StorageJobComponent* integrated = store(new CheckConsistencyJobComponent(oidOf(n), n, 0, ir, "1"));
        ended(integrated, 7, 0, CLOCK_1 + 10);
        setInts(integrated, {{StorageJobComponent::KEY_START_TIME, CLOCK_1},
                             {integrated->traits().lastStateChangeKey, CLOCK_1 + 10}});
    }

    static cim::prov::ProviderFacade* dispatcher() {
        return cim::prov::ProviderFacade::getDispatcher(cim::adap::CimObjectPath("", env::INTERNAL_NAMESPACE, "x", {}));
    }
    static cim::adap::CimObjectPath classPath(const std::string& className) {
        return cim::adap::CimObjectPath("", env::INTERNAL_NAMESPACE, className, {});
    }

    // One class's section: its enumeration, its names, each name read back, its refused paths
    // and the indications of its objects.
    std::string section(const std::string& className) {
        cim::prov::ProviderFacade* d = dispatcher();
        std::string text = "== " + className + "\n";
        text += "-- enumerateInstances\n" + answerOf([&]() {
            std::vector<std::string> items;
            std::unique_ptr<cim::adap::CimInstances> listed = d->enumerateInstances(classPath(className));
            for (auto const& instance : *listed)
                items.push_back(instanceText(*instance));
            sortLines(items);
            std::string all;
            for (auto const& item : items)
                all += item;
            return all;
        });
        std::vector<cim::adap::CimObjectPath> names;
        text += "-- instanceNames\n" + answerOf([&]() {
            std::vector<std::string> items;
            std::unique_ptr<cim::adap::CimInstanceNames> listed = d->instanceNames(classPath(className));
            for (auto const& name : *listed) {
                items.push_back("  " + pathText(*name) + "\n");
                names.push_back(*name);
            }
            sortLines(items);
            std::string all;
            for (auto const& item : items)
                all += item;
            return all;
        });
        std::vector<std::string> gets;
        for (auto const& name : names)
            gets.push_back(answerOf([&]() {
                std::unique_ptr<cim::adap::CimInstance> instance = d->getInstanceOnOwnKeys(name);
                return instance != nullptr ? instanceText(*instance) : "  null\n";
            }));
        sortLines(gets);
        text += "-- getInstance\n";
        for (auto const& get : gets)
            text += get;
        text += "-- refused\n";
        for (auto const& refused : GOLDEN_REFUSED_PATHS) {
            if (className != refused.first)
                continue;
            cim::adap::CimObjectPath const path(std::string(env::INTERNAL_NAMESPACE) + ":" + className + "." +
                                                refused.second);
            text += "  " + std::string(refused.second) + "\n" + answerOf([&]() {
                std::unique_ptr<cim::adap::CimInstance> instance = d->getInstanceOnOwnKeys(path);
                return instance != nullptr ? instanceText(*instance) : "  null\n";
            });
        }
        text += indications(className);
        return text;
    }

    // The indication a listening class builds for each object it lists (and, for the extents,
    // each spare), and what it shows as the previous version of each, as inside a commit's
    // delivery.
    std::string indications(const std::string& className) {
        cim::prov::Provider* provider = dispatcher()->getProvider(classPath(className));
        auto* instances = dynamic_cast<cim::prov::InstanceProvider*>(provider);
        auto* hooks = dynamic_cast<cim::prov::IndicationProvider*>(provider);
        if (instances == nullptr || hooks == nullptr)
            return "";
        cim::prov::kit::RequestScope scope;
        std::vector<fwk::dtype::OID> oids;
        {
            fwk::rep::RepositoryReadLock lock;
            std::unique_ptr<fwk::rep::RepositoryObjectList> list = instances->getMappedObjectList(nullptr);
            if (list != nullptr)
                for (auto* object : *list)
                    oids.push_back(object->getOID());
            instances->do_cleanup(list.get());
            if (className == "QVK_DiskExtent")
                for (auto* spare : cimtest::objectsOf<vxk::dtype::Spare>())
                    oids.push_back(spare->getOID());
        }
        std::vector<std::string> items;
        for (fwk::dtype::OID const& oid : oids) {
            items.push_back(answerOf([&]() {
                cim::adap::CimObjectPath path;
                cim::adap::CimPropertyMap properties;
                std::string idText;
                cim::adap::CimPropertyMap previous;
                // As the distributor tells its listeners: no object refreshes itself from the card.
                fwk::rep::Repository::StoredValuesOnly const held;
                t_GoldenInHooks = true;
                try {
                    hooks->populateIndicationEvent(oid, path, properties, idText);
                    fwk::dtype::RepositoryObject* object = cim::prov::kit::RequestScope::resolve(oid);
                    if (object != nullptr)
                        hooks->populateIndicationChangeEvent(object, previous);
                } catch (...) {
                    t_GoldenInHooks = false;
                    throw;
                }
                t_GoldenInHooks = false;
                return "  " + pathText(path) + " id=" + idText + "\n" + propertiesText(properties) + "   previous\n" +
                       propertiesText(previous);
            }));
        }
        sortLines(items);
        std::string text = "-- indications\n";
        for (auto const& item : items)
            text += item;
        return text;
    }

    std::vector<std::pair<std::string, std::string>> allSections() {
        std::vector<std::pair<std::string, std::string>> sections;
        for (const char* className : GOLDEN_CLASSES)
            sections.emplace_back(className, section(className));
        return sections;
    }

    vxk::dtype::InternalController* m_Ctrl = nullptr;
};

TEST_F(InstanceAnswersGoldenTest, EveryAnswerOfTheClassesIsTheRecordedOne) {
    std::string const file = std::string(QVK_GOLDEN_DIR) + "/instance-answers.txt";
    std::vector<std::pair<std::string, std::string>> const sections = allSections();
    if (goldentest::recordSections(file, sections))
        GTEST_SKIP() << "written " << file;
    // Compared section by section, so that a difference names its class.
    goldentest::expectRecordedSections(file, sections, "the file has sections the test no longer makes");
    // The topology shows what the comparison is for: no class is empty.
    for (auto const& s : sections) {
        SCOPED_TRACE(s.first);
        EXPECT_NE(std::string::npos, s.second.find("-- instanceNames\n  ")) << "no instance listed";
    }
}

// The same requests and indications, watched: the classes that show card values ask the card, but
// never under the read hold, and no indication asks it.
TEST_F(InstanceAnswersGoldenTest, NoCardCommandUnderTheReadHoldNorInsideAnIndication) {
    void* standIn = dlopen(QVK_VELTOLIBTJ_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(nullptr, standIn) << "the integrated-RAID stand-in is loaded by the adapter";
    auto setStandInHook = reinterpret_cast<void (*)(void (*)(uint8_t, uint8_t))>(dlsym(standIn, "VeltolibTjSetCommandHook"));
    ASSERT_NE(nullptr, setStandInHook);
    g_GoldenCommands = 0;
    g_GoldenDeepestHold = 0;
    g_GoldenCommandsInHooks = 0;
    adaptertest::SimCard::get().setCommandHook(goldenSimCardHook);
    setStandInHook(goldenStandInHook);
    t_GoldenWatching = true;
    allSections();
    t_GoldenWatching = false;
    setStandInHook(nullptr);
    adaptertest::SimCard::get().setCommandHook(nullptr);
    dlclose(standIn);
    EXPECT_GT(g_GoldenCommands, 0) << "the hooks saw the watched thread's card commands";
    EXPECT_EQ(0, g_GoldenDeepestHold);
    EXPECT_EQ(0, g_GoldenCommandsInHooks);
}

} // namespace
